/*
 * Lets the user choose which points are shown, how often he is located and when his positions are
 * uploaded. Each option view copies the shared settings model into its widgets when it is made,
 * and taps change only those widgets. When the screen is left, save() has each view write back and
 * archive its part, then sends the whole model to the server. The notices posted on the way make
 * the upload scheduler pick up a new interval or upload mode.
 */
#include "MapAttentionSettingViewController.h"

#include <QtGui/QIntValidator>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"
#include "Logic/MapAttentionSettingModel.h"
#include "Logic/MapAttentionUploadManager.h"
#include "MapAttentionImages.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNTimeSelector.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Images.h"
#include "ui/ViewController.h"

namespace {

constexpr double kSettingHeaderHeight = 30;
const QColor kSettingGrey(240, 240, 240);

QLabel* settingLabel(QWidget* parent, const QString& text, int pixelSize, const QColor& colour = Qt::black) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps a character such as the "<" in the precision label from being taken as
    // markup.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    // The labels lie on top of buttons; without this they would swallow the taps meant for the
    // row.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

platform::ImageView* settingIcon(QWidget* parent, const QString& name, double size, const QPointF& centre) {
    auto* icon = new platform::ImageView(parent);
    icon->setImage(platform::Images::named(name));
    // The centre is in the parent's coordinates: size 30 around (28, 25) gives a square from (13,
    // 10) to (43, 40).
    PNView::setFrame(icon, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

QWidget* settingHeader(const QString& title, double width) {
    // Made without a parent; the caller hands it to the table as a section header. The grey strip
    // is inset by 5 on both sides, and the label by another 5 within the strip.
    auto* header = new QWidget;
    header->resize(int(width), int(kSettingHeaderHeight));
    auto* strip = new QWidget(header);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, kSettingGrey);
    strip->setPalette(pal);
    PNView::setFrame(strip, QRectF(5, 0, width - 10, kSettingHeaderHeight));
    QLabel* label = settingLabel(strip, title, 12, Qt::gray);
    PNView::setFrame(label, QRectF(5, 0, width - 20, kSettingHeaderHeight));
    return header;
}

MapAttentionSettingModel& settingsNow() { return MapAttentionSettingModel::shareInstance(); }

}  // namespace

// --- Common rows ---

platform::Button* MapAttentionOptionView::addRow(double y, double height, int row) {
    const double w = width();
    auto* button = new platform::Button(platform::Button::Type::Custom, this);
    PNView::setFrame(button, QRectF(0, y, w, height));
    PNView::setTag(button, 1000 + row);
    button->setBackgroundImage(platform::Images::withColor(QColor(200, 200, 200)), platform::ControlStateFlag::Highlighted);
    button->onTouchUpInside([this, row] { clickBtn(row); });
    // The check mark is a child of the view and not of the button. It is made after the button, so
    // it is drawn above it, and it lets taps through to it.
    auto* check = new platform::ImageView(this);
    PNView::setTag(check, 2000 + row);
    PNView::setFrame(check, QRectF(w - 20 - 9.5, y + (height - 19) / 2, 19, 19));
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::attachLine(this, QRectF(0, y + height - 0.5, w, 0.5), PNHexColor::colorWithHexString(PNColor::c()->pn_cell_line()));
    rows_ << button;
    checks_ << check;
    return button;
}

void MapAttentionOptionView::redrawChecks() {
    // A selected_ of -1 equals no index, so every mark is then drawn as off.
    for (int i = 0; i < checks_.size(); ++i)
        checks_[i]->setImage(platform::Images::named(i == selected_ ? kCheckOn : kCheckOff));
}

void MapAttentionOptionView::clickBtn(int row) {
    selected_ = row;
    redrawChecks();
}

// --- Display ---

MapAttentionDrawView::MapAttentionDrawView(QWidget* parent) : MapAttentionOptionView(parent) {
    MapAttentionImages::install();
    // The width comes from the parent at construction and the layout is not redone here later, so
    // the parent must have its final width by now.
    const double w = parent ? parent->width() : 375;
    resize(int(w), int(kHeight));
    const MapAttentionSettingModel& s = settingsNow();
    const char* icons[] = {"mapAttentionDrawAllPoints.png", "mapAttentionDrawGPSPoints.png", "mapAttentionDrawNetPoints.png"};
    const char* names[] = {"显示所有定位点", "仅显示GPS定位点", "仅显示网络定位点"};
    for (int r = 0; r < 3; ++r) {
        platform::Button* b = addRow(50.0 * r, 50, r);
        settingIcon(b, QString::fromLatin1(icons[r]), 30, QPointF(28, 25));
        QLabel* title = settingLabel(b, QString::fromUtf8(names[r]), 15);
        PNView::setFrame(title, QRectF(55, 0, w - 110, 50));
    }
    // The model counts the modes from 1 and the rows count from 0: mode 2 checks row 1. A stored
    // value outside 1 to 3 checks no row.
    selected_ = s.show_position_mode >= 1 && s.show_position_mode <= 3 ? int(s.show_position_mode - 1) : -1;
    redrawChecks();
    QLabel* label = settingLabel(this, QStringLiteral("显示定位精确度(米)<"), 15);
    label->adjustSize();
    PNView::setFrame(label, QRectF(10, 150, label->width(), 50));
    textField_ = new QLineEdit(this);
    textField_->setValidator(new QIntValidator(0, 100000000, textField_));
    textField_->setText(QString::number(s.show_position_precision));
    // The stored precision is also the placeholder, which saveData() falls back on: with 100
    // stored, emptying the field saves 100 again and not 0.
    textField_->setPlaceholderText(QString::number(s.show_position_precision));
    const double left = 10 + label->width() + 15;
    // The field takes the width left beside the measured label; its 35 height is centred in the 50
    // high line by the 7.5 offset.
    PNView::setFrame(textField_, QRectF(left, 150 + 7.5, w - 10 - left, 35));
    QLabel* note = settingLabel(this,
                                QStringLiteral("温馨提醒：在室内或是有建筑物遮挡时GPS定位可能失败，只能获得网络定位点。而网络定位点"
                                               "存在偏差，请注意位置点的误差值。同时可通过调整精确度来显示或过滤一些定位点"),
                                14, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    note->setWordWrap(true);
    PNView::setFrame(note, QRectF(10, 200, w - 20, kHeight - 200));
}

void MapAttentionDrawView::clickBtn(int row) {
    // A tap on a row also ends the typing in the precision field.
    textField_->clearFocus();
    MapAttentionOptionView::clickBtn(row);
}

// Receives taps beside the rows and the field, including those on the note, whose label lets them
// through, and ends the typing there too.
void MapAttentionDrawView::mouseReleaseEvent(QMouseEvent* e) {
    textField_->clearFocus();
    MapAttentionOptionView::mouseReleaseEvent(e);
}

void MapAttentionDrawView::saveData() {
    const QString text = textField_->text().isEmpty() ? textField_->placeholderText() : textField_->text();
    MapAttentionSettingModel& s = settingsNow();
    // Back to counting from 1. With no row chosen this stores 0, which the constructor again shows
    // as no check mark.
    s.show_position_mode = selected_ + 1;
    s.show_position_precision = text.toLongLong();
    s.archive();
}

// --- Locating mode ---

MapAttentionModeView::MapAttentionModeView(QWidget* parent) : MapAttentionOptionView(parent) {
    MapAttentionImages::install();
    const double w = parent ? parent->width() : 375;
    resize(int(w), int(kRowHeights[0] + kRowHeights[1] + kRowHeights[2]));
    const MapAttentionSettingModel& s = settingsNow();
    const char* icons[] = {"mapAttentionAccurateMode.png", "mapAttentionStandardMode.png", "mapAttentionConserveMode.png"};
    // The seconds are put into the texts when the view is made, from the intervals the model holds
    // at that moment.
    const QString describes[] = {
        QStringLiteral("定位间隔%1秒，将消耗较多电量和上网流量用以实时获取并上传您的位置信息").arg(s.timeSpaceint1),
        QStringLiteral("定位间隔%1秒，平衡电量、流量消耗和定位实时性\n\n").arg(s.timeSpaceint2),
        QStringLiteral("默认模式，定位间隔%1秒，更加省电和省流量\n\n").arg(s.timeSpaceint3)};
    double y = 0;
    for (int r = 0; r < 3; ++r) {
        const double h = buttonHeight(r);
        platform::Button* b = addRow(y, h, r);
        settingIcon(b, QString::fromLatin1(icons[r]), 37, QPointF(28, h / 2));
        // modeName() is asked with the model's numbering, which starts at 1, while r starts at 0.
        QLabel* name = settingLabel(b, s.modeName(r + 1), 15);
        PNView::setFrame(name, QRectF(50, 8, w - 82, 17));
        QLabel* text = settingLabel(b, describes[r], 14);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The text starts 25 below the row's top, so it gets at most 60 and never more than the
        // row has left.
        PNView::setFrame(text, QRectF(50, 25, w - 50 - 32, std::min(60.0, h - 25)));
        texts_ << text;
        y += h;
    }
    selected_ = s.fixed_position_mode >= 1 && s.fixed_position_mode <= 3 ? int(s.fixed_position_mode - 1) : -1;
    redrawChecks();
}

void MapAttentionModeView::saveData() {
    MapAttentionSettingModel& s = settingsNow();
    s.fixed_position_mode = selected_ + 1;
    s.archive();
    // Posted after the model holds the new mode, because the scheduler answers by reading the
    // interval from the model. The notice goes out even when the mode is unchanged; the scheduler
    // then restarts its timer if uploading is on.
    platform::NotificationCenter::defaultCenter().post(MapAttentionUploadManager::kPostSetMapAttentionMode);
}

// --- Upload ---

MapAttentionUploadView::MapAttentionUploadView(QWidget* parent) : MapAttentionOptionView(parent) {
    const double w = parent ? parent->width() : 375;
    // Six rows of equal height: the three choices, then the three periods of the timed upload.
    resize(int(w), int(6 * kRowHeight));
    const MapAttentionSettingModel& s = settingsNow();
    const char* names[] = {"暂停上传", "默认上传", "定时上传"};
    const char* texts[] = {"暂停状态下，将不再记录您的任何位置信息", "默认全天上传您的位置信息", "自定义时间上传您的位置信息"};
    for (int r = 0; r < 3; ++r) {
        platform::Button* b = addRow(kRowHeight * r, kRowHeight, r);
        QLabel* name = settingLabel(b, QString::fromUtf8(names[r]), 15);
        PNView::setFrame(name, QRectF(12, 5, w - 60, 18));
        QLabel* text = settingLabel(b, QString::fromUtf8(texts[r]), 14, Qt::darkGray);
        PNView::setFrame(text, QRectF(12, 24, w - 60, 20));
    }
    // The period rows are built without addRow(), so they have no check mark and selected_ never
    // refers to them. Their button tags go on from the choices, 1003 to 1005.
    for (int i = 0; i < 3; ++i) {
        auto* b = new platform::Button(platform::Button::Type::Custom, this);
        PNView::setFrame(b, QRectF(0, kRowHeight * (3 + i), w, kRowHeight));
        PNView::setTag(b, 1003 + i);
        b->onTouchUpInside([this, i] { clickSelectTimeBtn(i); });
        // The label's text is where a period is kept while the screen is open: the picker starts
        // from it, applyPeriod() replaces it and saveData() splits it at the "~".
        QLabel* label = settingLabel(b, QStringLiteral("%1~%2").arg(s.periodStart(i), s.periodEnd(i)), 15);
        PNView::setTag(label, 3000 + i);
        PNView::setFrame(label, QRectF(20, 20, w - 60, 18));
        auto* arrow = new platform::ImageView(b);
        arrow->setImage(platform::Images::named(QStringLiteral("arrow_enter_pic.png")));
        PNView::setFrame(arrow, QRectF(w - 25, (kRowHeight - 13) / 2, 9, 13));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        PNView::attachLine(this, QRectF(0, kRowHeight * (4 + i) - 0.5, w, 0.5),
                           PNHexColor::colorWithHexString(PNColor::c()->pn_cell_line()));
        periods_ << label;
        periodButtons_ << b;
    }
    // Unlike the other two modes this one is stored from 0, so it is the row number itself.
    selected_ = s.upload_mode >= 0 && s.upload_mode <= 2 ? int(s.upload_mode) : -1;
    redrawChecks();
    setSelectBtnStatus(selected_ == 2);
}

void MapAttentionUploadView::clickBtn(int row) {
    MapAttentionOptionView::clickBtn(row);
    setSelectBtnStatus(row == 2);
}

// Periods can be edited only under the timed choice, row 2; otherwise their buttons are disabled
// and their texts turn light grey. periods_ and periodButtons_ are filled together, so one index
// fits both.
void MapAttentionUploadView::setSelectBtnStatus(bool on) {
    for (int i = 0; i < periodButtons_.size(); ++i) {
        periodButtons_[i]->setBackgroundColor(QColor(244, 244, 244));
        periodButtons_[i]->setEnabled(on);
        QPalette pal = periods_[i]->palette();
        pal.setColor(QPalette::WindowText, on ? QColor(Qt::black) : QColor::fromRgbF(0.8f, 0.8f, 0.8f));
        periods_[i]->setPalette(pal);
    }
}

void MapAttentionUploadView::clickSelectTimeBtn(int period) {
    // An open picker blocks a second one; hud_ is cleared in clickHudBtn() when it closes.
    if (period < 0 || period >= periods_.size() || hud_) return;
    const QString text = periods_[period]->text();
    // Only the hours are taken: "08:00~17:59" gives 8 and 17. A part that is no number gives 0.
    const int from = text.section(QLatin1Char('~'), 0, 0).section(QLatin1Char(':'), 0, 0).toInt();
    const int to = text.section(QLatin1Char('~'), 1, 1).section(QLatin1Char(':'), 0, 0).toInt();
    // The cover and its picker are the settings screen's own: they go with it.
    platform::ViewController* screen = platform::ViewController::owning(this);
    QWidget* top = window();
    // The half-transparent cover fills the window, so a tap beside the picker lands on it and
    // closes the picker without a change.
    auto* cover = new platform::Button(platform::Button::Type::Custom);
    cover->setGeometry(top->rect());
    cover->setBackgroundColor(QColor(0, 0, 0, 128));
    cover->onTouchUpInside(platform::guard(this, [this] {
        clickHudBtn();
    }));
    const double pw = top->width() - 60;
    // Centred in the window: at 600 by 800 the picker is 540 wide and 240 high and starts at (30,
    // 280).
    auto* picker = new PNTimeSelector(QRectF((top->width() - pw) / 2, (top->height() - 240) / 2.0, pw, 240), from, to,
                                      true, cover);
    picker->setCallback(platform::guard(this, [this, period](const QVariant& result) {
        applyPeriod(period, result);
    }));
    if (screen) {
        screen->addScreenOverlay(cover);
    } else {
        // With no owning screen found, the cover is laid directly over the window and has to be
        // shown and raised by hand.
        cover->setParent(top);
        cover->show();
        cover->raise();
    }
    picker->show();
    hud_ = cover;
}

void MapAttentionUploadView::applyPeriod(int period, const QVariant& result) {
    // A result that is not valid leaves the period as it was; the picker is closed below in either
    // case.
    if (period >= 0 && period < periods_.size() && result.isValid()) {
        const QVariantMap r = result.toMap();
        if (r.value(QStringLiteral("type")).toString() == QStringLiteral("clear"))
            periods_[period]->setText(kClearedPeriod);
        else
            periods_[period]->setText(QString::asprintf("%02d:00~%02d:59", r.value(QStringLiteral("from")).toInt(),
                                                        r.value(QStringLiteral("to")).toInt()));
    }
    clickHudBtn();
}

void MapAttentionUploadView::clickHudBtn() {
    // Deleted later and not at once, because this runs inside a callback of the cover or of its
    // picker, which must survive until the callback returns.
    if (hud_) hud_->deleteLater();
    hud_ = nullptr;
}

void MapAttentionUploadView::saveData() {
    MapAttentionSettingModel& s = settingsNow();
    // Kept before the model is overwritten, to tell at the end whether the mode has changed.
    const qint64 old = s.upload_mode;
    s.upload_mode = selected_;
    for (int i = 0; i < periods_.size(); ++i) {
        const QString text = periods_[i]->text();
        // The part before the "~" is the start and the part after it the end: "08:00~17:59" is
        // stored as "08:00" and "17:59".
        s.setPeriod(i, text.section(QLatin1Char('~'), 0, 0), text.section(QLatin1Char('~'), 1, 1));
    }
    s.archive();
    GetData& session = GetData::data();
    // With nobody following, the entry kept under the user's own id is removed. With a follower,
    // the prompt is shown unless uploading is paused, which is mode 0.
    if (!session.isAttentioned()) {
        auto& defaults = platform::UserDefaults::standard();
        defaults.removeObjectForKey(GetData::mapAttentionedUidKey(session.myUid()));
        defaults.synchronize();
    } else if (s.upload_mode != 0) {
        ShareMethods::displayMapAttentionPrompts(0);
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // Sent without an object, so the scheduler sets the switch by whether somebody follows the
    // user. Changed hours alone don't send it; the scheduler asks whether the upload time is valid
    // at every tick anyway.
    if (old != s.upload_mode) center.post(GetData::kPostChangeUpdateLocationStatus);
    center.post(GetData::kPostChangeUploadIcon);
}

// --- The screen ---

MapAttentionSettingViewController::MapAttentionSettingViewController(QObject* parent) : BaseViewController(parent) {}

void MapAttentionSettingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // The option views look up their icons while they are being built, so the pictures are
    // registered first.
    MapAttentionImages::install();
    setTitle(QStringLiteral("设置"));
    attachLeftBackButton();
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, kSettingGrey);
    view()->setPalette(pal);
    const double w = viewWidth();
    table_ = new UIStaticTableView(viewFrame(), platform::TableView::Style::Plain, view());
    auto* holder = new QWidget;  // gives the option views their width
    holder->resize(int(w), 1);
    drawView_ = new MapAttentionDrawView(holder);
    modeView_ = new MapAttentionModeView(holder);
    uploadView_ = new MapAttentionUploadView(holder);
    const std::pair<const char*, QWidget*> sections[] = {
        {"显示位置方式", drawView_}, {"定位时间间隔", modeView_}, {"上传定位方式", uploadView_}};
    for (const auto& [title, option] : sections) {
        table_->addStaticHeader(settingHeader(QString::fromUtf8(title), w), nullptr);
        auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default);
        cell->resize(int(w), option->height());
        // The view leaves the temporary holder here, before the holder is deleted; a view still
        // inside would be deleted with it. Changing the parent hides the view, hence the show()
        // below.
        option->setParent(cell);
        option->move(0, 0);
        option->show();
        table_->addStaticCell(cell, nullptr);
    }
    delete holder;
    // Loaded only after every header and cell has been added.
    table_->tableView()->reloadData();
    table_->show();
}

QVariantMap MapAttentionSettingViewController::serverDictionary(const MapAttentionSettingModel& s) {
    return {{QStringLiteral("show_position_mode"), s.show_position_mode},
            {QStringLiteral("show_position_precision"), s.show_position_precision},
            {QStringLiteral("fixed_position_mode"), s.fixed_position_mode},
            {QStringLiteral("pause_upload"), s.upload_mode == 0 ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("upload_position_time_interval"),
             QStringList{s.start0, s.end0, s.start1, s.end1, s.start2, s.end2}.join(QLatin1Char(';'))},
            {QStringLiteral("upload_position_mode"), s.upload_mode}};
}

void MapAttentionSettingViewController::save() {
    // Once, whichever way the screen is left.
    if (saved_ || !drawView_) return;
    // Set before the views save, so that a second call, even one made while their notices are
    // handled, does nothing.
    saved_ = true;
    drawView_->saveData();
    modeView_->saveData();
    uploadView_->saveData();
    // Comes last, because the dictionary is read from the model the three views have just written.
    GetData::data().updateSettingToServerByDic(serverDictionary(settingsNow()));
}

void MapAttentionSettingViewController::backAnimated(bool animated) {
    // Saved before the base class leaves the screen; the viewWillDisappear() that follows then
    // finds the work done.
    save();
    BaseViewController::backAnimated(animated);
}

void MapAttentionSettingViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Saves only when the screen is really being removed. If another screen merely covers it,
    // saving would use up the one save, and changes made after the return would be lost.
    if (isMovingFromParentViewController()) save();
}
