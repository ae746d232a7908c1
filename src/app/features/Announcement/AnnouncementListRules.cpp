#include "features/Announcement/AnnouncementListRules.h"

#include <algorithm>

#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "stores/RecordManagerSupport.h"
#include "stores/StorageSession.h"
#include "foundation/NotificationCenter.h"

namespace AnnouncementListRules {

void mergeAnnModels(QList<AnnouncementPtr>& items, const QList<AnnouncementModel>& add) {
    for (const AnnouncementModel& m : add) {
        const bool listed = std::any_of(items.cbegin(), items.cend(), [&m](const AnnouncementPtr& p) {
            return p->org_notice_board_id == m.org_notice_board_id;
        });
        if (!listed) items.append(std::make_shared<AnnouncementModel>(m));
    }
    std::stable_sort(items.begin(), items.end(), [](const AnnouncementPtr& a, const AnnouncementPtr& b) {
        if (a->org_notice_board_create_time != b->org_notice_board_create_time)
            return a->org_notice_board_create_time < b->org_notice_board_create_time;
        return a->org_notice_board_id < b->org_notice_board_id;
    });
}

bool isLastPage(qsizetype count) { return count < AnnouncementChatManager::kPageSize; }

QList<FilterChoice> filterChoices() {
    return {{QStringLiteral("本组织公告"), AnnouncementChatManager::kOwnOrganization},
            {QStringLiteral("上级组织公告"), AnnouncementChatManager::kFromSuperior},
            {QStringLiteral("已下发"), AnnouncementChatManager::kIssuedDown},
            {QStringLiteral("全部"), AnnouncementChatManager::kAll}};
}

QStringList filterMenuItems() {
    QStringList texts;
    for (const FilterChoice& c : filterChoices()) texts << c.text;
    return texts;
}

int memberLevel(const QString& orgId) {
    const auto me = CD_OrganizationUserManager::getOrganizationUserByUid(StorageSession::myUid(), orgId);
    return me ? int(me->org_user_level()) : 0;
}

QString menuItemText(MenuItem item) {
    switch (item) {
        case MenuItem::Publish:
            return kPublishItem;
        case MenuItem::MarkAllRead:
            return kMarkAllReadItem;
        case MenuItem::Filter:
            return kFilterItem;
        case MenuItem::Copy:
            return kCopyItem;
        case MenuItem::Share:
            return kShareItem;
        case MenuItem::Relay:
            return kRelayItem;
        case MenuItem::Delete:
            return kDeleteItem;
    }
    return {};
}

namespace {

QStringList textsOf(const QList<MenuItem>& items) {
    QStringList texts;
    for (MenuItem item : items) texts << menuItemText(item);
    return texts;
}

}  // namespace

QList<MenuItem> menuEntries(int level) {
    QList<MenuItem> items;
    if (level > kOrdinaryLevel) items << MenuItem::Publish;
    items << MenuItem::MarkAllRead << MenuItem::Filter;
    return items;
}

QStringList menuItems(int level) { return textsOf(menuEntries(level)); }

QList<MenuItem> longPressEntries(int contentType, const QString& textContent, int level,
                                 bool ownOrganization) {
    QList<MenuItem> items;
    const auto is = [contentType](std::initializer_list<int> kinds) {
        return std::find(kinds.begin(), kinds.end(), contentType) != kinds.end();
    };
    using K = AnnouncementModel::Kind;
    if (is({K::kText, K::kSms}) && !textContent.isEmpty()) items << MenuItem::Copy;
    if (is({K::kText, K::kPicture, K::kSms})) items << MenuItem::Share;
    if (is({K::kText, K::kPicture, K::kVoice, K::kSms, K::kFile})) items << MenuItem::Relay;
    if (level >= kManagerLevel && ownOrganization) items << MenuItem::Delete;
    return items;
}

QStringList longPressItems(int contentType, const QString& textContent, int level,
                           bool ownOrganization) {
    return textsOf(longPressEntries(contentType, textContent, level, ownOrganization));
}

int unreadCount(const QString& orgId) {
    const auto row = MessageManage_New::getModelByOptId(orgId, AnnouncementManager::kAnnouncementCategory);
    return row ? row->unreadCount : 0;
}

bool cleanupUnreadCount(const QString& orgId) {
    // Only the announcement row's own count: the chat's unread messages are not announcements.
    if (unreadCount(orgId) <= 0) return false;
    if (!MessageManage_New::updateUnreadCount(0, orgId, AnnouncementManager::kAnnouncementCategory))
        return false;
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("kNotificationConversationReload"),
        conversationReloadNaming(orgId, AnnouncementManager::kAnnouncementCategory));
    return true;
}

QSizeF fitPictureSize(const QSizeF& image, double limit, double k) {
    if (image.width() <= 0 || image.height() <= 0 || limit <= 0) return {};
    const double s = std::max(image.width() / limit, k * image.height() / limit);
    return {image.width() / s, image.height() / s};
}

bool voteResultVisible(const CD_Vote* vote) {
    if (!vote) return false;
    switch (vote->vote_result_visible_type()) {
    case RecordManagerSupport::kResultVisibleEveryone: return true;
    case RecordManagerSupport::kResultVisibleAfterTakingPart: return vote->myVoteCount() >= vote->max_vote_count();
    default: return false;
    }
}

bool signUpResultVisible(const CD_SignUp* signUp) { return signUp && signUp->resultVisible(); }

bool scoreResultVisible(const CD_Score* score) {
    if (!score) return false;
    switch (score->score_result_visible_type()) {
    case RecordManagerSupport::kResultVisibleEveryone: return true;
    case RecordManagerSupport::kResultVisibleAfterTakingPart: return score->totalscoreusercount() > 0;
    default: return false;
    }
}

std::optional<PollFigure> storedPollFigure(const AnnouncementModel& m) {
    if (m.type == AnnouncementModel::kVote && !m.voteIds.isEmpty()) {
        const auto vote = CD_VoteManager::getVoteByVoteId(m.voteIds.first());
        if (voteResultVisible(vote.get())) return PollFigure{QChar(0xE80B), vote->voteUserCount()};
    } else if (m.type == AnnouncementModel::kSignUp) {
        const auto signUp = CD_SignUpManager::getSignUpBySignUpId(m.signup_id);
        if (signUpResultVisible(signUp.get())) return PollFigure{QChar(0xE886), signUp->signupusercount()};
    } else if (m.type == AnnouncementModel::kScore) {
        const auto score = CD_ScoreManager::getScoreByScoreId(m.score_id);
        if (scoreResultVisible(score.get())) return PollFigure{QChar(0xE803), score->totalscoreusercountnorepeat()};
    }
    return std::nullopt;
}

QStringList headerMarks(const AnnouncementModel& m) {
    QStringList marks;
    if (m.type == AnnouncementModel::kSms) marks << QStringLiteral("sms-massage.png");
    if (m.is_contain_this_org == 1 && m.announcementType == 0) marks << QStringLiteral("selfOrganization.png");
    if (m.announcementType != 0) marks << QStringLiteral("OtherOrganization.png");
    if (m.is_directly_status) marks << QStringLiteral("directly.png");
    return marks;
}

StateMark stateMark(const AnnouncementModel& m) {
    if (m.status == AnnouncementModel::kFailed) return StateMark::Failed;
    if (m.is_overdue) return StateMark::Overdue;
    if (m.isRead) return StateMark::Read;
    return StateMark::None;
}

bool isKnownKind(int type) { return type >= AnnouncementModel::kText && type <= AnnouncementModel::kScore; }

void normaliseKind(AnnouncementModel& m) {
    if (isKnownKind(m.type)) return;
    m.type = AnnouncementModel::kText;
    m.org_notice_board_content = AnnouncementManager::kUnsupportedKindText;
    m.org_notice_board_title.clear();
}

}  // namespace AnnouncementListRules
