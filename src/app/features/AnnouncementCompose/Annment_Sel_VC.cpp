/*
 * Lays out the chooser's tiles and turns a tap into a pushed composer. viewDidLoad collects tiles
 * with addItemWithTitle, and buildLayout puts the collected ones into one row and empties the list
 * for the next. Text, audio, video and SMS go straight to openKind; picture and file wait for a
 * picker's callback first; the three poll kinds look up a factory in a table shared by all
 * choosers. openKind sets the organisation id before the push, since the composer reads it when
 * its view loads.
 */
#include "Annment_Sel_VC.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "Annment_NewAudio_VC.h"
#include "Annment_NewFile_VC.h"
#include "Annment_NewPicture_VC.h"
#include "Annment_NewSms_VC.h"
#include "Annment_NewText_VC.h"
#include "Annment_NewVideo_VC.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Picture/DocumentPicker.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"

namespace {

constexpr double kLabelGap = 5;
constexpr double kLineInset = 35;
constexpr double kSeparatorGap = 10;

// A static inside the function is built on first use, so a factory can be registered at any point
// of start-up.
QHash<int, Annment_Sel_VC::ComposerFactory>& pollFactories() {
    static QHash<int, Annment_Sel_VC::ComposerFactory> factories;
    return factories;
}

// The heading's two lines: darker at the outer end, the text colour next to the heading.
class SelHeadingLines : public QWidget {
public:
    SelHeadingLines(double labelWidth, QWidget* parent) : QWidget(parent), labelWidth_(labelWidth) {
        // The lines cover the whole heading row, so mouse events are let through to what lies
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto theme = PNColor::c();
        const QColor outer = PNString::color(theme->pn_page_dark_bg());
        const QColor inner = PNString::color(theme->pn_text_black());
        // The distance from either edge to the inner end of its line. At width 400 with a label of
        // 70, s is 160: the lines run from 35 to 160 and from 240 to 365, leaving 5 on each side
        // of the label.
        const double s = (width() - labelWidth_ - kSeparatorGap) / 2;
        // Centres a line of height 1: in a row 80 high it runs from 39.5 to 40.5.
        const double y = height() / 2.0 - 0.5;
        QLinearGradient left(kLineInset, 0, s, 0);
        left.setColorAt(0, outer);
        left.setColorAt(1, inner);
        p.fillRect(QRectF(kLineInset, y, s - kLineInset, 1), left);
        // Runs from the right end inwards, so the same colour stops give a mirror image of the
        // left line.
        QLinearGradient right(width() - kLineInset, 0, width() - s, 0);
        right.setColorAt(0, outer);
        right.setColorAt(1, inner);
        p.fillRect(QRectF(width() - s, y, s - kLineInset, 1), right);
    }

private:
    double labelWidth_;
};

}  // namespace

// Builds the view once and returns the same one afterwards. It has no parent until buildLayout
// puts it into a row. The QPointer turns null when that row is destroyed, so a later call builds a
// new view.
QWidget* Annment_Sel_Item::button() {
    if (view_) return view_;
    auto* holder = new QWidget;
    round_ = new platform::Button(holder);
    round_->setGeometry(0, 0, int(Annment_Sel_VC::kItemSide), int(Annment_Sel_VC::kItemSide));
    round_->setBackgroundColor(PNString::color(iconColor));
    round_->setImage(QPixmap::fromImage(PNIcon::imageWithCode(iconCode, Qt::white, 40)));
    // A radius of half the side makes the square button a circle.
    round_->setCornerRadius(Annment_Sel_VC::kItemSide / 2);
    // The handler holds its own copy of the action, so a tap does not need the item to be alive.
    const auto action = sel;
    round_->onTouchUpInside([action] {
        if (action) action();
    });
    auto* label = new QLabel(text, holder);
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: #%1").arg(PNColor::c()->pn_text_black()));
    label->adjustSize();
    // Centres the label under the circle. A label wider than 80 gets a negative x (100 wide gives
    // -10) and is cut at both sides of the holder.
    label->move(int(Annment_Sel_VC::kItemSide / 2 - label->width() / 2.0), int(Annment_Sel_VC::kItemSide + kLabelGap));
    // The holder ends with the label: one 20 high starts at 85, so the holder is 105 high.
    holder->resize(int(Annment_Sel_VC::kItemSide), label->geometry().bottom() + 1);
    view_ = holder;
    return holder;
}

Annment_Sel_VC::Annment_Sel_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

Annment_Sel_VC::~Annment_Sel_VC() = default;

void Annment_Sel_VC::openForOrganization(const QString& orgId) {
    auto* chooser = new Annment_Sel_VC;
    chooser->setBelongId(orgId);
    BaseViewController::pushViewController(chooser, true);
}

void Annment_Sel_VC::setPollComposerFactory(int kind, ComposerFactory factory) {
    // A second factory for the same kind replaces the first.
    pollFactories().insert(kind, std::move(factory));
}

std::shared_ptr<Annment_Sel_Item> Annment_Sel_VC::itemWithText(const QString& text) const {
    // Returns the first match, or null when no tile has that text.
    for (const auto& item : allItems_)
        if (item->text == text) return item;
    return nullptr;
}

void Annment_Sel_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setPopInteractive(true);
    setTitle(QString::fromUtf8(kTitle));
    items_.clear();
    const auto theme = PNColor::c();
    // Binds a member function to a tile. The order of these calls is the order of the tiles on
    // screen.
    const auto add = [this](const char* title, char16_t code, const QString& colour, void (Annment_Sel_VC::*action)()) {
        addItemWithTitle(QString::fromUtf8(title), QString(QChar(code)), colour, platform::guard(this, [this, action] {
            (this->*action)();
        }));
    };
    buildSeparateWithTitle(QStringLiteral("常用公告"));
    add("文本", 0xE840, theme->pn_ann_sel_text(), &Annment_Sel_VC::handleTextAction);
    add("语音", 0xE81D, theme->pn_ann_sel_audio(), &Annment_Sel_VC::handleAudioAction);
    add("图片", 0xE830, theme->pn_ann_sel_pic(), &Annment_Sel_VC::handlePictureAction);
    buildLayout();
    buildSeparateWithTitle(QStringLiteral("更多公告"));
    add("文件", 0xE828, theme->pn_ann_sel_file(), &Annment_Sel_VC::handleFileAction);
    add("投票", 0xE80B, theme->pn_ann_sel_vote(), &Annment_Sel_VC::handleVoteAction);
    add("视频", 0xE81E, theme->pn_ann_sel_video(), &Annment_Sel_VC::handleVideoAction);
    buildLayout();
    // The third row has no heading, so an empty strip 10 high sets it apart from the second.
    auto* gap = new QWidget;
    gap->resize(int(viewWidth()), 10);
    addStaticHeader(gap, nullptr);
    add("短信", 0xE85D, theme->pn_ann_sel_sms(), &Annment_Sel_VC::handleSmsAction);
    add("报名", 0xE886, theme->pn_ann_sel_baoming(), &Annment_Sel_VC::handleBaomingAction);
    add("评分", 0xE803, theme->pn_ann_sel_score(), &Annment_Sel_VC::handleScoreAction);
    buildLayout();
    // Reloaded once, after the last row has been added.
    if (tableView()) tableView()->reloadData();
}

void Annment_Sel_VC::addItemWithTitle(const QString& title, const QString& iconCode, const QString& color,
                                      std::function<void()> action) {
    auto item = std::make_shared<Annment_Sel_Item>();
    item->text = title;
    item->iconCode = iconCode;
    item->iconColor = color;
    item->sel = std::move(action);
    // items_ holds only the tiles waiting for the next row, while allItems_ keeps them after
    // buildLayout has emptied items_.
    items_ << item;
    allItems_ << item;
}

void Annment_Sel_VC::buildSeparateWithTitle(const QString& title) {
    const int w = int(viewWidth());
    auto* row = new QWidget;
    row->resize(w, int(kHeadingHeight));
    auto* label = new QLabel(title, row);
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: #%1").arg(PNColor::c()->pn_text_black()));
    label->adjustSize();
    label->move((w - label->width()) / 2, int((kHeadingHeight - label->height()) / 2));
    // Needs the label's final width, so it comes after adjustSize.
    auto* lines = new SelHeadingLines(label->width(), row);
    lines->setGeometry(0, 0, w, int(kHeadingHeight));
    // Made after the label, the lines would otherwise be drawn over it.
    lines->lower();
    addStaticHeader(row, nullptr);
}

// Places the waiting tiles side by side in a new row; with none waiting it adds no row. The gap is
// worked out for three tiles, so a row should hold three.
void Annment_Sel_VC::buildLayout() {
    if (items_.isEmpty()) return;
    const double w = viewWidth();
    const double g = itemGap(w);
    auto* row = new QWidget;
    // The first tile's height serves for the whole row, which works because the labels share one
    // font and are one line each.
    row->resize(int(w), items_.first()->button()->height());
    for (int i = 0; i < items_.size(); ++i) {
        QWidget* v = items_[i]->button();
        v->setParent(row);
        // On a screen 400 wide the gap is 40, so the tiles start at 40, 160 and 280, and the last
        // ends 40 from the right edge.
        v->move(int(g + i * (kItemSide + g)), 0);
        v->show();
    }
    addStaticHeader(row, nullptr);
    items_.clear();
}

void Annment_Sel_VC::openKind(Annment_New_VC* composer) {
    // A poll factory may return null; nothing is pushed then.
    if (!composer) return;
    composer->setBelongID(belongId_);
    pushViewController(composer);
}

void Annment_Sel_VC::pushViewController(Annment_New_VC* composer) {
    // The chooser is taken out only when the push has finished, so it stays in place under the
    // composer during the transition.
    composer->setPushFinish([](BaseViewController*) {
        PNNavigationController::removeBackViewControllerByClass(rootNavController(), Annment_Sel_VC::staticMetaObject);
    });
    BaseViewController::pushViewController(composer, true);
}

void Annment_Sel_VC::dismissPresented() {
    platform::NavigationController* root = rootNavController();
    // Does nothing when there is no root controller or it presents nothing.
    if (root && root->presentedViewController()) root->dismissViewController(false);
}

void Annment_Sel_VC::handleTextAction() { openKind(new Annment_NewText_VC); }
void Annment_Sel_VC::handleAudioAction() { openKind(new Annment_NewAudio_VC); }
void Annment_Sel_VC::handleVideoAction() { openKind(new Annment_NewVideo_VC); }
void Annment_Sel_VC::handleSmsAction() { openKind(new Annment_NewSms_VC); }

void Annment_Sel_VC::handleVoteAction() {
    // QHash::value answers an empty function for a kind that is not registered, so the test fails
    // and the tap has no effect. The keys 7, 8 and 9 are the same kind numbers that
    // Annment_New_VC::kindName uses.
    if (const auto make = pollFactories().value(7)) openKind(make());
}
void Annment_Sel_VC::handleBaomingAction() {
    if (const auto make = pollFactories().value(8)) openKind(make());
}
void Annment_Sel_VC::handleScoreAction() {
    if (const auto make = pollFactories().value(9)) openKind(make());
}

void Annment_Sel_VC::handlePictureAction() {
    PicturePicker& picker = PicturePicker::shared();
    picker.setSourceTypeTitle(QStringLiteral("选择图片"));
    // The composer is made only when a picture arrives; a null one ends here with the chooser
    // still showing.
    picker.setPickCallback(platform::guard(this, [this](const QImage& picture, PicturePicker*) {
        if (picture.isNull()) return;
        dismissPresented();
        auto* composer = new Annment_NewPicture_VC;
        // Set before the push, so the composer already has its picture when its view loads.
        composer->setImage(picture);
        openKind(composer);
    }));
}

void Annment_Sel_VC::handleFileAction() {
    // Same order as for a picture: close what is presented, give the composer its file, then push
    // it.
    DocumentPicker::pickDocumentWithCallback(platform::guard(this, [this](const PNFileData& file) {
        dismissPresented();
        auto* composer = new Annment_NewFile_VC;
        composer->setFileData(file);
        openKind(composer);
    }));
}
