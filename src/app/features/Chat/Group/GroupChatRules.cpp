#include "GroupChatRules.h"
#include "foundation/TagKind.h"

#include <QtCore/QDateTime>

namespace GroupChatRules {

namespace {
constexpr qint64 kGroupRulesMinuteMs = 60 * 1000;
const QString kGroupRulesTimePattern = QStringLiteral("yyyy-MM-dd HH:mm");

qint64 groupRulesMinuteOf(qint64 ms) {
    // Floor division, so that a time before 1970 still falls in its own minute.
    return ms >= 0 ? ms / kGroupRulesMinuteMs : -((-ms + kGroupRulesMinuteMs - 1) / kGroupRulesMinuteMs);
}
}  // namespace

ChatKind chatKind(int communicateType, bool chatWithSelf) {
    ChatKind k;
    switch (communicateType) {
    case kKindUser:
        k = {true, 2, 0, chatWithSelf ? (kBarVote | kBarCall) : kBarVote, 10};
        break;
    case kKindOrganization:
        k = {true, 4, 3, kBarVote | kBarCall, 20};
        break;
    case kKindQun:
        k = {true, 8, 2, kBarVote | kBarCall, 20};
        break;
    case kKindActivity:
        k = {true, 32, 4, kBarVote | kBarCall | kBarFile, 10};
        break;
    default:
        break;
    }
    return k;
}

QString deleteCategoryText(int communicateType) {
    switch (communicateType) {
    case 1:
    case 4:
        return QStringLiteral("o2o");
    case kKindOrganization:
        return QStringLiteral("org");
    case kKindQun:
        return QStringLiteral("qun");
    case kKindActivity:
        return QStringLiteral("activity");
    default:
        return {};
    }
}

ManageChangeEffect manageChangeEffect(const QString& route) {
    static const QStringList redraws{"api.orgHandler.set_invisible_in_org", "notify_org_user_visible_changed",
                                     "notify_org_no_disturb_changed", "api.orgHandler.change_org_user_remark",
                                     "notify_org_user_remark_changed"};
    static const QStringList retitles{"api.orgHandler.set_invisible_in_org", "api.orgHandler.set_black_msg_in_org",
                                      "api.orgHandler.set_no_disturb_in_org", "api.orgHandler.set_org_chat_mode",
                                      "notify_org_chat_mode_changed"};
    return {redraws.contains(route), retitles.contains(route)};
}

SpeakingRights speakingRights(const MemberStanding& me, int chatMode) {
    SpeakingRights r;
    const bool meeting = chatMode == 2;
    const auto disable = [&r](const QString& text) {
        r.enabled = false;
        r.disabledText = text;
    };
    if (me.invisible) disable(kInvisibleText);
    if (me.blackMsg) disable(kBlackMsgText);
    if (meeting && me.level == 100) disable(kMeetingText);
    if (me.invisible) r.icons << QString(QChar(char16_t(0xE84C)));
    if (me.blackMsg) r.icons << QString(QChar(char16_t(0xE87B)));
    if (me.noDisturb) r.icons << QString(QChar(char16_t(0xE859)));
    if (meeting) r.icons << QString(QChar(char16_t(0xE84D)));
    return r;
}

QList<MenuItem> menuEntries(const MenuContext& c) {
    using I = MenuItem;
    QList<I> items;
    const I showOrHide = c.hidden ? I::Show : I::Hide;
    switch (c.communicateType) {
    case kKindUser:
        items << I::Profile << showOrHide << I::DeleteAll;
        break;
    case kKindQun:
        if (c.isOwner) {
            items << I::ManageQun;
            if (c.canRenameOrQuit) items << I::Rename;
        } else if (c.canRenameOrQuit) {
            items << I::Quit;
        }
        if (c.hasWallet) items << I::Wallet;
        items << showOrHide << I::DeleteAll;
        break;
    case kKindActivity:
        if (c.isOwner) items << I::Disband;
        items << I::DeleteAll;
        break;
    default:
        break;
    }
    return items;
}

QString menuItemText(MenuItem item) {
    switch (item) {
        case MenuItem::Profile:
            return kMenuProfile;
        case MenuItem::Show:
            return kMenuShow;
        case MenuItem::Hide:
            return kMenuHide;
        case MenuItem::DeleteAll:
            return kMenuDeleteAll;
        case MenuItem::ManageQun:
            return kMenuManageQun;
        case MenuItem::Rename:
            return kMenuRename;
        case MenuItem::Quit:
            return kMenuQuit;
        case MenuItem::Wallet:
            return kMenuWallet;
        case MenuItem::Disband:
            return kMenuDisband;
    }
    return {};
}

QStringList menuItems(const MenuContext& c) {
    QStringList texts;
    for (MenuItem item : menuEntries(c)) texts << menuItemText(item);
    return texts;
}

bool activityIsValid(qint64 createMs, qint64 lifecycleDays, qint64 nowMs) {
    if (lifecycleDays <= 0) return false;
    const qint64 elapsedSeconds = (groupRulesMinuteOf(nowMs) - groupRulesMinuteOf(createMs)) * 60;
    return elapsedSeconds <= lifecycleDays * kDaySeconds;
}

QString activityHeaderText(qint64 createMs, qint64 lifecycleDays, const QString& orgName,
                           const QString& creatorName) {
    const qint64 createMinuteMs = groupRulesMinuteOf(createMs) * kGroupRulesMinuteMs;
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(createMinuteMs);
    const QDateTime expires = created.addSecs(lifecycleDays * kDaySeconds);
    return (orgName.isEmpty() ? QStringLiteral("***") : orgName) + QLatin1Char('(') +
           (creatorName.isEmpty() ? QStringLiteral("###") : creatorName) +
           QStringLiteral(")创建于:") + created.toString(kGroupRulesTimePattern) +
           QStringLiteral(",本活动有效期至: ") + expires.toString(kGroupRulesTimePattern);
}

RemarkRows remarkRows(const QList<QPair<QString, QString>>& remarks, const QString& title) {
    RemarkRows r;
    for (const auto& entry : remarks) {
        if (entry.second.isEmpty() || entry.second == title) continue;
        r.entries.append(entry);
    }
    const int count = int(r.entries.size());
    r.hasArrow = count > 2;
    r.rowsExpanded = qMin(count, kRemarkRowsMax);
    r.rowsCollapsed = r.hasArrow ? 2 : count;
    return r;
}

QString discussionTitle(bool hasGroup, int tagType, const QString& tagWord) {
    const QString hotChat = QStringLiteral("同城热聊");
    if (!hasGroup) return hotChat;
    if (tagType == tagTypeValue(TagType::Hobby)) return QStringLiteral("兴趣爱好-") + hotChat;
    if (tagType == tagTypeValue(TagType::Industry) && !tagWord.isEmpty()) return tagWord + QLatin1Char('-') + hotChat;
    return hotChat;
}

ChipLayout layoutChips(qreal labelRight, const QList<qreal>& widths, qreal viewWidth) {
    ChipLayout out;
    const qreal startX = labelRight + 10;
    qreal x = startX;
    qreal y = 5;
    for (const qreal w : widths) {
        if (x > startX && x + w > viewWidth - 5) {
            x = startX;
            y += kChipHeight + 5;
        }
        out.chips.append(QRectF(x, y, w, kChipHeight));
        x += w + 5;
    }
    if (!out.chips.isEmpty()) out.barHeight = out.chips.last().bottom() + 5;
    return out;
}

}  // namespace GroupChatRules
