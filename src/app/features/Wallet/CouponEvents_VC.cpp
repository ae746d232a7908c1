/*
 * Builds three coupon screens that share a wallet type and an operation id, which the code opening
 * a screen sets before it loads. The campaign list draws a single self-measured card, and a tap
 * hands both values on to the rules screen. That screen stacks a picture and the rule texts as
 * static sections and may add a charge bar that leads to the wallet's charge screen. The offers
 * screen draws the stored account first and again when the server answers, and both passes go
 * through _loadViewWithWalletAccount. The helpers at the top size labels and pictures to a given
 * width, so layouts are stacked by reading the finished geometry.
 */
#include "CouponEvents_VC.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/WalletLogic.h"
#include "MyCoupon_Cell.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccount_Preferentials.h"
#include "client/GetData/GetData.h"
#include "WalletHander.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageExtension.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

// These names are the keys under which registerImages stores the drawings and couponPicture looks
// them up, so both sides must go on using the same constants.
const QString kCouponListImage = QStringLiteral("coupon_100_75");
const QString kCouponDetailImage = QStringLiteral("coupon_detail_75.png");
const QString kCouponArrowGlyph = QString(QChar(0xE884));
constexpr double kCouponBarHeight = 50;

// Makes a wrapped label whose height is measured from its text at the given width, so a caller can
// place the next view from its geometry. The height is at least 1, which covers the empty text
// _buildContent starts with. Changing the text or font afterwards calls for a new measurement, as
// the size is set just once here.
QLabel* couponLabel(QWidget* parent, const QString& text, const QFont& font, const QString& colorHex, double width) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    label->setText(text);
    label->resize(int(width), int(std::max(1.0, PNString::heightWithFont(text, font, width))));
    return label;
}

// A picture as wide as `width` with its aspect kept; 0 high when it is missing.
QLabel* couponPicture(QWidget* parent, const QString& name, double width) {
    // The aspect comes from the picture itself: the 300 x 150 list drawing at a width of 355 gives
    // 355 * 150 / 300 = 177.5, cut to 177. The null and zero-width test also keeps the division
    // below from dividing by zero.
    const QPixmap picture = platform::Images::named(name);
    auto* view = new QLabel(parent);
    if (picture.isNull() || picture.width() == 0) {
        view->resize(int(width), 0);
        return view;
    }
    const double height = width * picture.height() / picture.width();
    view->setPixmap(picture.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    view->resize(int(width), int(height));
    return view;
}

// Draws the title centred in the top 60% of the picture and a second line at half the type size in
// the band from 55% to 90%. For 300 x 150 with size 28 that is 0 to 90 for the title and 82.5 to
// 135 for the 14 point line; the bands overlap slightly, but the text is centred in each.
void couponPaintCampaign(QPainter& p, const QSizeF& size, double titleSize) {
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(0xff8a3d));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSizeF(titleSize);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, size.width(), size.height() * 0.6), Qt::AlignCenter, QStringLiteral("满百享优惠"));
    f.setPointSizeF(titleSize * 0.5);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(0, size.height() * 0.55, size.width(), size.height() * 0.35), Qt::AlignCenter,
               QStringLiteral("会议电话0.30元/次"));
}

}  // namespace

// ---------------------------------------------------------------- the campaign list

CouponEvents_VC::CouponEvents_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

// The size given to the painter repeats the registered size, because the text bands are fractions
// of it; change the two together. The detail picture is taller for its width (320 x 200), hence
// the larger title.
void CouponEvents_VC::registerImages() {
    platform::Images::registerPainted(kCouponListImage, QSizeF(300, 150),
                                      [](QPainter& p) { couponPaintCampaign(p, QSizeF(300, 150), 28); });
    platform::Images::registerPainted(kCouponDetailImage, QSizeF(320, 200),
                                      [](QPainter& p) { couponPaintCampaign(p, QSizeF(320, 200), 34); });
}

void CouponEvents_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    const QRectF frame = viewFrame();
    // The table is inset by 10 on both sides. buildCell works out its card width with the same "-
    // 20", so the two have to change together or the card no longer fits the table.
    tableView()->setGeometry(QRectF(10, 0, frame.width() - 20, frame.height()).toRect());
    auto* header = new QWidget;
    header->resize(int(frame.width() - 20), 50);
    auto* date = new QLabel(header);
    date->setTextFormat(Qt::PlainText);
    date->setAlignment(Qt::AlignCenter);
    QFont f = date->font();
    f.setPointSizeF(14);
    date->setFont(f);
    date->setText(kDateText);
    date->setStyleSheet(QStringLiteral("color: white; background-color: rgba(0,0,0,77); border-radius: 10px;"));
    // The date pill is 100 x 20 at y 15 in a header 50 high, leaving 15 above and below; the 10 px
    // corner radius is half its height and makes the ends round.
    date->setGeometry(int((header->width() - 100) / 2), 15, 100, 20);
    tableView()->setTableHeaderView(header);
    reloadData();
}

// Lays the card out from top to bottom: picture, campaign text, validity line, then the arrow
// beside the validity line. The panel and cell take their heights from the last label, so a longer
// text or a missing picture moves everything below it and changes the row height. The views are
// children of the panel and the panel of the cell, so deleting the cell frees them all.
platform::TableViewCell* CouponEvents_VC::buildCell() {
    const auto theme = PNColor::c();
    const double width = viewFrame().width() - 20;
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("tableCell"));
    cell->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* panel = new QWidget(cell);
    panel->setObjectName(QStringLiteral("couponPanel"));
    panel->setStyleSheet(QStringLiteral("QWidget#couponPanel { background: white; border: 1px solid #e5e5e5; border-radius: 8px; }"));
    auto* picture = couponPicture(panel, kCouponListImage, width);
    auto* title = couponLabel(panel, kCampaignText, [] {
        QFont f;
        f.setPointSizeF(16);
        return f;
    }(), theme->pn_text_black(), width - 10);
    title->move(5, picture->height() + 5);
    auto* validity = couponLabel(panel, QStringLiteral("有效期：三年"), [] {
        QFont f;
        f.setPointSizeF(14);
        return f;
    }(), theme->pn_text_gray1(), width - 40);
    // QRect::bottom() is y + height - 1, so the + 1 gives the first free pixel and the 3 is the
    // real gap. The same + 1 appears wherever a view is stacked under another here.
    validity->move(5, title->geometry().bottom() + 1 + 3);
    QImage arrow = PNIcon::imageWithCodeHexColor(kCouponArrowGlyph, theme->pn_text_gray1(), 15);
    // The glyph is turned half round before it is shown, so the arrow points the opposite way to
    // the one in the icon font.
    arrow = arrow.transformed(QTransform().rotate(180));
    auto* arrowView = new QLabel(panel);
    arrowView->setPixmap(QPixmap::fromImage(arrow));
    arrowView->resize(15, 15);
    // The arrow ends 8 short of the card's right edge: on a card 355 wide it starts at 332 and
    // ends at 347.
    arrowView->move(int(width - 8 - 15), validity->y() + 2 - 7);
    panel->resize(int(width), validity->geometry().bottom() + 1 + 5);
    cell->resize(int(width), panel->height() + 1);
    return cell;
}

platform::TableViewCell* CouponEvents_VC::cellForRow(platform::TableView*, const platform::IndexPath&) { return buildCell(); }

// Builds a complete card just to read its height and then deletes it, so the row height follows
// the same layout code as the card on screen. It costs a scaled picture per call.
qreal CouponEvents_VC::heightForRow(platform::TableView*, const platform::IndexPath&) {
    std::unique_ptr<platform::TableViewCell> measure(buildCell());
    return measure->height();
}

// The wallet is set before the push because CouponDetail_VC::viewDidLoad reads both values to
// decide on the charge bar and to bind its button.
void CouponEvents_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    auto* detail = new CouponDetail_VC;
    detail->setOperationId(operationId_);
    detail->setWalletType(walletType_);
    BaseViewController::pushViewController(detail, QStringLiteral("活动详情"));
}

// ---------------------------------------------------------------- the campaign's rules

CouponDetail_VC::CouponDetail_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

// Adds the picture section before the rule texts, since sections are shown in the order they are
// added, and reloads the table once everything is in place.
void CouponDetail_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    const QRectF frame = viewFrame();
    tableView()->setStyleSheet(QStringLiteral("background: white;"));
    auto* pictureSection = new QWidget;
    auto* picture = couponPicture(pictureSection, kCouponDetailImage, frame.width());
    pictureSection->resize(int(frame.width()), picture->height());
    addStaticHeader(pictureSection, nullptr);
    buildCouponFrom100();

    // An ordinary qun member gets the full-height table and no bar, so bottomBar_ and
    // chargeButton_ stay null for him; users of those getters have to allow for that.
    const bool member = WalletHander::shared().isNormalQunMemberWithType(walletType_, operationId_, GetData::data().myUid());
    if (member) {
        tableView()->setGeometry(frame.toRect());
    } else {
        // The table gives up the bar's height so that the last rule can scroll clear of it: in a
        // frame 600 high the table covers 0 to 550 and the bar 550 to 600.
        tableView()->setGeometry(QRectF(0, 0, frame.width(), frame.height() - kCouponBarHeight).toRect());
        const auto theme = PNColor::c();
        bottomBar_ = new QWidget(view());
        bottomBar_->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_toolbar_bg()).name()));
        bottomBar_->setGeometry(QRectF(0, frame.height() - kCouponBarHeight, frame.width(), kCouponBarHeight).toRect());
        auto* line = new QWidget(bottomBar_);
        line->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_cell_line()).name()));
        line->setGeometry(0, 0, int(frame.width()), 1);
        chargeButton_ = new platform::Button(bottomBar_);
        chargeButton_->setTitle(kChargeTitle);
        chargeButton_->setTitleColor(Qt::white);
        chargeButton_->setBackgroundImage(
            QPixmap::fromImage(PNImage::imageWithColor(PNString::color(theme->pn_common()), QSizeF(20, 20))));
        chargeButton_->setBackgroundImage(
            QPixmap::fromImage(PNImage::imageWithColor(PNString::color(theme->pn_common_p()), QSizeF(20, 20))),
            platform::ControlStateFlag::Highlighted);
        chargeButton_->setCornerRadius(8);
        // The button takes 70% of the width and is centred: in a frame 320 wide it is 224 wide and
        // starts at 48. At 44 high from y 3 it leaves 3 below it in the 50 high bar.
        const double buttonWidth = frame.width() * 0.7;
        chargeButton_->setGeometry(QRectF((frame.width() - buttonWidth) / 2, 3, buttonWidth, 44).toRect());
        // The wallet is copied into the handler instead of capturing this, so a tap uses the
        // values from load time, and a later setWalletType or setOperationId does not change where
        // the button leads.
        const quint64 type = walletType_;
        const QString owner = operationId_;
        chargeButton_->onTouchUpInside([type, owner] { WalletHander::shared().pushChargeViewController(type, owner); });
        // A child widget added to a parent that is already visible stays hidden until it is shown,
        // and raise() puts the bar above its sibling views.
        bottomBar_->show();
        bottomBar_->raise();
    }
    reloadData();
}

// Adds the summary panel and then a section per rule line, and records the same texts in texts_ in
// display order: 3 from the panel and 8 rule lines make 11.
void CouponDetail_VC::buildCouponFrom100() {
    const auto theme = PNColor::c();
    const QFont& middle = PNFont::font().pn_middle();
    const double width = viewFrame().width();
    auto* panel = new QWidget;
    auto* a = couponLabel(panel, QStringLiteral("优惠活动：满百享优惠"), middle, theme->pn_text_black(), width - 30);
    a->move(15, 15);
    auto* b = couponLabel(panel, QStringLiteral("有效期：三年"), middle, theme->pn_text_gray1(), width - 30);
    b->move(15, a->geometry().bottom() + 1 + 15);
    auto* c = couponLabel(panel, QStringLiteral("优惠细则："), middle, theme->pn_text_black(), width - 30);
    c->move(15, b->geometry().bottom() + 1 + 15);
    // The panel ends right at its last label without a bottom margin. The sections that follow put
    // their label at y 15, which keeps the gap between texts at 15 throughout.
    panel->resize(int(width), c->geometry().bottom() + 1);
    texts_ = {a->text(), b->text(), c->text()};
    addStaticHeader(panel, nullptr);
    const struct {
        bool title;
        const char* text;
    } lines[] = {
        {true, "1. 会议电话："},
        {false, "个人钱包单笔充值满100元，享受拨打会议电话0.30元/次(原价0.40元/次)的优惠"},
        {false, "组织钱包单笔充值满100元，该组织内所有成员使用组织钱包拨打组织内部人员会议电话享受0.30元/次(原价0.40元/次)的优惠"},
        {false, "群钱包单笔充值满100元，该群内所有成员使用群钱包拨打群组内部人员会议电话享受0.30元/次(原价0.40元/次)的优惠"},
        {true, "2. 发送短信："},
        {false, "组织钱包单笔充值满100元，发送短信享受0.08元/条的优惠；单笔充值满500元，享受0.07元/条的优惠；单笔充值满5000元，享受0.06元/条的优惠"},
        {true, "3. 个人钱包充值只对个人有效；组织钱包充值只对该组织有效；群组钱包充值只对该群组有效"},
        {true, "4. 活动最终解释权归“Pellion”所有"},
    };
    // The title flag picks the black heading or the grey, indented body. texts_ gets the plain
    // text, without the indent _buildContent puts in front.
    for (const auto& l : lines) {
        const QString text = QString::fromUtf8(l.text);
        texts_ << text;
        addStaticHeader(l.title ? _buildTitle(text) : _buildContent(text), nullptr);
    }
}

QWidget* CouponDetail_VC::_buildTitle(const QString& text) {
    const double width = viewFrame().width();
    auto* section = new QWidget;
    auto* label = couponLabel(section, text, PNFont::font().pn_middle(), PNColor::c()->pn_text_black(), width - 30);
    label->move(15, 15);
    section->resize(int(width), label->geometry().bottom() + 1);
    return section;
}

// Differs from _buildTitle in its grey colour and its first-line indent, which is part of the text
// itself: two full-width spaces, so wrapped lines start at the left edge again.
QWidget* CouponDetail_VC::_buildContent(const QString& text) {
    const double width = viewFrame().width();
    auto* section = new QWidget;
    // The first line indented by 30 points.
    auto* label = couponLabel(section, QString(), PNFont::font().pn_middle(), PNColor::c()->pn_text_gray1(), width - 30);
    label->setTextFormat(Qt::PlainText);
    label->setIndent(0);
    label->setText(QStringLiteral("\u3000\u3000") + text);
    // Measured again from the label's final text, because the label was created empty and the two
    // leading spaces can push the text onto another line.
    label->resize(int(width - 30), int(PNString::heightWithFont(label->text(), label->font(), width - 30)));
    label->move(15, 15);
    section->resize(int(width), label->geometry().bottom() + 1);
    return section;
}

// ---------------------------------------------------------------- the wallet's offers

MyCoupon_VC::MyCoupon_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

MyCoupon_VC::~MyCoupon_VC() { *alive_ = false; }

void MyCoupon_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    setRemindText(kEmptyText);
    setAutoHiddenRemindView(true);
}

// Runs at each appearance, so coming back to the screen asks the server again. The stored account
// fills the table meanwhile, and the server's answer redraws it through the same method.
void MyCoupon_VC::viewWillAppear(bool animated) {
    BaseTable_ViewController::viewWillAppear(animated);
    // The callback holds a weak_ptr, so a pending request does not keep the token alive. lock()
    // fails once the screen has released alive_, and a late answer is then dropped before this is
    // touched; the test is on the token's existence, not on the bool in it.
    std::weak_ptr<bool> alive = alive_;
    auto redraw = [this, alive](const WalletLogic::AccountPtr& account) {
        if (alive.lock()) _loadViewWithWalletAccount(account);
    };
    WalletLogic::AccountPtr stored;
    if (walletType_ == WalletLogic::kUserWallet) {
        stored = WalletLogic::getUserWalletAccountInfoFromLocal(operationId_);
        WalletLogic::getUserWalletAccountInfoFromServer(operationId_, redraw);
    } else if (walletType_ == WalletLogic::kOrgWallet) {
        stored = WalletLogic::getOrgWalletAccountInfoFromLocal(operationId_);
        WalletLogic::getOrgWalletAccountInfoFromServer(operationId_, redraw);
    } else if (walletType_ == WalletLogic::kQunWallet) {
        stored = WalletLogic::getQunWalletAccountInfoFromLocal(operationId_);
        WalletLogic::getQunWalletAccountInfoFromServer(operationId_, redraw);
    }
    // Assigned here as well because _loadViewWithWalletAccount ignores null: with no stored
    // account, or a wallet type outside the three above, walletAccount() gives null instead of an
    // earlier account.
    walletAccount_ = stored;
    _loadViewWithWalletAccount(stored);
}

// A null account changes nothing, so a server answer without one leaves the stored offers on
// screen.
void MyCoupon_VC::_loadViewWithWalletAccount(const std::shared_ptr<CD_WalletAccount>& account) {
    if (!account) return;
    walletAccount_ = account;
    offers_ = account->accountPreferentials();
    // Ascending by modify_time, and stable so that offers with equal times keep the account's
    // order. Null entries are still in the list at this point and count as time 0: times 9, null,
    // 5 become null, 5, 9, and the removal below leaves 5, 9. Without the null checks the
    // comparison would dereference them.
    std::stable_sort(offers_.begin(), offers_.end(), [](const auto& a, const auto& b) {
        return (a ? a->modify_time() : 0) < (b ? b->modify_time() : 0);
    });
    offers_.removeAll(nullptr);
    reloadData();
}

platform::TableViewCell* MyCoupon_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<MyCoupon_Cell*>(tv->dequeueReusableCell(QStringLiteral("tableCell")));
    if (!cell) cell = new MyCoupon_Cell;
    // A reused cell still carries another row's offer, so the model is set in both cases. value()
    // gives a null offer for a row out of range instead of asserting.
    cell->setModel(offers_.value(ip.row));
    return cell;
}

// Measures with a temporary cell filled with the same offer, so the height follows the content and
// no cell is taken from the table's reuse queue.
qreal MyCoupon_VC::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    MyCoupon_Cell measure;
    measure.setModel(offers_.value(ip.row));
    return measure.cellHeight();
}

// Offers open nothing; a tap just clears the highlight.
void MyCoupon_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) { tv->deselectRow(ip, true); }
