// Map attention: launching, answering and ending the relations that let one user follow
// another's positions, reloading them, uploading the user's own points and downloading a
// followed user's. The relation table and the point tables are the per-user database's; the
// relation notices (NoticeCategoryManage_Notice) apply what a reply replays.
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "FieldLimits.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "ShareMethodsSeams.h"
#include "stores/CD_NoticeManager.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "uikit/UINotify.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

// Requests go out through mapAsk, and their replies update the relation table, the per-user
// defaults and the "attentioned" flag, followed by notifications that tell listeners to read that
// state again. Bulk requests are split into pieces that share one heap-held outcome, so the person
// hears a single result. Relations with other users are mostly applied by replaying the reply as a
// notice, while the user's own foot, a relation from himself to himself, is handled directly.
// Uploading takes another path, accessApiHttpBase, guarded by an atomic flag; downloads store
// points first and then post what was asked.
Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using PNDictionary::stringForKey;

namespace {

// A list in pieces of as many as the server takes a request (one empty piece for an empty list,
// which the server answers as it does a full one).
template <typename List>
QList<List> inRequestPieces(const List& all) {
    // With a limit of 50, a list of 120 gives pieces of 50, 50 and 20, in the original order,
    // since mid() stops at the end of the list.
    QList<List> pieces;
    for (qsizetype at = 0; at < all.size(); at += FieldLimits::kMapAttentionUidsPerRequest)
        pieces << all.mid(at, FieldLimits::kMapAttentionUidsPerRequest);
    // The callers count pieces and report when the count falls to 0. Without this piece an empty
    // list would send no request and the report would never run.
    if (pieces.isEmpty()) pieces << List();
    return pieces;
}

const QString kLaunch = QStringLiteral("launch_map_attention");
const QString kLaunchMany = QStringLiteral("launch_map_attentions");
const QString kAgree = QStringLiteral("agree_map_attention");
const QString kRefuse = QStringLiteral("refuse_map_attention");
const QString kDisband = QStringLiteral("disband_map_attention");
const QString kDisbandMany = QStringLiteral("disband_map_attentions");
const QString kUserCollection = QStringLiteral("get_map_attention_user_collection");
const QString kUpload = QStringLiteral("upload_pos_for_map_attention");
const QString kSameDay = QStringLiteral("get_map_attention_info_list_by_same_day");
const QString kByTimestamp = QStringLiteral("get_map_attention_info_list_by_timestamp");
const QString kByInterval = QStringLiteral("get_map_attention_info_list_by_timeinterval");

// These names go to DistributeNotice with a reply's data, so a relation changed from this device
// is applied by the same handler as a received notice.
const QString kAgreeNotice = QStringLiteral("notify_agree_map_attention");
const QString kDisbandNotice = QStringLiteral("notify_disband_map_attention");

const QString kOwnFootOnText = QStringLiteral("开启我的足迹成功");
const QString kOwnFootOffText = QStringLiteral("关闭我的足迹成功");
const QString kAskedText = QStringLiteral("发送地图关注请求成功");
// Used only when getErrDescByCode has no text for the refusal code.
const QString kAskRefusedText = QStringLiteral("您已关注对方，不能重复发起关注");
const QString kAsksFailedText = QStringLiteral("发起关注失败");
const QString kDisbandedText = QStringLiteral("解除地图关注成功");

QString route(const QString& method) { return GetData::kMapAttentionRoutePrefix + method; }

qint64 replyCode(const QVariantMap& reply) { return reply.value(QStringLiteral("code")).toLongLong(); }
QVariantMap replyData(const QVariantMap& reply) { return reply.value(QStringLiteral("data")).toMap(); }

// A time argument as the download routes take it: milliseconds written with six decimals.
QString millisecondsText(double seconds) { return QString::asprintf("%f", seconds * 1000.0); }

void setDefault(const QVariant& value, const QString& key) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject(value, key);
    d.synchronize();
}

// Every request of this file, without the request panel: the success handler with the reply of
// code 200, and what a failure does, said at each call.
void mapAsk(const QString& method, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
            FailurePolicy onFailure) {
    GetData::data().request(route(method), params, RequestOptions{}, std::move(onSuccess), std::move(onFailure));
}

// The list's dictionaries; anything else in it is skipped.
QList<QVariantMap> mapsOf(const QVariant& list) {
    QList<QVariantMap> out;
    for (const QVariant& v : list.toList())
        if (v.typeId() == QMetaType::QVariantMap) out << v.toMap();
    return out;
}

}  // namespace

// The code below writes this key as true, "1" or "0", so it has to be read as a boolean and not
// compared with one stored form.
bool GetData::myFootIsValid(const QString& uid) {
    return platform::UserDefaults::standard().boolForKey(myFootIsValidKey(uid));
}

// The posts carry no data, so the flag and defaults must be set before this call for listeners to
// see the new state.
void GetData::postMapAttentionChanged() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kPostChangeUploadIcon);
    center.post(kPostChangeUpdateLocationStatus);
}

// Rebuilds the flag from the relation records instead of adjusting it, so code that deletes or
// replaces relations must do that first and call this afterwards. The posts go out even when the
// flag did not change.
void GetData::checkMapAttentioned() {
    const QString me = myUid();
    bool followed = false;
    for (const QVariant& record : ShareMethodsSeams::current().mapAttentionModelsByType(1)) {
        // With nobody signed in the uid is empty and would equal the calledUid of a record that
        // lacks one; the emptiness test prevents that false match.
        if (!me.isEmpty() && record.toMap().value(QStringLiteral("calledUid")).toString() == me) {
            followed = true;
            break;
        }
    }
    setIsAttentioned(followed);
    postMapAttentionChanged();
}

// The signed-in user is always the calling side. Asking for oneself switches on the own foot: the
// relation is stored at once, while asking for somebody else only confirms that the request was
// sent.
void GetData::askForMapAttentionBy(const QString& calledUid) {
    const QString me = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), me},
                             {QStringLiteral("calling_uid"), me},
                             {QStringLiteral("called_uid"), calledUid}};
    // A refusal is told in its code's own words; no answer within the link's time-out, nothing.
    const FailurePolicy refused = FailurePolicy::caller([](const RequestAnswer& answer) {
        const QVariantMap reply = answer.reply();
        if (reply.isEmpty()) return;
        const QString own = ShareMethodsCore::getErrDescByCode(replyCode(reply));
        UINotify::notifyBottomWithText(own.isEmpty() ? kAskRefusedText : own);
    });
    mapAsk(kLaunch, params, [this, me](const QVariantMap& reply) {
        const GetDataHooks hooks = GetDataHooks::current();
        const QVariantMap data = replyData(reply);
        // The called uid in the reply decides the branch, not the argument. For another user
        // nothing is stored here.
        if (stringForKey(data, QStringLiteral("called_uid")) != me) {
            UINotify::notifyBottomWithText(kAskedText);
            return;
        }
        if (!MapAttentionUserListManager::shareInstance().insertModel(MapAttentionUserListModel::initWithDictionary(data)))
            qCWarning(lcGetData) << "the accepted foot relation was not stored";
        const bool promptShown =
            platform::UserDefaults::standard().boolForKey(QStringLiteral("MapAttentionPrompt_%1").arg(me));
        const QTime now = platform::now().time();
        // The time of day is passed as minutes since midnight: 08:30 gives 8 * 60 + 30 = 510.
        const bool uploadTime = ShareMethodsCore::checkUploadTimeIsValid(
            ShareMethodsSeams::current().mapAttentionSetting(), now.hour() * 60 + now.minute());
        // Outside the upload time only the text appears. Inside it the prompts appear, and the
        // text joins them only if the stored prompt mark is already set. One of the two is thus
        // shown in each case.
        if (!uploadTime || promptShown) UINotify::notifyBottomWithText(kOwnFootOnText);
        if (uploadTime) hooks.displayMapAttentionPrompts(0);
        // The default and the flag are set before the two posts below, because their listeners
        // receive no data and have to look the state up.
        setDefault(me, mapAttentionedUidKey(me));
        setIsAttentioned(true);
        auto& center = platform::NotificationCenter::defaultCenter();
        center.post(kPostChangeUpdateLocationStatus);
        center.post(kPostChangeUploadIcon);
    }, refused);
}

// Each piece is its own request, and its success list is applied as soon as it arrives. A later
// failing piece does not undo what earlier pieces stored; it only changes the final message.
void GetData::asksForMapAttentionBy(const QStringList& calledUids) {
    const QString me = myUid();
    // The server takes so many uids a request: a longer list goes in pieces, and the person is
    // told once, when every piece is answered (a failure if any piece failed; nothing when one
    // went unanswered and none failed).
    struct Outcome {
        int pending = 0;
        bool failed = false;
        bool unanswered = false;
    };
    // The answers arrive after this function has returned, so the counters live on the heap and
    // are kept by the lambdas that share them.
    auto outcome = std::make_shared<Outcome>();
    const QList<QStringList> pieces = inRequestPieces(calledUids);
    // The full count is set before the first request goes out. Counting up inside the loop could
    // let an early answer reach 0 and report while pieces are still unsent.
    outcome->pending = int(pieces.size());
    // Must run exactly once for each piece, after success and failure alike. With three pieces the
    // count goes 2, 1, 0, and only the third call speaks. The counter is a plain int, so the
    // answers must arrive on one thread.
    const auto pieceAnswered = [outcome] {
        if (--outcome->pending > 0) return;
        const GetDataHooks hooks = GetDataHooks::current();
        // A failure outranks a missing answer: one failed and one unanswered piece still give the
        // failure text.
        if (outcome->failed) hooks.showAlertBy(kAsksFailedText);
        else if (!outcome->unanswered) hooks.showAlertBy(kAskedText);
    };
    for (const QStringList& piece : pieces) {
        const QVariantMap params{{QStringLiteral("my_uid"), me},
                                 {QStringLiteral("calling_uid"), me},
                                 {QStringLiteral("called_uids"), QVariant(piece)}};
        mapAsk(
            kLaunchMany, params,
            [this, me, pieceAnswered](const QVariantMap& reply) {
                for (const QVariantMap& item : mapsOf(replyData(reply).value(QStringLiteral("success_list")))) {
                    // Only the entry that names the user himself changes local state. The others
                    // are requests to other people, as in the single ask.
                    if (stringForKey(item, QStringLiteral("called_uid")) != me) continue;
                    setDefault(true, myFootIsValidKey(me));
                    GetDataHooks::current().displayMapAttentionPrompts(0);
                    if (!MapAttentionUserListManager::shareInstance().insertModel(
                            MapAttentionUserListModel::initWithDictionary(item)))
                        qCWarning(lcGetData) << "the accepted foot relation was not stored";
                    setIsAttentioned(true);
                    setDefault(me, mapAttentionedUidKey(me));
                    postMapAttentionChanged();
                    // The own foot is one relation, so a repeated entry must not show the prompts
                    // or store it again.
                    break;
                }
                // Comes after the piece's own changes, so the final message appears when the state
                // of the last piece is already in place.
                pieceAnswered();
            },
            // A refusal fails the whole ask; a piece that went unanswered only keeps the
            // success unsaid.
            FailurePolicy::caller([outcome, pieceAnswered](const RequestAnswer& answer) {
                // An empty reply is how a time-out shows itself; a refusal carries a reply.
                if (answer.reply().isEmpty()) outcome->unanswered = true;
                else outcome->failed = true;
                pieceAnswered();
            }));
    }
}

// Here the signed-in user is the called side and callingUid is the person who asked. The answered
// request leaves the notices, the relation is stored, and then the agreement is replayed as a
// notice. A failed delete or insert is logged and does not stop the later steps.
void GetData::agreeMapAttentionBy(const QString& callingUid, const QString& msgId) {
    const QString me = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), me},
                             {QStringLiteral("calling_uid"), callingUid},
                             {QStringLiteral("called_uid"), me},
                             {QStringLiteral("msg_id"), msgId}};
    mapAsk(kAgree, params, [msgId](const QVariantMap& reply) {
        const QVariantMap data = replyData(reply);
        // An empty msgId means there is no notice to remove, so the delete and its warning are
        // skipped.
        if (!msgId.isEmpty() && !CD_NoticeManager::deleteModelByMsgId(msgId))
            qCWarning(lcGetData) << "the answered foot request stays in the notices";
        if (!MapAttentionUserListManager::shareInstance().insertModel(MapAttentionUserListModel::initWithDictionary(data)))
            qCWarning(lcGetData) << "the agreed foot relation was not stored";
        // Runs after the insert, so the notice handler finds the relation already in the table if
        // the insert worked.
        DistributeNotice::distributeHandleNotice(data, kAgreeNotice);
    }, FailurePolicy::silent());
}

// Refusing creates no relation, so the reply's data is not read: the answered notice is removed
// and the notice list is told to refresh. If the request fails the notice stays, and the user can
// answer again.
void GetData::refuseMapAttentionBy(const QString& callingUid, const QString& msgId) {
    const QString me = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), me},
                             {QStringLiteral("calling_uid"), callingUid},
                             {QStringLiteral("called_uid"), me},
                             {QStringLiteral("msg_id"), msgId}};
    mapAsk(kRefuse, params, [msgId](const QVariantMap&) {
        if (!msgId.isEmpty() && !CD_NoticeManager::deleteModelByMsgId(msgId))
            qCWarning(lcGetData) << "the answered foot request stays in the notices";
        platform::NotificationCenter::defaultCenter().post(kNoticeListViewRefresh);
    }, FailurePolicy::silent());
}

// Mind the order of the arguments: the called user comes first, then the calling one. Both equal
// to the signed-in user means switching off the own foot; other pairs are ended by the replayed
// notice.
void GetData::disbandMapAttentionBy(const QString& calledUid, const QString& callingUid) {
    const QString me = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), me},
                             {QStringLiteral("calling_uid"), callingUid},
                             {QStringLiteral("called_uid"), calledUid}};
    mapAsk(kDisband, params, [this, me, calledUid, callingUid](const QVariantMap& reply) {
        const GetDataHooks hooks = GetDataHooks::current();
        if (calledUid == me && callingUid == me) {
            // Only the two uids are filled in, since they are what identifies the relation to
            // delete.
            MapAttentionUserListModel own;
            own.calledUid = own.callingUid = me;
            if (!MapAttentionUserListManager::shareInstance().deleteModel(own))
                qCWarning(lcGetData) << "the ended own foot relation stays stored";
            hooks.showAlertBy(kOwnFootOffText);
            // The delete and this default come before checkMapAttentioned, which recomputes the
            // flag from the remaining relations. It can stay true when somebody else still follows
            // the user.
            setDefault(QStringLiteral("0"), myFootIsValidKey(me));
            checkMapAttentioned();
            return;
        }
        hooks.showAlertBy(kDisbandedText);
        DistributeNotice::distributeHandleNotice(replyData(reply), kDisbandNotice);
    }, FailurePolicy::silent());
}

// Each entry of relations is passed to the server as it stands. What is ended locally comes from
// the success list of each reply and not from this argument, so relations the server left out stay
// untouched.
void GetData::disbandsMapAttentionBy(const QVariantList& relations) {
    const QString me = myUid();
    // In pieces the server takes, as for asking; the person is told once, after the last.
    struct Outcome {
        // Pieces still to be answered. It is set to the full number before the first request, so
        // the final message cannot come early.
        int pending = 0;
        bool anyEnded = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const QList<QVariantList> pieces = inRequestPieces(relations);
    outcome->pending = int(pieces.size());
    // What one piece ended (nothing for a failed piece); the person is told after the last.
    const auto pieceEnded = [this, me, outcome](const QList<QVariantMap>& done) {
        bool ownEnded = false;
        for (const QVariantMap& item : done)
            ownEnded = ownEnded || stringForKey(item, QStringLiteral("called_uid")) == me;
        // Done at most once for a piece, before the other items are replayed, so the default and
        // the flag are already up to date when the notice handlers run.
        if (ownEnded) {
            MapAttentionUserListModel own;
            own.calledUid = own.callingUid = me;
            if (!MapAttentionUserListManager::shareInstance().deleteModel(own))
                qCWarning(lcGetData) << "the ended own foot relation stays stored";
            setDefault(QStringLiteral("0"), myFootIsValidKey(me));
            checkMapAttentioned();
        }
        for (const QVariantMap& item : done)
            if (stringForKey(item, QStringLiteral("called_uid")) != me)
                DistributeNotice::distributeHandleNotice(item, kDisbandNotice);
        outcome->anyEnded = outcome->anyEnded || !done.isEmpty();
        // With three pieces of which the second fails, pending goes 2, 1, 0 and the one message
        // appears after the third, because anyEnded was set by the others. If no piece ended a
        // relation, nothing is said.
        if (--outcome->pending == 0 && outcome->anyEnded) GetDataHooks::current().showAlertBy(kDisbandedText);
    };
    for (const QVariantList& piece : pieces) {
        const QVariantMap params{{QStringLiteral("my_uid"), me}, {QStringLiteral("map_attention_relation_list"), piece}};
        mapAsk(
            kDisbandMany, params,
            [pieceEnded](const QVariantMap& reply) {
                pieceEnded(mapsOf(replyData(reply).value(QStringLiteral("success_list"))));
            },
            FailurePolicy::caller([pieceEnded](const RequestAnswer&) { pieceEnded({}); }));
    }
}

// Replaces the local picture with the server's: the relation table first, then the defaults
// derived from the same reply, then the flag. The completion runs only after all of this
// succeeded. It is not called when the request fails or the table cannot be written, so a caller
// must not wait on it.
void GetData::getMapAttentionUserList(std::function<void()> completion) {
    const QString me = myUid();
    mapAsk(kUserCollection, {{QStringLiteral("my_uid"), me}}, [this, me, completion](const QVariantMap& reply) {
        const QVariantMap data = replyData(reply);
        const QList<QVariantMap> attending = mapsOf(data.value(QStringLiteral("my_user_map_attentioning_status_list")));
        // All three lists are gathered before the table is touched, because replaceAll takes the
        // whole new content; storing list by list would drop the previous one.
        QList<MapAttentionUserListModel> records;
        for (const char* key : {"my_user_map_attentioning_status_list", "my_user_map_attentioned_status_list",
                                "opt_user_map_attentioning_status_list"}) {
            for (const QVariantMap& item : mapsOf(data.value(QString::fromLatin1(key)))) {
                MapAttentionUserListModel r = MapAttentionUserListModel::initWithDictionaryEx(item);
                if (r.calledUid.isEmpty() || r.callingUid.isEmpty()) continue;  // names nobody
                records << r;
            }
        }
        if (!MapAttentionUserListManager::shareInstance().replaceAll(records)) {
            qCWarning(lcGetData) << "the map-attention relations could not be stored";
            // Leaves before the defaults, the flag and the completion, so they do not describe
            // relations that were never stored.
            return;
        }
        // The own foot needs the user on both sides of one entry. An entry with only the called or
        // only the calling uid equal to his is a relation with somebody else.
        bool ownFoot = false;
        for (const QVariantMap& item : attending)
            ownFoot = ownFoot || (stringForKey(item, QStringLiteral("called_uid")) == me &&
                                  stringForKey(item, QStringLiteral("calling_uid")) == me);
        setDefault(ownFoot ? QStringLiteral("1") : QStringLiteral("0"), myFootIsValidKey(me));
        // When the list holds several entries, the last one's called uid is the one remembered.
        // With no entry, or no uid in it, an invalid QVariant is stored instead of an empty
        // string.
        const QString last = attending.isEmpty() ? QString() : stringForKey(attending.last(), QStringLiteral("called_uid"));
        setDefault(last.isEmpty() ? QVariant() : QVariant(last), mapAttentionedUidKey(me));
        // Followed only while an active relation names the user as the called one: an ended
        // relation in the lists follows nobody.
        checkMapAttentioned();
        if (completion) completion();
    }, FailurePolicy::silent());
}

// Sends one batch and reports through done, on the main thread, whether the server took it. False
// also covers an empty list, nobody signed in and an upload already running, so it does not always
// mean a failed request. Points that were not taken stay in the table.
void GetData::uploadMapAttentionLocationInfo(const QList<MapAttentionLocationInfoModel>& waiting,
                                             std::function<void(bool taken)> done) {
    // The server takes a bounded number of points at a time; the rest go in the next upload.
    const QList<MapAttentionLocationInfoModel> pending = waiting.mid(0, FieldLimits::kMapPointsPerUpload);
    const QString me = myUid();
    // Wraps done so that each exit can report the same way, and so that a caller may pass no
    // callback.
    const auto finish = [done](bool taken) {
        if (done) platform::runOnMainOrNow([done, taken] { done(taken); });
    };
    // Checked before the running flag is claimed; a return after claiming it would have to release
    // it again.
    if (pending.isEmpty() || me.isEmpty()) {
        finish(false);
        return;
    }
    bool idle = false;
    // Claims the flag in one atomic step, so two callers at the same moment cannot both start and
    // send the same points twice. The loser gets false at once and is not queued.
    if (!mapUploadRunning_.compare_exchange_strong(idle, true)) {
        finish(false);
        return;
    }
    QStringList items;
    for (const auto& p : pending) items << p.uploadText();
    const QVariantMap params{{QStringLiteral("my_uid"), me},
                             {QStringLiteral("client_current_time"), platform::nowMs()},
                             {QStringLiteral("upload_map_attention_info_list"), QVariant(items)}};
    accessApiHttpBase(route(kUpload), params, [this, me, pending, finish](const QVariant& reply) {
        // The reply is judged where it arrives, but the table, the flag and done are handled on
        // the main thread.
        const bool taken = RtData::isSuccessReply(reply);
        platform::runOnMainOrNow([this, me, pending, finish, taken] {
            // Exactly the points sent leave the table: a point taken while the request ran
            // waits for the next upload.
            if (taken) {
                QList<MapAttentionLocationInfoModel> sent;
                for (const auto& p : pending)
                    if (p.ownerUid == me) sent << p;
                if (!MapAttentionLocationInfoManagerUnupload::shareInstance().deleteModels(sent))
                    qCWarning(lcGetData) << "points sent stay in the upload table and go again next time";
            }
            // Cleared after the delete, so a new upload cannot pick up points that were just sent,
            // and before finish, so that done can start the next batch directly.
            mapUploadRunning_.store(false);
            finish(taken);
        });
    });
}

// Common path of the three footprint downloads. The callers give the method, its own parameters,
// the notification to post and the values to echo in asked; my_uid is added here. Exactly one
// notification follows each answer or failure, so a listener can always close its request.
void GetData::downloadMapAttentionPoints(const QString& method, QVariantMap params, const QString& notification,
                                         const QVariantMap& asked) {
    params.insert(QStringLiteral("my_uid"), myUid());
    const GetDataPanelPtr panel = loadingView();
    // loadingView may give no panel. The pointer is captured by both handlers, and each hides it
    // before doing anything else.
    if (panel) {
        panel->setHidden(false);
        panel->setText(kLoadingTitle);
        panel->addToWindow();
    }
    // The reply is told with what was asked, so that the footprint map matches it to its
    // request whatever the order of answers, and lets a failed one go.
    QVariantMap told = asked;
    told.insert(QStringLiteral("called_uid"), params.value(QStringLiteral("called_uid")));
    mapAsk(method, params, [panel, notification, told](const QVariantMap& reply) {
        if (panel) panel->setHidden(true);
        QVariantMap object = told;
        const QVariantMap data = replyData(reply);
        const QString called = stringForKey(data, QStringLiteral("called_uid"));
        QList<MapAttentionLocationInfoModel> points;
        for (const QVariant& item : data.value(QStringLiteral("download_map_attention_info_list")).toList()) {
            // Each point arrives as one text and gets the reply's called uid as its owner. A text
            // that cannot be parsed gives no value and is skipped, without failing the rest.
            if (const auto p = MapAttentionLocationInfoModel::fromNetText(called, item.toString())) points << *p;
        }
        // Points of another user than the one asked for are not his footprint.
        const bool own = !called.isEmpty() && called == told.value(QStringLiteral("called_uid")).toString();
        // Three outcomes reach the listener: "begin_time" and "end_time" when points were stored,
        // "failed" when storing did not work, and neither key when the reply held no usable points
        // of the user asked for.
        if (own && !points.isEmpty()) {
            if (!MapAttentionLocationInfoManager::shareInstance().insertModels(points)) {
                object.insert(QStringLiteral("failed"), true);
            } else {
                // The server speaks in milliseconds and the app in seconds: 1500 becomes 1.5.
                object.insert(QStringLiteral("begin_time"), PNDictionary::doubleForKey(data, QStringLiteral("begin_time")) / 1000.0);
                object.insert(QStringLiteral("end_time"), PNDictionary::doubleForKey(data, QStringLiteral("end_time")) / 1000.0);
            }
        }
        // Posted after the insert, so a listener that reads the table on this signal finds the new
        // points.
        platform::NotificationCenter::defaultCenter().post(notification, object);
    }, FailurePolicy::caller([panel, notification, told](const RequestAnswer&) {
        if (panel) panel->setHidden(true);
        QVariantMap object = told;
        // The echoed values stay in the object, so the listener can tell which of several open
        // requests failed.
        object.insert(QStringLiteral("failed"), true);
        platform::NotificationCenter::defaultCenter().post(notification, object);
    }));
}

// No time is echoed here; the called uid, which the common path adds, is all a listener gets to
// match the answer.
void GetData::getMapAttentionLastDayLocationInfoByCalled(const QString& calledUid, const QString& callingUid) {
    downloadMapAttentionPoints(kSameDay, {{QStringLiteral("calling_uid"), callingUid},
                                          {QStringLiteral("called_uid"), calledUid}},
                               kPostMapDataLastDay, {});
}

void GetData::getMapAttentionSometimeToNowLocationInfoByCalled(const QString& calledUid, const QString& callingUid,
                                                               double time) {
    downloadMapAttentionPoints(kByTimestamp, {{QStringLiteral("calling_uid"), callingUid},
                                              {QStringLiteral("called_uid"), calledUid},
                                              {QStringLiteral("gps_timestamp"), millisecondsText(time)}},
                               kPostMapDataSometimeToNow, {{QStringLiteral("asked_from"), time}});
}

// Begin and end are seconds, converted only for the request. The listener gets the original
// doubles back, so it can compare them with what it asked for without rounding through text. Their
// order is not checked here.
void GetData::getMapAttentionSometimeToSometimeLocationInfoByCalled(const QString& calledUid,
                                                                    const QString& callingUid, double begin,
                                                                    double end) {
    downloadMapAttentionPoints(kByInterval, {{QStringLiteral("calling_uid"), callingUid},
                                             {QStringLiteral("called_uid"), calledUid},
                                             {QStringLiteral("begin_time"), millisecondsText(begin)},
                                             {QStringLiteral("end_time"), millisecondsText(end)}},
                               kPostMapDataSometimeToSometime,
                               {{QStringLiteral("asked_begin"), begin}, {QStringLiteral("asked_end"), end}});
}
