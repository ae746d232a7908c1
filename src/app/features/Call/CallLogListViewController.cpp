/*
 * Shows the stored calls as a paged table and lets the user call back, open a chat, delete one
 * call or clear them all. logs_ is the single source for the rows: reload() replaces it,
 * loadNextPage() appends to it and commitDelete() removes from it, and the table has to be told
 * after each change. cellForRow() turns a record into a row through the static text and look
 * functions, which keep no state, and binds the buttons to that record. A deletion goes to CallLog
 * first and reaches the list only when it succeeded.
 */
#include "features/Call/CallLogListViewController.h"

#include <QtCore/QLoggingCategory>

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "stores/ConversationCategory.h"
#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Call/PhoneIntroductions_VC.h"
#include "features/Chat/ChatHandler.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_Protocol.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "foundation/PNIconCodes.h"
#include "stores/CallLog.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "foundation/Clock.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/TableViewCell.h"

// Only declared here; the category must be defined once in another source file, or linking fails.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// The cell's constructor and dequeueReusableCell() share this id, and the static_cast in
// cellForRow() relies on CallLogCell alone carrying it.
const QString kCallLogCellId = QStringLiteral("call_log_cell");
const QString& kCallLogOutGlyph = PNIconCodes::E83E;
const QString& kCallLogInGlyph = PNIconCodes::E881;
const QString& kCallLogCallGlyph = PNIconCodes::E863;
const QString& kCallLogMessageGlyph = PNIconCodes::E862;
constexpr int kCallLogAvatarSide = 38;
constexpr int kCallLogButtonWidth = 35, kCallLogButtonHeight = 40;
constexpr int kCallLogCategory = categoryValue(ConversationCategory::User);

// Maps the names in typeLook()'s table to the current theme's colours. Any other name, the empty
// one included, falls through to the pn_call_log_in_failure colour, so a new name in the table
// needs a branch here.
QColor callLogColour(const QString& name) {
    const auto theme = PNColor::c();
    if (name == QLatin1String("pn_call_log_out_success")) return PNString::color(theme->pn_call_log_out_success());
    if (name == QLatin1String("pn_call_log_in_success")) return PNString::color(theme->pn_call_log_in_success());
    if (name == QLatin1String("pn_call_log_out_failure")) return PNString::color(theme->pn_call_log_out_failure());
    return PNString::color(theme->pn_call_log_in_failure());
}

// The record keeps its entry info as JSON text. Each use parses it anew, so the avatar, a call and
// a chat get separate PNEnterInfo objects.
PNEnterInfo callLogEnterOf(const CallLogObject& log) {
    return PNEnterInfo(platform::Json::parse(log.enterInfo.toUtf8()).toMap());
}

// One row: avatar, title, glyph and description, message and call buttons.
class CallLogCell : public platform::TableViewCell {
public:
    // The children belong to contentView() through Qt's parent link, so the raw pointers below own
    // nothing. Positions and whatever differs from row to row are set later, by cellForRow().
    CallLogCell() : platform::TableViewCell(Style::Default, kCallLogCellId) {
        setSelectionStyle(SelectionStyle::None);
        QWidget* c = contentView();
        avatar = new PNAvatarViewEx(QRectF(15, 8, kCallLogAvatarSide, kCallLogAvatarSide), c);
        title = new QLabel(c);
        // QLabel's default AutoText would render a name that looks like HTML as rich text.
        title->setTextFormat(Qt::PlainText);
        title->setFont(PNFont::font().pn_middle());
        glyph = new QLabel(c);
        desc = new QLabel(c);
        desc->setTextFormat(Qt::PlainText);
        QFont small = desc->font();
        small.setPointSizeF(13);
        desc->setFont(small);
        callButton = new platform::Button(c);
        callButton->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(kCallLogCallGlyph, PNColor::c()->pn_common(), 30)));
        messageButton = new platform::Button(c);
        messageButton->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(kCallLogMessageGlyph, PNColor::c()->pn_common(), 30)));
        line = new QWidget(c);
        // A plain QWidget does not fill itself with its palette's Window colour unless this is
        // set.
        line->setAutoFillBackground(true);
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_line()));
        line->setPalette(lp);
    }
    // Places the buttons from the right edge inwards, so that the text takes the width left over.
    // For a width of 375 the call button starts at 375 - 10 - 35 = 330, the message button at 295,
    // and the title runs from 15 + 38 + 10 = 63 for 232 pixels. The 26.5 is half the row height of
    // 53, which centres the buttons.
    void layoutFor(int width) {
        callButton->setGeometry(width - 10 - kCallLogButtonWidth, int(26.5 - kCallLogButtonHeight / 2.0), kCallLogButtonWidth, kCallLogButtonHeight);
        messageButton->setGeometry(callButton->x() - kCallLogButtonWidth, callButton->y(), kCallLogButtonWidth, kCallLogButtonHeight);
        const int left = 15 + kCallLogAvatarSide + 10;
        title->setGeometry(left, 8, messageButton->x() - left, 17);
        // QRect::bottom() and right() give the last pixel inside, hence the + 1: the title's
        // bottom is 24, so the glyph starts at 32. The description begins 7 higher and is 28 tall,
        // so both are centred on 39.
        glyph->setGeometry(left, title->geometry().bottom() + 1 + 7, 14, 14);
        desc->setGeometry(glyph->geometry().right() + 1 + 5, glyph->y() - 7, messageButton->x() - glyph->geometry().right() - 6, 28);
        line->setGeometry(0, int(CallLogListViewController::kRowHeight) - 1, width, 1);
    }

    PNAvatarViewEx* avatar;
    QLabel* title;
    QLabel* glyph;
    QLabel* desc;
    platform::Button* callButton;
    platform::Button* messageButton;
    QWidget* line;
};

}  // namespace

CallLogListViewController::CallLogListViewController(QObject* parent) : BaseViewController(parent) {}

CallLogListViewController::~CallLogListViewController() = default;

// Entry type - 1 of the table belongs to a type, so its 15 entries must stay in type order and
// reach as far as the upper bound tested below. Direction and colour are separate columns: type 6
// is outgoing and yet uses pn_call_log_in_failure. A type out of range gets the default TypeLook,
// with shown false.
CallLogListViewController::TypeLook CallLogListViewController::typeLook(int type) {
    static const std::pair<bool, const char*> kLooks[] = {
        {true, "pn_call_log_out_success"},  {false, "pn_call_log_in_success"},
        {true, "pn_call_log_out_failure"},  {false, "pn_call_log_in_failure"},
        {false, "pn_call_log_out_failure"}, {true, "pn_call_log_in_failure"},
        {true, "pn_call_log_out_failure"},  {false, "pn_call_log_in_failure"},
        {true, "pn_call_log_out_failure"},  {false, "pn_call_log_in_failure"},
        {true, "pn_call_log_out_failure"},  {false, "pn_call_log_in_failure"},
        {true, "pn_call_log_out_failure"},  {false, "pn_call_log_in_failure"},
        {true, "pn_call_log_out_failure"},
    };
    if (type < 1 || type > CallLog::kTypePeerDoNotDisturb) return {};
    return {kLooks[type - 1].first, QString::fromLatin1(kLooks[type - 1].second), true};
}

QString CallLogListViewController::callKindText(int callType) {
    switch (callType) {
    case 0: return kCallKindApp;
    case 1: return kCallKindRecall;
    case 2: return kCallKindPhone;
    default: return QStringLiteral("未知电话");
    }
}

// Units above the largest non-zero one are left out and zeros below it are kept: 3725 gives
// 1小时2分5秒 and 120 gives 2分0秒. Zero and negative lengths give an empty string, so descriptionText()
// can append the result without a test.
QString CallLogListViewController::showTimeStringBySecond(int s) {
    if (s <= 0) return QString();
    if (s < 60) return QStringLiteral("%1秒").arg(s);
    if (s < 3600) return QStringLiteral("%1分%2秒").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1小时%2分%3秒").arg(s / 3600).arg(s % 3600 / 60).arg(s % 60);
}

// Both dates are compared in local time, so a call made ten minutes ago but before midnight
// already shows its month and day. The clock is padded to two digits, as in 09:05; the month and
// day are not.
QString CallLogListViewController::timeText(double ms, const QDateTime& now) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(ms)).toLocalTime();
    const QString clock = QString::asprintf("%02d:%02d", at.time().hour(), at.time().minute());
    if (at.date() == now.toLocalTime().date()) return clock;
    return QStringLiteral("%1月%2日 %3").arg(at.date().month()).arg(at.date().day()).arg(clock);
}

QString CallLogListViewController::descriptionText(const CallLogObject& log, const QDateTime& now) {
    const QString time = timeText(log.callTimestamp, now);
    // Only types 1 and 2 append the length, and a callType of 2 leaves it out whatever callSecond
    // holds. Otherwise a type 1 call of 65 seconds made today at 09:05 reads 09:05 呼出1分5秒.
    const QString talk = log.callType == 2 ? QString() : showTimeStringBySecond(log.callSecond);
    switch (log.callLogType) {
    case 1: return QStringLiteral("%1 呼出%2").arg(time, talk);
    case 2: return QStringLiteral("%1 呼入%2").arg(time, talk);
    case CallLog::kTypePeerRefused: return QStringLiteral("%1 对方拒绝接听").arg(time);
    case CallLog::kTypeUserRefused: return QStringLiteral("%1 您拒绝了通话").arg(time);
    case CallLog::kTypePeerDoNotDisturb: return QStringLiteral("%1 对方设为免打扰").arg(time);
    case 6: return QStringLiteral("%1 您取消了通话").arg(time);
    case 7: return QStringLiteral("%1 对方正在通话中").arg(time);
    case 9: return QStringLiteral("%1 对方超时未接").arg(time);
    case 11: return QStringLiteral("%1 对方网络不通").arg(time);
    case 13: return QStringLiteral("%1 对方正在系统通话中").arg(time);
    // Here callSecond picks the text instead of being shown: above zero it gives the system-call
    // wording, otherwise the call reads as missed.
    case 14:
        return log.callSecond > 0 ? QStringLiteral("%1 您正在系统通话中").arg(time)
                                  : QStringLiteral("%1 未接电话").arg(time);
    case 5:
    case 8:
    case 10:
    case CallLog::kTypeMissedAutoRefused: return QStringLiteral("%1 未接电话").arg(time);
    // An unknown type gives an empty text, without even the time.
    default: return QString();
    }
}

// Builds the offers in a fixed order: recall, phone, app. The first needs the signed-in user's
// record and its use_person_recall_phone right, the second needs checkUsablePhoneCall() for the
// peer. The app call is added without a condition, so the list is never empty. The handlers hold
// the shared pointer, which keeps the entry alive until a choice is made, and two of them
// dereference it, so enter must not be null.
AlertActions CallLogListViewController::callActions(const QString& uid,
                                                    const std::shared_ptr<PNEnterInfo>& enter) {
    AlertActions offers;
    if (const auto me = CD_UserManager::getUserByUid(GetData::data().myUid())) {
        if (const auto rights = me->manageAuthority();
            rights && rights->use_person_recall_phone()) {
            offers.append({kCallKindRecall, [uid, enter] {
                               ShareMethods::phoneCallReturnWithOptUid(uid, QString(), 0, *enter);
                           }});
        }
    }
    if (GetData::data().checkUsablePhoneCall(uid))
        offers.append({kCallKindPhone,
                       [uid, enter] { ShareMethods::phoneWithOptUid(uid, QString(), *enter); }});
    offers.append({kCallKindApp, [uid, enter] { GetData::data().callWithUid(uid, true, enter); }});
    return offers;
}

// Passes an empty entry rather than a null one, as callActions() requires. Only the texts are
// used; no call is placed.
QStringList CallLogListViewController::callOffers(const QString& uid) {
    return alertActionTexts(callActions(uid, std::make_shared<PNEnterInfo>()));
}

void CallLogListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("通话记录"));
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_light_bg()));
    view()->setPalette(pal);
    view()->setAutoFillBackground(true);
    emptyAllButton_ = attachRightDeleteButtonWithTarget(platform::guard(this, [this] { emptyAllCallLogs(); }));
    table_ = new platform::TableView(platform::TableView::Style::Plain, view());
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setRowHeight(kRowHeight);
    table_->setGeometry(view()->rect());
}

void CallLogListViewController::viewDidLayoutSubviews() {
    // table_ stays null until viewDidLoad() has built it.
    if (table_) table_->setGeometry(view()->rect());
}

void CallLogListViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Runs at each appearance, so a return from a chat also refreshes the rows. A failed marking
    // is only logged; the list is shown all the same.
    reload();
    if (!CallLog::setAllUnreadCallLogsToRead()) qCWarning(lcDatabase) << "the calls shown were not marked read";
}

void CallLogListViewController::reload() {
    // As many rows as were shown before (a return from a chat keeps the list's extent), at
    // least a page.
    const int wanted = int(std::max<qsizetype>(kPageSize, logs_.size()));
    // Without a start record the page begins at the newest call. With 100 rows loaded 100 are
    // asked for, with 12 still 40. A result of exactly that size means that more may follow.
    logs_ = CallLog::getCallLogPage(std::nullopt, wanted);
    moreToLoad_ = logs_.size() == wanted;
    if (emptyAllButton_) emptyAllButton_->setHidden(logs_.isEmpty());
    if (table_) table_->reloadData();
}

// The last loaded record, not a row number, tells CallLog where to go on. moreToLoad_ is updated
// before the test for an empty page: with exactly 40 calls stored the first page is full, the
// second comes back empty, and that clears the flag and ends the paging.
void CallLogListViewController::loadNextPage() {
    if (!moreToLoad_ || logs_.isEmpty()) return;
    const QList<CallLogObject> page = CallLog::getCallLogPage(logs_.last(), kPageSize);
    moreToLoad_ = page.size() == kPageSize;
    if (page.isEmpty()) return;
    logs_ += page;
    if (table_) table_->reloadData();
}

void CallLogListViewController::willDisplayCell(platform::TableView*, platform::TableViewCell*,
                                                const platform::IndexPath& ip) {
    // The next page comes when the last rows of the loaded ones scroll into view: after this
    // layout pass, which must not see its rows reloaded under it.
    if (!moreToLoad_ || pageQueued_ || ip.row < logs_.size() - kPageAhead) return;
    // With 40 rows loaded, rows 35 to 39 pass the test above, and the flag lets only the first of
    // them queue a load. It is cleared before loadNextPage(), so cells shown afterwards can ask
    // for the page after that. The timer has this as its context, so it does not fire once the
    // list is deleted.
    pageQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        pageQueued_ = false;
        loadNextPage();
    });
}

// Looks the peer up at each call, so a reload is enough to replace the uid with the name once the
// record is stored.
QString CallLogListViewController::peerName(const QString& uid) const {
    if (const auto person = GetData::getUserInfoFromDBBy(uid)) return person->displayName();
    return uid;
}

QString CallLogListViewController::titleTextAt(int row) const {
    // QList::value() returns a default-constructed record for a row out of range, so nothing is
    // read past the end.
    const CallLogObject log = logs_.value(row);
    return QStringLiteral("%1 - %2").arg(peerName(log.uid), callKindText(log.callType));
}

QString CallLogListViewController::descriptionTextAt(int row) const {
    return descriptionText(logs_.value(row), platform::now());
}

int CallLogListViewController::numberOfRows(platform::TableView*, int) { return int(logs_.size()); }


// A tap on the row itself selects nothing; its two buttons do the work.
bool CallLogListViewController::shouldSelectRow(platform::TableView*, const platform::IndexPath&) { return false; }

platform::TableViewCell* CallLogListViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = static_cast<CallLogCell*>(tv->dequeueReusableCell(kCallLogCellId));
    if (!cell) cell = new CallLogCell;
    const CallLogObject log = logs_.value(ip.row);
    auto person = GetData::getUserInfoFromDBBy(log.uid);
    // asked_ is filled before the request and is not cleared, so a peer is requested once per
    // list, even when several rows name him or the request fails. Without it, the reload in the
    // reply would ask again for a peer who is still missing.
    if (!person && !asked_.contains(log.uid)) {
        // An unknown peer is named by uid until his record arrives.
        asked_.insert(log.uid);
        GetData::data().getUserFromServerByUid(log.uid, platform::guard(this, [this](std::shared_ptr<CD_User>) {
            if (table_) table_->reloadData();
        }), FailurePolicy::silent());
    }
    cell->avatar->setUser(person);
    cell->avatar->setEnterInfo(std::make_shared<PNEnterInfo>(callLogEnterOf(log)));
    cell->title->setText(titleTextAt(ip.row));
    const TypeLook look = typeLook(log.callLogType);
    // A reused cell still carries its previous glyph, so a type without a look sets an empty
    // pixmap instead of skipping the call.
    cell->glyph->setPixmap(look.shown ? QPixmap::fromImage(PNIcon::imageWithCode(look.outgoing ? kCallLogOutGlyph : kCallLogInGlyph,
                                                                                  callLogColour(look.colourName), 14))
                                      : QPixmap());
    cell->desc->setText(descriptionTextAt(ip.row));
    cell->layoutFor(tv->width());
    // A reused cell also keeps the handlers of its earlier row, and one tap would then act on both
    // calls. The new handlers copy the record, so a row that moves after a deletion still acts on
    // its own call.
    cell->callButton->removeAllActions();
    cell->messageButton->removeAllActions();
    cell->callButton->onTouchUpInside(platform::guard(this, [this, log] { _handleMakeCallEvent(log); }));
    cell->messageButton->onTouchUpInside(platform::guard(this, [this, log] { _handleSendmsgEvent(log); }));
    return cell;
}

bool CallLogListViewController::canEditRow(platform::TableView*, const platform::IndexPath&) { return true; }

void CallLogListViewController::commitDelete(platform::TableView* tv, const platform::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= logs_.size()) return;
    // A call still stored stays in the list rather than coming back at the next visit.
    if (!CallLog::deleteCallLogByCallLogId(logs_.at(ip.row).callLogId)) {
        qCWarning(lcDatabase) << "a call could not be deleted";
        reload();
        return;
    }
    // logs_ shrinks before deleteRows(), because numberOfRows() must already give the new count
    // when the table removes the row.
    logs_.removeAt(ip.row);
    tv->deleteRows({ip});
    if (logs_.isEmpty() && emptyAllButton_) emptyAllButton_->setHidden(true);
}

void CallLogListViewController::emptyAllCallLogs() {
    auto* alert = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), QStringLiteral("确定清空所有通话记录吗？"));
    // The log is emptied even when the list is gone; the list then shows what is left, or goes.
    const auto emptied = platform::guard(this, [this](bool all) {
        if (all) BaseViewController::back();
        else reload();
    });
    // Captures emptied alone and not this, so the deletion itself does not depend on the list
    // being alive.
    alert->setConfirmHandler([emptied] {
        // Calls still stored stay listed, and their conversation row stays.
        if (!CallLog::deleteAllCallLogs()) {
            qCWarning(lcDatabase) << "the call log could not be emptied";
            emptied(false);
            return;
        }
        emptied(true);
        // The conversation row is touched only after the log is emptied. There may be no such row,
        // and the notification goes out only if its deleted mark was stored.
        if (auto row = MessageManage_New::getCallLogModel(kCallLogCategory)) {
            row->deleted = 1;
            if (MessageManage_New::updateModel(*row))
                platform::NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationConversationRemove"),
                                                               QVariant::fromValue(*row));
        }
    });
}

void CallLogListViewController::_handleMakeCallEvent(const CallLogObject& log) {
    const auto enter = std::make_shared<PNEnterInfo>(callLogEnterOf(log));
    const AlertActions offers = callActions(log.uid, enter);
    // callActions() returns at least the app call, so a single offer leaves nothing to choose and
    // its handler runs at once.
    if (offers.size() == 1) {
        offers.first().handler();
        return;
    }
    auto* alert = AlertView_Choose::alertWithTitleIconType(QStringLiteral("请选择呼叫方式"), 1,
                                                           offers, nullptr);
    alert->setTitleIconHandler(
        [] { BaseViewController::pushViewController(new PhoneIntroductions_VC, true); });
}

void CallLogListViewController::_handleSendmsgEvent(const CallLogObject& log) {
    // The chat receives the entry info stored with the call, the same that a call back from this
    // row would use.
    ChatHandler::GoUserChatWithUser(GetData::getUserInfoFromDBBy(log.uid), std::make_shared<PNEnterInfo>(callLogEnterOf(log)));
}
