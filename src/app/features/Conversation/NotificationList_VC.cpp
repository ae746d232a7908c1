#include "NotificationList_VC.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtWidgets/QLabel>

#include "basescreens/BaseWebView_VC.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/Guard.h"
#include "uikit/AgeingTime.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNViewExtensions.h"
#include "basescreens/ShareMethods.h"
#include "features/Conversation/ConversationImages.h"
#include "features/Conversation/ConversationSeams.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_QunUserManager.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_NoticeVerify.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "foundation/PNIconCodes.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "foundation/WebAddress.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kNoticeListRefresh = QStringLiteral("NoticeListViewRefresh");
const QString kNoticeConvRemove = QStringLiteral("kNotificationConversationRemove");
const QString kNoticeVerifyTitle = QStringLiteral("验证");
const QString kNoticeApplyTitle = QStringLiteral("验证申请");
const QString kNoticeAccept = QStringLiteral("接受");
const QString kNoticeRefuse = QStringLiteral("拒绝");
const QString kEmptyFailedText = QStringLiteral("清空失败，请重试！");
constexpr double kNoticeAvatarSide = 40;
constexpr double kNoticeAvatarLeft = 15;
constexpr double kNoticeTextGap = 5;
constexpr double kNoticeRightGap = 10;
constexpr QSizeF kNoticeVerifySize(64, 46);
constexpr double kNoticeVerifyGlyphSize = 26;

enum NoticeKind : int {
    kNoticeFriendRequest = 3,
    kNoticeQunInvitation = 12,
    kNoticeSubordinateApply = 45,
    kNoticeMapAttention = 60,
    kNoticeSignUpReconfirm = 121,
};

bool noticeIsLink(int type) { return type == 110 || type == 118; }

bool noticeIsOrganization(int type) {
    switch (type) {
    case 32: case 33: case 45: case 46: case 47: case 48: case 103: return true;
    default: return false;
    }
}

QLabel* noticePlainLabel(QWidget* parent, const QFont& font, const QString& colourHex) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(colourHex));
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void noticeFitLabel(QLabel* label) {
    const QFontMetrics fm = label->fontMetrics();
    label->resize(fm.horizontalAdvance(label->text()) + 1, fm.height());
}

}  // namespace

// --- NotificationList_Cell ---

NotificationList_Cell::NotificationList_Cell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    ConversationImages::registerDrawnImages();
    const auto theme = PNColor::c();
    QWidget* content = contentView();
    avatarView_ = new PNAvatarView(QRectF(kNoticeAvatarLeft, 0, kNoticeAvatarSide, kNoticeAvatarSide), content);
    nameLbl_ = noticePlainLabel(content, PNFont::font().pn_middle(), theme->pn_cell_title());
    timeLbl_ = noticePlainLabel(content, PNFont::font().pn_smallest(), theme->pn_cell_title());
    timeLbl_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    descLbl_ = noticePlainLabel(content, PNFont::font().pn_small(), theme->pn_cell_desc());

    verifyBtn_ = new platform::Button(content);
    PNView::setSize(verifyBtn_, kNoticeVerifySize);
    verifyBtn_->setImage(QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(PNIconCodes::E80C, theme->pn_common(), kNoticeVerifyGlyphSize)));
    verifyBtn_->setTitle(kNoticeVerifyTitle);
    verifyBtn_->setTitleColor(PNString::color(theme->pn_cell_title()));
    verifyBtn_->setTitleFont(PNFont::font().pn_smallest());
    // The glyph above the word. The button here moves image and title by their insets, where
    // the phone's centred layout moves them by half: the phone's (-16, 16) and (26, -20) look.
    verifyBtn_->setImageEdgeInsets(QMargins(8, -8, 0, 0));
    verifyBtn_->setTitleEdgeInsets(QMargins(-10, 13, 0, 0));
    PNView::attachLine(verifyBtn_, QRectF(0, 0, 0.5, kNoticeVerifySize.height()),
                       PNString::color(theme->pn_cell_line()));
    verifyBtn_->hide();
    verifyBtn_->onTouchUpInside([this] {
        if (notice_ && onVerify) onVerify(notice_);
    });
    AgeingTime::follow(this, [this] {
        const QString before = timeLbl_->text();
        showTime();
        if (timeLbl_->text() != before) layoutCell();
    });
}

void NotificationList_Cell::showTime() {
    timeLbl_->setText(notice_ ? ShareMethods::intervalSinceNow(notice_->time() / 1000) : QString());
}

std::optional<QString> NotificationList_Cell::getFirstOrgNameFromContent(const QString& content) {
    const qsizetype open = content.indexOf(u'[');
    if (open < 0) return std::nullopt;
    const qsizetype close = content.indexOf(u']', open + 1);
    if (close < 0) return std::nullopt;
    return content.mid(open + 1, close - open - 1);
}

void NotificationList_Cell::setNotice(const std::shared_ptr<CD_Notice>& notice) {
    notice_ = notice;
    if (!notice_) return;
    const int type = int(notice_->msg_type());
    avatarView_->setAvatarImage(QImage());
    if (!notice_->icon_url().isEmpty()) {
        avatarView_->setAvatarPath(notice_->icon_url());
    } else if (noticeIsOrganization(type)) {
        const auto name = getFirstOrgNameFromContent(notice_->content());
        if (name) {
            avatarView_->setAvatarPath(QString());
            avatarView_->setAvatarImage(CD_Organization::org_avatar_image_with_name(*name));
        } else {
            avatarView_->setAvatarPath(ConversationImages::kNoticePicture);
        }
    } else {
        avatarView_->setAvatarPath(ConversationImages::kNoticePicture);
    }
    nameLbl_->setText(notice_->title());
    descLbl_->setText(notice_->describe());
    showTime();
    verifyBtn_->setVisible(notice_->is_need_verify());
    layoutCell();
}

void NotificationList_Cell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    layoutCell();
}

void NotificationList_Cell::layoutCell() {
    QWidget* content = contentView();
    const double w = PNView::width(content), h = PNView::height(content);
    noticeFitLabel(nameLbl_);
    noticeFitLabel(descLbl_);
    noticeFitLabel(timeLbl_);
    PNView::setPosition_1_m(verifyBtn_, QPointF(w, h / 2));
    PNView::setPosition_0_m(avatarView_, QPointF(kNoticeAvatarLeft, h / 2));
    const double textLeft = PNView::rightSide(avatarView_) + kNoticeTextGap;
    const double avatarTop = PNView::topSide(avatarView_), avatarBottom = PNView::bottomSide(avatarView_);
    const bool verify = !verifyBtn_->isHidden();
    timeLbl_->setVisible(!verify);
    PNView::setPosition_1_0(timeLbl_, QPointF(w - kNoticeRightGap, avatarTop));
    PNView::setPosition_0_0(nameLbl_, QPointF(textLeft, avatarTop));
    PNView::setPosition_0_1(descLbl_, QPointF(textLeft, avatarBottom));
    const double nameEnd = verify ? PNView::leftSide(verifyBtn_) - kNoticeRightGap
                                  : PNView::leftSide(timeLbl_) - kNoticeRightGap;
    const double descEnd = verify ? PNView::leftSide(verifyBtn_) - kNoticeRightGap : w - kNoticeRightGap;
    PNView::setWidth(nameLbl_, std::max(0.0, std::min(PNView::width(nameLbl_), nameEnd - textLeft)));
    PNView::setWidth(descLbl_, std::max(0.0, std::min(PNView::width(descLbl_), descEnd - textLeft)));
}

// --- NotificationList_VC ---

NotificationList_VC::NotificationList_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

void NotificationList_VC::installEntryPoint() {
    ChatHandlerHooks::update([](ChatHandlerHooks& h) {
        h.gotoNoticeListVC = [] { BaseViewController::pushViewController(new NotificationList_VC, true); };
    });
}

NotificationList_VC::~NotificationList_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void NotificationList_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachRightDeleteButtonWithTarget(platform::guard(this, [this] {
        handleEmptyAllNotices();
    }));
    setTitle(QStringLiteral("通知"));
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    tableView()->setRowHeight(kRowHeight);
    if (!CD_NoticeManager::setAllNoticeRead()) qCWarning(lcDatabase) << "the notices shown were not marked read";
    reloadNotices();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kNoticeListRefresh, [this](const platform::Notification&) { reloadNotices(); });
}

void NotificationList_VC::viewWillDisappear(bool animated) {
    BaseTable_ViewController::viewWillDisappear(animated);
    // Whatever way the screen is left, the notices count as seen.
    // A failed reset is logged by the store; the notices themselves are still marked read.
    if (auto row = MessageManage_New::getNoticeListModel())
        static_cast<void>(MessageManage_New::updateUnreadCountByMid(0, row->mid));
    if (!CD_NoticeManager::setAllNoticeRead()) qCWarning(lcDatabase) << "the notices seen were not marked read";
}

void NotificationList_VC::reloadNotices() {
    notices_.clear();
    for (const auto& n : CD_NoticeManager::getAllNotice())
        if (n) notices_.append(n);
    reloadData();
}

int NotificationList_VC::numberOfRows(platform::TableView*, int) { return int(notices_.size()); }

qreal NotificationList_VC::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* NotificationList_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<NotificationList_Cell*>(tv->dequeueReusableCell(QStringLiteral("cell")));
    if (!cell) {
        cell = new NotificationList_Cell;
        cell->onVerify = platform::guard(this, [this](const std::shared_ptr<CD_Notice>& notice) {
            handleVerify(notice);
        });
    }
    if (ip.row >= 0 && ip.row < notices_.size()) cell->setNotice(notices_[ip.row]);
    return cell;
}

void NotificationList_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    if (ip.row >= 0 && ip.row < notices_.size()) handleSelect(notices_[ip.row]);
}

void NotificationList_VC::handleSelect(const std::shared_ptr<CD_Notice>& notice) {
    if (!notice) return;
    if (!noticeIsLink(int(notice->msg_type()))) {
        AlertView_Alert::alertWithTitle(notice->title(), notice->describe());
        return;
    }
    const QString address = notice->url_content().trimmed();
    const QString title = notice->url_title();
    const auto openLink = [address, title] {
        // Only web pages open from a notice.
        const QUrl url(address);
        if (!platform::isWebAddress(url)) return;
        auto* web = new BaseWebView_VC;
        web->setRequestUrl(address);
        BaseViewController::pushViewController(web, title);
    };
    AlertView_Alert::alertWithTitle(notice->title(), notice->describe(),
                                    AlertActions{{kLinkButton, openLink}}, nullptr);
}

void NotificationList_VC::handleEmptyAllNotices() {
    auto* alert = AlertView_Alert::alertYesAndNoWithTitle(kHandledTitle, QStringLiteral("您确定要清空通知列表吗？"));
    if (!alert) return;
    alert->setConfirmHandler([this] { emptyAllNotices(); }, this);
}

void NotificationList_VC::emptyAllNotices() {
    // Notices still stored stay listed, and so does their conversation row.
    if (!CD_NoticeManager::deleteAllNotice()) {
        reloadNotices();
        AlertView_Alert::alertWithTitle(kHandledTitle, kEmptyFailedText);
        return;
    }
    if (auto row = MessageManage_New::getNoticeListModel()) {
        row->deleted = 1;
        // Without a row, or when hiding it failed, there is nothing for the list to drop.
        if (MessageManage_New::updateModel(*row))
            PNNotificationCenter::postNotificationInMainName(kNoticeConvRemove, QVariant::fromValue(*row));
    }
    notices_.clear();
    if (auto* nav = BaseViewController::rootNavController()) nav->popViewController(true);
}

void NotificationList_VC::markStale(const std::shared_ptr<CD_Notice>& notice) {
    if (!notice->msg_id().isEmpty() && !CD_NoticeManager::deleteModelByMsgId(notice->msg_id()))
        qCWarning(lcDatabase) << "a notice handled elsewhere was not removed";
    AlertView_Alert::alertWithTitle(kHandledTitle, kHandledText);
    PNNotificationCenter::postNotificationInMainName(kNoticeListRefresh);
}

bool NotificationList_VC::offerAnswers(const std::shared_ptr<CD_Notice>& notice, std::function<void()> agree,
                                       std::function<void()> refuse) {
    if (!agree || !refuse) return false;
    auto* alert = AlertView_NoticeVerify::alertWithNotice(notice.get());
    if (!alert) return true;
    alert->setActions({{alert->agree(), std::move(agree)}, {alert->refuse(), std::move(refuse)}});
    return true;
}

void NotificationList_VC::handleVerify(const std::shared_ptr<CD_Notice>& notice) {
    if (!notice) return;
    const ConversationSeams answers = ConversationSeams::installed();
    const QString myUid = GetData::data().myUid();
    const QString requester = notice->my_uid(), msgId = notice->msg_id(), group = notice->belong_id();
    bool offered = false;
    switch (int(notice->msg_type())) {
    case kNoticeFriendRequest:
        if (CD_FriendGroupUserManager::getFriendGroupUserByUid(requester)) return markStale(notice);
        offered = offerAnswers(
            notice,
            answers.agreeAddFriend ? std::function<void()>([answers, requester, msgId] { answers.agreeAddFriend(requester, msgId); }) : nullptr,
            answers.refuseAddFriend ? std::function<void()>([answers, requester, msgId] { answers.refuseAddFriend(requester, msgId); }) : nullptr);
        break;
    case kNoticeQunInvitation:
        if (CD_QunUserManager::getQunUserByUid(myUid, group)) return markStale(notice);
        offered = offerAnswers(
            notice,
            answers.agreeInviteAddToQun ? std::function<void()>([answers, group, msgId] { answers.agreeInviteAddToQun(group, msgId); }) : nullptr,
            answers.refuseInviteAddToQun ? std::function<void()>([answers, group, msgId] { answers.refuseInviteAddToQun(group, msgId); }) : nullptr);
        break;
    case kNoticeSubordinateApply: {
        if (!answers.agreeApplySubordinate || !answers.refuseApplySubordinate) break;
        AlertView_Alert::alertWithTitle(kNoticeApplyTitle, notice->describe(),
                                        {{kNoticeAccept,
                                          [answers, notice, myUid] {
                                              answers.agreeApplySubordinate(
                                                  myUid, notice->my_uid(), notice->belong_id(),
                                                  notice->opt_id(), notice->time());
                                          }},
                                         {kNoticeRefuse,
                                          platform::guard(this, [this, notice] { refuseSubordinate(notice); })}},
                                        nullptr);
        offered = true;
        break;
    }
    case kNoticeMapAttention:
        offered = offerAnswers(
            notice,
            answers.agreeMapAttention ? std::function<void()>([answers, requester, msgId] {
                answers.agreeMapAttention(requester, msgId);
                ShareMethods::displayMapAttentionPrompts(0);
            }) : nullptr,
            answers.refuseMapAttention ? std::function<void()>([answers, requester, msgId] { answers.refuseMapAttention(requester, msgId); }) : nullptr);
        break;
    case kNoticeSignUpReconfirm:
        if (answers.signUpReconfirm)
            offered = offerAnswers(notice, [answers, msgId] { answers.signUpReconfirm(msgId, true); },
                                   [answers, msgId] { answers.signUpReconfirm(msgId, false); });
        break;
    default: break;
    }
    if (!offered) AlertView_Alert::alertWithTitle(notice->title(), notice->describe());
}

void NotificationList_VC::refuseSubordinate(const std::shared_ptr<CD_Notice>& notice) {
    auto* input = AlertView_Input::alertYNWithTitle(QStringLiteral("拒绝理由"), QStringLiteral("请输入拒绝理由(选填)"),
                                                    kRefuseReasonLength);
    if (!input) return;
    const QString myUid = GetData::data().myUid();
    input->setConfirmHandler([notice, myUid, input] {
        // The entry may have been answered elsewhere while the reason was typed.
        if (int(notice->msg_type()) != kNoticeSubordinateApply) return;
        const auto answers = ConversationSeams::installed();
        if (!answers.refuseApplySubordinate) return;
        answers.refuseApplySubordinate(myUid, notice->my_uid(), notice->belong_id(),
                                       notice->opt_id(), notice->time(), input->firstText());
    });
}
