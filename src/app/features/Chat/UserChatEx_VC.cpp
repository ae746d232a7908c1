/*
 * Adds a remark panel and a tags panel above the messages of a one-to-one chat, and shrinks the
 * message table to the room they leave. Loading a user decides whether the tags apply, then leads,
 * directly or through the tag fetcher, to rebuildPanels(), which fills both panels and ends in
 * fitTable(). Each panel's arrow button holds the expanded state in its selected flag; the toggles
 * flip it, the height code reads it and backAnimated() saves it. The full heights are kept apart
 * from the panels' current heights, so that a collapsed panel can be opened again without a
 * rebuild.
 */
#include "features/Chat/UserChatEx_VC.h"

#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNUserDefaults.h"
#include "basescreens/ShareMethods.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace {

constexpr double kChatExArrowSize = 30;
constexpr char32_t kChatExArrowUp = 0xf077;    // chevron up: the panel is expanded
constexpr char32_t kChatExArrowDown = 0xf078;  // chevron down: collapsed

// The text is measured with wrapping in a box of maxWidth by 10000, tall enough not to limit the
// height, and the label takes the measured size. The extra pixel of width, still capped at
// maxWidth, keeps the last word from wrapping again through rounding.
QLabel* chatExLabel(QWidget* parent, const QString& text, double maxWidth) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_smallest());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(PNColor::c()->pn_text_black()));
    label->setPalette(pal);
    label->setWordWrap(true);
    label->setText(text);
    const QRect fits = QFontMetrics(label->font()).boundingRect(QRect(0, 0, int(maxWidth), 10000), Qt::TextWordWrap, text);
    label->resize(std::min(int(maxWidth), fits.width() + 1), fits.height());
    label->show();
    return label;
}

// The panel starts with height 0, so it takes no room from the table until a rebuild gives it a
// height.
QWidget* chatExPanel(QWidget* parent, double width) {
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_light_bg()));
    panel->setPalette(pal);
    panel->resize(int(width), 0);
    panel->show();
    return panel;
}

}  // namespace

// This and the two accessors below each return a reference to one function shared by all chats.
// Assigning to it installs the feature; until then it is empty, and calling an empty std::function
// throws, so callers test it first.
std::function<QList<QWidget*>(const QString&, QWidget*)>& UserChatEx_VC::answerTagChips() {
    static std::function<QList<QWidget*>(const QString&, QWidget*)> source;
    return source;
}

std::function<void(const QString&)>& UserChatEx_VC::tagReviewOpener() {
    static std::function<void(const QString&)> opener;
    return opener;
}

std::function<void(const QString&, std::function<void()>)>& UserChatEx_VC::answerTagsFetcher() {
    static std::function<void(const QString&, std::function<void()>)> fetcher;
    return fetcher;
}

UserChatEx_VC::UserChatEx_VC(QObject* parent) : UserChat_VC(parent) {}

UserChatEx_VC::~UserChatEx_VC() = default;

QString UserChatEx_VC::enterLineFor(quint64 enterType, const QString& enterName, const QString& friendGroupName,
                                    bool partnerIsFriend) {
    // An empty name suppresses the line for every type, even for those whose text does not contain
    // the name, such as CallLog.
    if (enterName.isEmpty()) return QString();
    switch (enterType) {
    case PNEnterInfo::Friend:
        return partnerIsFriend ? QStringLiteral("来自联系人: %1").arg(friendGroupName) : QStringLiteral("来自: 联系人");
    case PNEnterInfo::Qun: return QStringLiteral("来自群组: %1").arg(enterName);
    case PNEnterInfo::Organization: return QStringLiteral("来自组织: %1").arg(enterName);
    case PNEnterInfo::Activity: return QStringLiteral("来自活动: %1").arg(enterName);
    case PNEnterInfo::CallLog: return QStringLiteral("来自通话记录");
    case PNEnterInfo::ZeltaOrganization: return QStringLiteral("来自ZeltaVoice组织: %1").arg(enterName);
    default:
        // The map types are matched as a range, so they must stay contiguous in the enum, with
        // FriendMap first and MapAttention last.
        if (enterType >= PNEnterInfo::FriendMap && enterType <= PNEnterInfo::MapAttention)
            return QStringLiteral("来自地图: %1").arg(enterName);
        return QString();
    }
}

QString UserChatEx_VC::enterName() const {
    const auto entry = enterInfo();
    if (!entry) return QString();
    QString groupName;
    const auto friendRow = CD_FriendGroupUserManager::getFriendGroupUserByUid(uid());
    if (friendRow) {
        if (auto group = CD_FriendGroupManager::getFriendGroupByGid(friendRow->gid())) groupName = group->group_name();
    }
    // The partner counts as a friend only when the group's name was found as well. A friend row
    // whose group is missing gives the plain contact line instead of one with a blank after the
    // colon.
    return enterLineFor(entry->enterType(), entry->enterName(), groupName, friendRow && !groupName.isEmpty());
}

bool UserChatEx_VC::isZeltaUserFor(qint64 level, const QString& partnerUid, const QString& myUid, bool tagsDisabled,
                                   bool zeltaEnabled) {
    return level != 0 && partnerUid != myUid && !tagsDisabled && zeltaEnabled;
}

// Both settings default to false, so with nothing stored the tags are not disabled but the feature
// is not enabled either, and the result is false.
bool UserChatEx_VC::decideZelta(const QString& partnerUid) const {
    return isZeltaUserFor(ShareMethods::checkZeltaUserLevel(partnerUid), partnerUid, GetData::data().myUid(),
                          PNUserDefaults::boolForKey(QStringLiteral("zelta_voice_disable_tag"), false),
                          PNUserDefaults::boolForKey(QStringLiteral("kEnabledZeltaVoice"), false));
}

void UserChatEx_VC::viewDidLoad() {
    UserChat_VC::viewDidLoad();
    buildPanels();
}

void UserChatEx_VC::buildPanels() {
    // Both viewDidLoad() and onLoadChatDataWithUser() call this; whichever comes first builds the
    // panels and the other returns here.
    if (remarkView_) return;
    QWidget* root = view();
    remarkView_ = chatExPanel(root, viewWidth());
    remarkScroll_ = new platform::ScrollView(remarkView_);
    remarkScroll_->resize(int(viewWidth()), 0);
    remarkScroll_->show();
    tagsView_ = chatExPanel(root, viewWidth());
    // Keeps both panels below the input bar in stacking order, so the bar is drawn over them where
    // they overlap.
    if (UIChatToolbarBase* bar = messageToolbar()) {
        remarkView_->stackUnder(bar);
        tagsView_->stackUnder(bar);
    }
}

void UserChatEx_VC::onLoadChatDataWithUser(const std::shared_ptr<CD_User_Protocol>& user, bool fromNet) {
    buildPanels();
    const auto entry = enterInfo();
    isZeltaUser_ = entry && entry->enterType() == PNEnterInfo::ZeltaVoice && decideZelta(user->uid());
    // fetchPartnerTags() rebuilds the panels itself, at once when no fetcher is installed and
    // otherwise on each report, so only the other branch rebuilds directly.
    if (isZeltaUser_) fetchPartnerTags();
    else rebuildPanels();
    if (isZeltaUser_ && !fromNet) {
        // The stored level may be old: ask again and decide with the fresh record.
        GetData::data().getUserFromServerByUid(user->uid(), platform::guard(this, [this](std::shared_ptr<CD_User> fetched) {
            // A missing record leaves the decision made from the stored one in place.
            if (!fetched) return;
            isZeltaUser_ = this->decideZelta(fetched->uid());
            rebuildPanels();
        }), FailurePolicy::silent());
    }
}

void UserChatEx_VC::viewWillAppear(bool animated) {
    UserChat_VC::viewWillAppear(animated);
    // The flag is false until a user has loaded, so an appearance before that fetches nothing.
    // Later appearances ask again and pick up changed tags.
    if (isZeltaUser_) fetchPartnerTags();
}

void UserChatEx_VC::fetchPartnerTags() {
    if (!isZeltaUser_) return;
    const auto& fetcher = answerTagsFetcher();
    if (!fetcher) {
        rebuildPanels();
        return;
    }
    fetcher(uid(), platform::guard(this, [this] {
        rebuildPanels();
    }));
}

// Runs again on every tag report, so both rebuilds replace their old content rather than add to
// it. fitTable() comes last because it reads the heights the other two set.
void UserChatEx_VC::rebuildPanels() {
    if (!remarkView_) return;
    rebuildRemark();
    rebuildTags();
    fitTable();
}

// Sets the current height only; the caller runs fitTable() afterwards to resize the table. The
// arrow's selected flag must already have its new value, because it decides whether the remark
// text scrolls.
void UserChatEx_VC::setPanelHeight(QWidget* panel, double h) {
    PNView::setHeight(panel, h);
    if (panel == remarkView_.data()) {
        PNView::setHeight(remarkScroll_, h);
        remarkScroll_->setScrollEnabled(!topRemarkBtn_ || topRemarkBtn_->isSelected());
        // The tags panel hangs from the lower edge of the remark panel, so it moves whenever that
        // one changes height.
        if (tagsView_) PNView::setTopSide(tagsView_, PNView::bottomSide(remarkView_));
        placeArrow(topRemarkBtn_, remarkView_);
    } else {
        placeArrow(topTagBtn_, tagsView_);
    }
}

void UserChatEx_VC::rebuildRemark() {
    const QString title = this->title();
    QList<QPair<QString, QString>> pairs;
    for (const auto& org : CD_OrganizationManager::getAllOrganizations()) {
        const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid(), org->org_id());
        // Organisations the partner does not belong to are skipped, and so are those where the
        // name equals the chat title, as it would tell the user nothing new.
        if (member && member->displayName() != title) pairs.append({member->displayName(), org->org_name()});
    }
    const QString line = enterName();
    if (pairs.isEmpty() && line.isEmpty()) {
        remarViewHeight_ = 0;
        return;
    }
    QWidget* content = remarkScroll_->contentView();
    // The arrow survives this because it is a child of remarkView_, not of the scroll content.
    // deleteLater() removes the old labels only once control is back in the event loop.
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
    const double width = viewWidth();
    double h = 6;
    if (!line.isEmpty()) {
        QLabel* label = chatExLabel(content, line, width - 20);
        label->move(10, int(h));
        // QRect::bottom() is the last row inside the rectangle, so the first 1 gives the true edge
        // and the 2 is the gap. A label at y 6 with height 15 has bottom 20, and the next line
        // starts at 23.
        h = label->geometry().bottom() + 1 + 2;
    }
    if (!pairs.isEmpty()) {
        QLabel* head = chatExLabel(content, QStringLiteral("备注名:"), width);
        head->setWordWrap(false);
        head->adjustSize();
        // h is not advanced past this heading, so the first name stands beside it on the same line
        // and the others follow below in the same column.
        head->move(10, int(h));
        const double left = head->geometry().right() + 1 + 1;
        for (const auto& pair : pairs) {
            QLabel* label = chatExLabel(content, QStringLiteral("%1 (%2)").arg(pair.first, pair.second),
                                        width - (left - 1) - 35);
            label->move(int(left), int(h));
            h = label->geometry().bottom() + 1 + 2;
        }
    }
    h += 2;
    remarkScroll_->setContentSize(QSizeF(width, h));
    // The scroll content keeps the full height while the panel is capped. On a screen 800 high the
    // cap is 360, so content of 500 leaves 140 to scroll.
    const double capped = std::min(h, platform::ScreenMetrics::applicationFrame().height() * kRemarkCapShare);
    remarViewHeight_ = capped;
    // The saved state is read only when the arrow is first made. Later rebuilds follow the button,
    // so a report arriving in the meantime does not undo the user's toggle.
    if (!topRemarkBtn_) {
        topRemarkBtn_ = makeArrow(remarkView_, ShareMethods::getChatPanelExpanded(kRemarkKeyPrefix, uid()), platform::guard(this, [this] {
            toggleRemark();
        }));
    }
    setPanelHeight(remarkView_, topRemarkBtn_->isSelected() ? capped : kCollapsedHeight);
}

void UserChatEx_VC::rebuildTags() {
    // Reset before the early returns: with height 0 toggleTags() does nothing, and with the flag
    // false neither the review entry nor the question on leaving appears.
    tagsViewHeight_ = 0;
    isShowTagReview_ = false;
    if (!isZeltaUser_) return;
    // The former caption and chips go; the arrow stays.
    for (QWidget* child : tagsView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != topTagBtn_) child->deleteLater();
    const auto& source = answerTagChips();
    // The chips are made as children of tagsView_, so this has to follow the clean-up loop above,
    // which would otherwise delete them too.
    const QList<QWidget*> chips = source ? source(uid(), tagsView_) : QList<QWidget*>();
    isShowTagReview_ = !chips.isEmpty();
    if (chips.isEmpty()) return;
    const double width = viewWidth();
    QLabel* caption = chatExLabel(tagsView_, QStringLiteral("TA能回答:"), width);
    caption->setWordWrap(false);
    caption->adjustSize();
    caption->move(5, 4);
    caption->show();
    const double startX = caption->geometry().right() + 1 + 10;
    double x = startX, y = 4, bottom = y;
    for (QWidget* chip : chips) {
        const double w = chip->width(), h = chip->height();
        // The second condition keeps a chip that is wider than the row at the start of its line
        // instead of leaving an empty line before it. With width 320 the limit is 288: a chip 50
        // wide at x 250 would end at 300 and wraps.
        if (x + w > width - 32 && x > startX) {
            x = startX;
            y = bottom + 5;
        }
        chip->move(int(x), int(y));
        chip->show();
        x += w + 5;
        // Tracks the lowest edge so far, so the next row clears the tallest chip. A row at y 4
        // with chips 20 and 24 high gives bottom 28, and the next row starts at 33.
        bottom = std::max(bottom, y + h);
    }
    tagsViewHeight_ = bottom + 3;
    if (!topTagBtn_) {
        topTagBtn_ = makeArrow(tagsView_, ShareMethods::getChatPanelExpanded(kTagKeyPrefix, uid()), platform::guard(this, [this] {
            toggleTags();
        }));
    }
    setPanelHeight(tagsView_, topTagBtn_->isSelected() ? tagsViewHeight_ : kCollapsedHeight);
}

platform::Button* UserChatEx_VC::makeArrow(QWidget* panel, bool expanded, std::function<void()> toggle) {
    auto* arrow = new platform::Button(platform::Button::Type::Custom, panel);
    const QColor ink = PNString::color(PNColor::c()->pn_common());
    arrow->setImage(platform::Images::glyph(kChatExArrowDown, ink, 20), platform::ControlStateFlag::Normal);
    arrow->setImage(platform::Images::glyph(kChatExArrowUp, ink, 20), platform::ControlStateFlag::Selected);
    arrow->setSelected(expanded);
    arrow->onTouchUpInside(toggle);
    arrow->show();
    return arrow;
}

void UserChatEx_VC::placeArrow(platform::Button* arrow, QWidget* panel) {
    if (!arrow || !panel) return;
    // On a panel 320 wide and 100 high the arrow goes to x 285, y 72, which leaves 5 free on its
    // right.
    PNView::setFrame(arrow, QRectF(panel->width() - 35, panel->height() - 28, kChatExArrowSize, kChatExArrowSize));
    // A panel that is no taller than collapsed has nothing to open.
    arrow->setVisible(PNView::height(panel) > kCollapsedHeight);
    // Labels and chips made after the arrow are stacked above it, so it is raised again each time
    // it is placed.
    arrow->raise();
}

void UserChatEx_VC::toggleRemark() {
    if (!topRemarkBtn_ || remarViewHeight_ <= kCollapsedHeight) return;
    topRemarkBtn_->setSelected(!topRemarkBtn_->isSelected());
    // Back to the top, so the collapsed strip shows the first line and not wherever the user had
    // scrolled.
    remarkScroll_->setContentOffset(QPointF(0, 0));
    setPanelHeight(remarkView_, topRemarkBtn_->isSelected() ? remarViewHeight_ : kCollapsedHeight);
    fitTable();
}

void UserChatEx_VC::toggleTags() {
    if (!topTagBtn_ || tagsViewHeight_ <= kCollapsedHeight) return;
    topTagBtn_->setSelected(!topTagBtn_->isSelected());
    setPanelHeight(tagsView_, topTagBtn_->isSelected() ? tagsViewHeight_ : kCollapsedHeight);
    fitTable();
}

// Uses the heights the panels have now, not the stored full ones. A view 600 high with a collapsed
// remark panel of 26 and a tags panel of 40 leaves the table 534.
void UserChatEx_VC::fitTable() {
    const double remarkH = remarkView_ ? PNView::height(remarkView_) : 0;
    const double tagsH = tagsView_ ? PNView::height(tagsView_) : 0;
    if (tagsView_) PNView::setTopSide(tagsView_, remarkH);
    modifyMessageViewHeight(float(viewHeight() - remarkH - tagsH));
}

// Built anew on each call, so the show or hide entry matches the conversation's present state;
// exactly one of the two is offered.
AlertActions UserChatEx_VC::menuActions() {
    AlertActions items;
    if (isZeltaUser_ && isShowTagReview_) {
        items.append({kMenuReview, [this] {
                          if (tagReviewOpener()) tagReviewOpener()(uid());
                      }});
    }
    // The profile opens only where a profile screen is installed; until then the entry is not offered.
    if (PNAvatarViewEx::currentHooks().openUserDetail)
        items.append({kMenuProfile, [this] { lookUserDetail(); }});
    if (ShareMethods::getStateForHideConversation(uid()))
        items.append({kMenuShow, [this] { conversationForShow(); }});
    else
        items.append({kMenuHide, [this] { conversationForHide(); }});
    items.append({kMenuDelete, [this] { deleteChatRecords(); }});
    return items;
}

QStringList UserChatEx_VC::menuItems() { return alertActionTexts(menuActions()); }

void UserChatEx_VC::onRightMenuEvent() {
    AlertView_Choose::alertWithTitle(title(), menuActions(), this);
}

// Can run twice for one departure. When the question is shown, it returns without leaving;
// choosing later clears existChat and calls this again, which then reaches the base class.
// Choosing now also clears the flag but stays in the chat and opens the reviews, so the next back
// leaves without asking.
void UserChatEx_VC::backAnimated(bool animated) {
    resetUnread();
    ShareMethods::saveChatPanelExpanded(kRemarkKeyPrefix, uid(), topRemarkBtn_ && topRemarkBtn_->isSelected());
    ShareMethods::saveChatPanelExpanded(kTagKeyPrefix, uid(), topTagBtn_ && topTagBtn_->isSelected());
    if (existChat() && isShowTagReview_) {
        AlertView_Choose* ask = AlertView_Choose::alertWithTitle(
            QString(), QStringLiteral("对方回答是否满意?\n去点个赞吧"),
            {{QStringLiteral("现在就去"),
              [this] {
                  setExistChat(false);
                  if (tagReviewOpener()) tagReviewOpener()(uid());
              }},
             {QStringLiteral("以后再说"),
              [this, animated] {
                  setExistChat(false);
                  backAnimated(animated);
              }}},
            this);
        ask->setItemTextColorWithNormColor(QColor(66, 166, 26),
                                           PNString::color(PNColor::c()->pn_btngray_n()));
        return;
    }
    UserChat_VC::backAnimated(animated);
}
