#pragma once
// The rules of the group and activity chat screens that need no widget: what each kind of
// chat is (conversation category, entry type, hidden bar buttons), who may speak in an
// organisation chat, which menu items a member sees, the activity header's text and the
// partner's remark rows. The screens call these; tests check them directly.
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace GroupChatRules {

// communicateType of the chat kinds this screen family opens.
inline constexpr int kKindUser = 1;
inline constexpr int kKindOrganization = 2;
inline constexpr int kKindQun = 3;
inline constexpr int kKindActivity = 9;

// Input bar buttons (bit codes of the bar).
inline constexpr int kBarCall = 2;
inline constexpr int kBarFile = 256;
inline constexpr int kBarVote = 512;

struct ChatKind {
    bool known = false;       // one of the four kinds above
    int categoryId = 0;       // conversation-row category: 2, 4, 8, 32
    int enterType = 0;        // entry type of the chat's entry info; 0 none
    int hideMask = kBarVote | kBarCall;
    int pageSize = 0;         // rows per history page
};

// The kind's row of the kind table. `chatWithSelf` only matters for one-to-one chats.
ChatKind chatKind(int communicateType, bool chatWithSelf = false);

// The category text of the delete-all request: "o2o", "org", "qun", "activity"; empty for
// a kind without one.
QString deleteCategoryText(int communicateType);

// --- organisation speaking rights ---
struct MemberStanding {
    bool invisible = false;   // org_user_visible
    bool blackMsg = false;    // org_black_msg
    bool noDisturb = false;   // org_no_disturb
    int level = 0;            // org_user_level; 0 when the user has no member row
};

struct SpeakingRights {
    bool enabled = true;
    QString disabledText;     // the reason shown in the bar when not enabled
    QStringList icons;        // state glyphs in the title, in display order
};

inline const QString kInvisibleText = QStringLiteral("您处于组织隐身状态,暂不能发言");
inline const QString kBlackMsgText = QStringLiteral("您处于屏蔽组织消息状态,暂不能发言");
inline const QString kMeetingText = QStringLiteral("本组织处于会议模式,暂不能发言");

// Each true condition, in order, disables the bar with its text, so the last one shows.
// Meeting mode (chat mode 2) silences only ordinary members (level 100).
SpeakingRights speakingRights(const MemberStanding& me, int chatMode);

// What an organisation chat does on "postOrganizationManageChanged" for a route: redraw its
// bubbles (names and states of members changed) and/or judge its title and rights again.
struct ManageChangeEffect {
    bool redraw = false;
    bool retitle = false;
};
ManageChangeEffect manageChangeEffect(const QString& route);

// The widest the organisation title may be beside `iconCount` 22-point state icons.
inline constexpr qreal titleWidthLimit(int iconCount) { return 232.0 - 22.0 * iconCount; }

// --- menus ---
struct MenuContext {
    int communicateType = 0;
    bool isOwner = false;       // qun owner or activity creator
    bool hasWallet = false;     // qun wallet
    bool hidden = false;        // conversation hidden from the conversation list
    bool canRenameOrQuit = false;  // the qun rename and quit operations are available
};

inline const QString kMenuProfile = QStringLiteral("查看资料");
inline const QString kMenuShow = QStringLiteral("会话页面显示");
inline const QString kMenuHide = QStringLiteral("会话页面隐藏");
inline const QString kMenuDeleteAll = QStringLiteral("删除当前聊天记录");
inline const QString kMenuManageQun = QStringLiteral("管理群");
inline const QString kMenuRename = QStringLiteral("重命名");
inline const QString kMenuQuit = QStringLiteral("退出群");
inline const QString kMenuWallet = QStringLiteral("群钱包");
inline const QString kMenuDisband = QStringLiteral("解散活动");

// The menu items in menu order; empty for the organisation kind (it opens its detail
// screen) and for unknown kinds. The screen gives each kind its handler.
enum class MenuItem { Profile, Show, Hide, DeleteAll, ManageQun, Rename, Quit, Wallet, Disband };
QList<MenuItem> menuEntries(const MenuContext& context);
QString menuItemText(MenuItem item);
QStringList menuItems(const MenuContext& context);

// --- activity header ---
inline const QString kActivityExpiredHeader = QStringLiteral("本活动已经失效");
inline const QString kActivityExpiredAlert = QStringLiteral("本活动已经失效!");
inline constexpr qint64 kDaySeconds = 86400;

// Whether an activity created at `createMs` (milliseconds) with a lifetime of
// `lifecycleDays` is still running at `nowMs`, both times cut to the minute: exactly
// `lifecycleDays` days is still valid, one minute more is not. A lifetime that is not
// positive is no lifetime: such an activity is never valid.
bool activityIsValid(qint64 createMs, qint64 lifecycleDays, qint64 nowMs);

// The header text of a valid activity: "***(###)创建于:<creation>,本活动有效期至: <expiry>",
// times as "yyyy-MM-dd HH:mm" in local time, the expiry being the creation time cut to the
// minute plus the lifetime. "***" stands for the creating organisation's name and "###" for
// the creator's display name until they are known (empty: not known). The names are put in
// as they are, so a name holding "***" or "###" is never taken for a placeholder.
QString activityHeaderText(qint64 createMs, qint64 lifecycleDays, const QString& orgName,
                           const QString& creatorName);

// --- the partner's remark rows (one-to-one kind) ---
struct RemarkRows {
    QList<QPair<QString, QString>> entries;  // organisation name, remark
    bool hasArrow = false;
    int rowsExpanded = 0;   // rows shown with the list open
    int rowsCollapsed = 0;  // rows shown with it closed
};
inline constexpr int kRemarkRowHeight = 15;
inline constexpr int kRemarkRowsMax = 15;

// `remarks` are (organisation name, remark) of every stored organisation holding the
// partner; empty remarks and remarks equal to the chat title are left out.
RemarkRows remarkRows(const QList<QPair<QString, QString>>& remarks, const QString& title);

// --- discussion-group chat ---
// The title: "兴趣爱好-同城热聊" for hobby groups (tag kind 1), the tag kind's word followed by
// "-同城热聊" for industry groups (8), "同城热聊" otherwise, with no group or no word.
QString discussionTitle(bool hasGroup, int tagType, const QString& tagWord);

inline constexpr qreal kChipHeight = 18;
struct ChipLayout {
    QList<QRectF> chips;
    qreal barHeight = 0;  // 0 when there is no chip
};
// Chips of the given widths from x = labelRight + 10, y = 5, 5 apart; a chip that would reach
// beyond viewWidth - 5 starts a new line at the same x. The bar ends 5 below the last chip.
ChipLayout layoutChips(qreal labelRight, const QList<qreal>& widths, qreal viewWidth);

}  // namespace GroupChatRules
