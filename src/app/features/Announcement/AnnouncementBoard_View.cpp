/*
 * Builds the sliding bar by hand: a content area on top, and below it a handle that stays in sight
 * when the bar is closed. The content is either an announcement card or an empty-state button;
 * setAnnouncementModel and initStatus each clear the other's widgets and then call _updateHeight,
 * so the bar's geometry follows the content's height. Opening and closing go through switchStatus,
 * which keeps the state in the handle's selected flag and slides the whole widget. The
 * organisation id must be set before anything is looked up, since the store, the server request
 * and the unread count are all keyed by it.
 */
#include "features/Announcement/AnnouncementBoard_View.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/AnnListCellView.h"
#include "features/Announcement/AnnouncementImages.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_VC.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "foundation/NotificationCenter.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/Images.h"

namespace {

constexpr double kBarArrowSize = 20;
// Private-use code points, drawn as icons by PNIcon in setArrow; they mean nothing in an ordinary
// text font.
const QString kBarClosedGlyph = QString(QChar(0xE807));
const QString kBarOpenGlyph = QString(QChar(0xE806));

platform::NotificationCenter& barCenter() { return platform::NotificationCenter::defaultCenter(); }

}  // namespace

// The content area, the handle and the arrow must exist before setArrow and _updateHeight run, as
// both use them without a check. The bar holds no card or empty text until setAnnouncementModel or
// initStatus is called.
AnnouncementBoard_View::AnnouncementBoard_View(double width, QWidget* parent) : QWidget(parent), width_(width) {
    setObjectName(QStringLiteral("AnnouncementBoard_View"));
    AnnouncementImages::registerImages();
    setGeometry(QRectF(0, 0, width, 0).toRect());

    contentView_ = new QWidget(this);
    contentView_->setObjectName(QStringLiteral("annBoardContent"));
    contentView_->setAutoFillBackground(true);
    QPalette pal = contentView_->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_gonggao_xiala_bg()));
    contentView_->setPalette(pal);
    contentView_->setGeometry(QRectF(0, 0, width, kEmptyHeight).toRect());

    bottomBtn_ = new platform::Button(this);
    bottomBtn_->setObjectName(QStringLiteral("annBoardHandle"));
    bottomBtn_->resize(int(width), int(kHandleHeight));
    bottomBtn_->setAdjustsImageWhenHighlighted(false);
    const QPixmap handle = platform::Images::named(QStringLiteral("notice_board_up.png"));
    auto* handleImage = new QLabel(bottomBtn_);
    handleImage->setPixmap(handle);
    // The labels on the handle let the mouse through, so that a tap on the picture or the arrow
    // still reaches the button beneath.
    handleImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    handleImage->setGeometry(QRectF((width - handle.deviceIndependentSize().width()) / 2, 0,
                                    handle.deviceIndependentSize().width(), handle.deviceIndependentSize().height())
                                 .toRect());
    bottomBtn_->onTouchUpInside(platform::guard(this, [this] {
        toggle();
    }));
    bottomArrow_ = new QLabel(bottomBtn_);
    bottomArrow_->setObjectName(QStringLiteral("annBoardArrow"));
    bottomArrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setArrow(false);

    auto* up = new platform::SwipeGestureRecognizer(bottomBtn_, platform::guard(this, [this](platform::GestureRecognizer& g) {
        // Acts on the end of the swipe only, so one gesture gives one close. The downward swipe
        // below follows the same rule.
        if (g.state() == platform::GestureRecognizer::State::Ended) closeStatus();
    }));
    up->setDirection(platform::SwipeGestureRecognizer::Up);
    auto* down = new platform::SwipeGestureRecognizer(bottomBtn_, platform::guard(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Ended) openStatus();
    }));
    down->setDirection(platform::SwipeGestureRecognizer::Down);

    // With the blank content of 50 the closed bar gets y -50 and height 98, which leaves exactly
    // the 48 of the handle showing.
    _updateHeight();
    barCenter().addObserver(this, AnnouncementManager::kPostResendDone, [this](const platform::Notification& n) {
        resendDone(n.object.toString());
    });
}

AnnouncementBoard_View::~AnnouncementBoard_View() { barCenter().removeObserver(this); }

// The id goes in before showNewest, which reads the store and the unread count by it.
AnnouncementBoard_View* AnnouncementBoard_View::makeForChat(double width, const QString& orgId, QWidget* parent) {
    auto* bar = new AnnouncementBoard_View(width, parent);
    bar->setOrgid(orgId);
    bar->showNewest(true);
    return bar;
}

void AnnouncementBoard_View::refreshForAppearance() { showNewest(false); }

// A stored announcement is shown at once, and the server is asked only when the store has none.
// The card is set before the bar opens, so that the slide starts from the height of the real card
// and not from that of the earlier content.
void AnnouncementBoard_View::showNewest(bool openWhenUnread) {
    if (const auto last = AnnouncementChatManager::getLastModelByOrgID(orgid_)) {
        setAnnouncementModel(std::make_shared<AnnouncementModel>(*last));
        if (openWhenUnread && AnnouncementListRules::unreadCount(orgid_) > 0) openStatus();
        return;
    }
    AnnouncementManager::shareInstance().getLastNoticeBoardByOrgID(orgid_, platform::guard(this, [this](bool found) {
        // The reply carries only a flag, so the announcement itself is read from the store again.
        // Both a negative reply and a store that is still empty lead to the empty board.
        const auto last = found ? AnnouncementChatManager::getLastModelByOrgID(orgid_) : std::nullopt;
        if (last)
            setAnnouncementModel(std::make_shared<AnnouncementModel>(*last));
        else
            initStatus();
    }));
}

AnnouncementList_Cell* AnnouncementBoard_View::announcementCell() const { return announcementCell_; }
platform::Button* AnnouncementBoard_View::nanStatusView() const { return nanStatusView_; }
HomeNumberBadgeView* AnnouncementBoard_View::numberBadge() const { return badge_; }
// The handle's selected flag is the one record of the state. It changes when a slide starts, so
// during the slide it tells where the bar is going, not where it is.
bool AnnouncementBoard_View::isOpen() const { return bottomBtn_->isSelected(); }

// Uses deleteLater because a rebuild can start inside a callback of the very card being replaced,
// as readCallbak does; an immediate delete would destroy the card while its code still runs. The
// badge is a child of the card and goes with it, so only its pointer is reset.
void AnnouncementBoard_View::clearContent() {
    if (nanStatusView_) nanStatusView_->deleteLater();
    if (announcementCell_) announcementCell_->deleteLater();
    nanStatusView_ = nullptr;
    announcementCell_ = nullptr;
    badge_ = nullptr;
}

// Replaces whatever is shown with a new card; a null record gives the empty board instead. The
// card is built anew on each call, so its callbacks, header button and badge are attached again
// here.
void AnnouncementBoard_View::setAnnouncementModel(const std::shared_ptr<AnnouncementModel>& record) {
    if (!record) return initStatus();
    announcementModel_ = record;
    clearContent();
    auto* cell = new AnnouncementList_Cell(QStringLiteral("cell"), width_, contentView_);
    announcementCell_ = cell;
    cell->setOmitMode(true);
    cell->setHiddenCommentCount(true);
    cell->setForceVaildTouch(true);
    cell->setAnnModel(record);
    cell->move(0, 0);
    cell->show();
    // Read after the model is set, when the card has its content. QRect::bottom() is the last row
    // inside the rectangle, hence the + 1 to get the height of a card placed at 0.
    contentView_->resize(int(width_), cell->geometry().bottom() + 1);

    // The card's header opens the board.
    QWidget* card = cell->view();
    // Made last among the card's children, so it lies above them and takes the taps from the top
    // down to the dividing line; taps lower down reach touchUpCallback. Its pressed colour is
    // mostly transparent to keep the header's text readable.
    auto* header = new platform::Button(card);
    header->setObjectName(QStringLiteral("annBoardHeaderButton"));
    QColor pressed = PNString::color(PNColor::c()->pn_cell_bg_p());
    pressed.setAlphaF(0.3);
    header->setBackgroundImage(platform::Images::withColor(pressed), platform::ControlStateFlag::Highlighted);
    header->setGeometry(0, 0, card->width(), cell->lineView()->geometry().bottom() + 1);
    header->onTouchUpInside(platform::guard(this, [this] {
        gotoAnnouncementListView();
    }));
    header->show();

    cell->touchUpCallback = platform::guard(this, [this](AnnouncementList_Cell*) {
        gotoAnnouncementDetailView();
    });
    cell->readCallbak = platform::guard(this, [this](AnnouncementList_Cell* c) {
        // A fresh copy, so that the card is rebuilt with its new read state.
        if (c && c->annModel()) setAnnouncementModel(std::make_shared<AnnouncementModel>(*c->annModel()));
    });

    const int unread = AnnouncementListRules::unreadCount(orgid_);
    if (unread > 0) {
        badge_ = new HomeNumberBadgeView(cell);
        badge_->setObjectName(QStringLiteral("annBoardBadge"));
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge_->setCount(unread);
        // The arrow's position is relative to the card's inner view while the badge is a child of
        // the cell, so it is shifted by the view's own position. The badge ends where the arrow
        // begins and shares its middle: an arrow at y 10 with height 20 has its middle at 20, so a
        // badge 16 high starts at 12.
        const QRect arrow = cell->arrowView()->geometry().translated(card->pos());
        badge_->move(arrow.left() - badge_->width(), arrow.center().y() + 1 - badge_->height() / 2);
        badge_->raise();
    }
    _updateHeight();
}

// The empty state is a button as wide as the bar, so a tap anywhere on it leads to the
// organisation's board.
void AnnouncementBoard_View::initStatus() {
    clearContent();
    auto* empty = new platform::Button(contentView_);
    nanStatusView_ = empty;
    empty->setObjectName(QStringLiteral("annBoardEmpty"));
    empty->setTitle(QString::fromUtf8(kEmptyText));
    empty->setTitleColor(Qt::gray);
    empty->setTitleFont(PNFont::font().pn_middle());
    empty->setGeometry(0, 0, int(width_), int(kEmptyHeight));
    const QPixmap enter = platform::Images::named(QStringLiteral("arrow_enter_pic.png"));
    auto* arrow = new QLabel(empty);
    arrow->setPixmap(enter);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSizeF size = enter.deviceIndependentSize();
    // Ends 5 before the right edge and is centred in height: a picture 20 high starts at (50 - 20)
    // / 2 = 15.
    arrow->setGeometry(QRectF(width_ - 5 - size.width(), (kEmptyHeight - size.height()) / 2, size.width(), size.height())
                           .toRect());
    empty->onTouchUpInside(platform::guard(this, [this] {
        gotoAnnouncementListView();
    }));
    empty->show();
    contentView_->resize(int(width_), int(kEmptyHeight));
    _updateHeight();
}

void AnnouncementBoard_View::setArrow(bool open) {
    bottomArrow_->setPixmap(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        open ? kBarOpenGlyph : kBarClosedGlyph, PNColor::c()->pn_gonggao_bottom_arrow(), kBarArrowSize)));
    bottomArrow_->resize(int(kBarArrowSize), int(kBarArrowSize));
    bottomArrow_->move(int((width_ - kBarArrowSize) / 2), 1);
}

// Must run after each change of the content's height. For content 120 high the handle goes to 120
// and the widget is 168 high; closed it sits at y -120, so only the handle is inside the parent,
// and open it sits at 0. It is raised so that siblings in the chat don't cover it.
void AnnouncementBoard_View::_updateHeight() {
    const double content = contentView_->height();
    bottomBtn_->move(0, int(content));
    const double y = isOpen() ? 0 : -content;
    setGeometry(QRectF(0, y, width_, content + kHandleHeight).toRect());
    raise();
}

void AnnouncementBoard_View::openStatus() { switchStatus(true); }

// The unread count is cleared before the state is checked, so closing a bar that is already closed
// still clears it.
void AnnouncementBoard_View::closeStatus() {
    handleCleanupUnreadCount();
    switchStatus(false);
}

void AnnouncementBoard_View::toggle() {
    if (isOpen())
        closeStatus();
    else
        openStatus();
}

// A call for the state already set does nothing. Otherwise the slide starts from the present
// position, so a turn in mid-slide doesn't jump: content 120 high that is half closed at -60 goes
// from -60 back to 0. The earlier slide is stopped first, or both would move the widget at once.
void AnnouncementBoard_View::switchStatus(bool open) {
    if (isOpen() == open) return;
    bottomBtn_->setSelected(open);
    setArrow(open);
    const double from = y();
    const double to = open ? 0 : -contentView_->height();
    if (slide_) slide_->stop();
    slide_ = platform::Animation::start(this, kSlideMs, platform::guard(this, [this, from, to](double t) {
        move(0, int(from + (to - from) * t));
    }));
}

void AnnouncementBoard_View::handleCleanupUnreadCount() { AnnouncementListRules::cleanupUnreadCount(orgid_); }

// Closes first, so the unread count is already cleared when the list opens.
void AnnouncementBoard_View::gotoAnnouncementListView() {
    closeStatus();
    AnnouncementList_VC::open(orgid_);
}

// The detail screen is reached through a replaceable function; with none installed, or with no
// announcement set, the tap only closes the bar.
void AnnouncementBoard_View::gotoAnnouncementDetailView() {
    closeStatus();
    if (const auto open = AnnouncementScreenSeams::current().openDetail; open && announcementModel_)
        open(announcementModel_, {});
}

// Results for announcements other than the one on the card are ignored, as are empty ids.
void AnnouncementBoard_View::resendDone(const QString& id) {
    if (id.isEmpty() || !announcementModel_ || id != announcementModel_->org_notice_board_id) return;
    // A resend that succeeded renamed the copy to the server's id: without a row under the old
    // id the newest copy is shown, and without any the empty board.
    auto stored = AnnouncementChatManager::getModelByID(id, orgid_);
    if (!stored) stored = AnnouncementChatManager::getLastModelByOrgID(orgid_);
    if (stored)
        setAnnouncementModel(std::make_shared<AnnouncementModel>(*stored));
    else
        initStatus();
}
