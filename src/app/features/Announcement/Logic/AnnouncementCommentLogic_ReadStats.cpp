// Read marks, readers, read figures and the comment spreadsheet of announcements.
#include <QtCore/QLoggingCategory>

#include "AnnouncementCommentLogic.h"
#include "AnnouncementRequest.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_StatisticsManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/PNExportFile.h"
#include "uikit/UINotify.h"
#include "foundation/Dispatch.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// The keys shared by the read mark, the readers and both statistics requests. The announcement's
// id goes under "user_org_notice_id" here, while the export below sends "org_notice_id".
QVariantMap readKeys(const QString& orgId, const QString& announceId) {
    return {{QStringLiteral("org_id"), orgId},
            {QStringLiteral("user_org_notice_id"), announceId},
            {QStringLiteral("my_uid"), GetData::data().myUid()}};
}

// Through the session's request panel; a failure (a refusal, no link, no reply in time) shows
// the toast and then does `after`.
void askShowing(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
                const QString& failedText, RequestAnswerCallback after = {}) {
    FailurePolicy onFailure = FailurePolicy::toast(failedText).fixedText();
    // A default `after` is an empty std::function, and then the toast is the whole reaction to a
    // failure. Callers that pass none are not told of it in any other way.
    if (after) onFailure = std::move(onFailure).then(std::move(after));
    annrequest::ask(route, params, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

// `done` hears once whether the mark was taken, also when no reply came.
void sendReadMark(const QString& orgId, const QString& announceId, std::function<void(bool)> done) {
    // `done` is called without a check on both paths, so it must not be empty: calling an empty
    // std::function throws.
    askShowing(
        AnnouncementCommentLogic::kReadRoute, readKeys(orgId, announceId),
        [done](const QVariantMap&) { done(true); }, AnnouncementCommentLogic::kReadFailedText,
        [done](const RequestAnswer&) { done(false); });
}

// Serves both statistics requests, which differ in their route alone. After a failure the toast is
// shown and the callback is not called, so a screen must not wait for it to end a loading state.
void getStatistics(const QString& route, const QString& orgId, const QString& announceId,
                   std::function<void(AnnouncementCommentLogic::StatisticsPtr)> callback) {
    askShowing(route, readKeys(orgId, announceId), [callback = std::move(callback)](const QVariantMap& reply) {
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        // The organisations first, so that the screens can name every subordinate.
        const QVariantMap orgs = data.value(QStringLiteral("org_map")).toMap();
        // Entries that are no maps are skipped; the keys of the map are not used.
        for (auto it = orgs.cbegin(); it != orgs.cend(); ++it)
            if (it.value().typeId() == QMetaType::QVariantMap) CD_OrganizationManager::saveWithDictionary(it.value().toMap());
        const auto stored =
            CD_Org_Ann_StatisticsManager::saveWithDictionary(data.value(QStringLiteral("org_notice_statistics")).toMap());
        if (callback) callback(stored);
    }, AnnouncementCommentLogic::kStatisticsFailedText);
}

}  // namespace

// Tells the server first and marks the local copy after its consent, so the store does not claim a
// read mark the server refused. The server gets announceId, while localId serves to find the copy
// when it is stored under another id: with announceId "7" and localId "x7", "7" is sent and "x7"
// is looked up.
void AnnouncementCommentLogic::setAnnouncementReadedByOrgId(
    const QString& orgId, const QString& announceId, std::function<void(std::optional<AnnouncementModel>)> callback,
    const QString& localId) {
    const QString copyId = localId.isEmpty() ? announceId : localId;
    sendReadMark(orgId, announceId, [orgId, copyId, callback = std::move(callback)](bool ok) {
        // After a failure the user has seen the toast, the copy stays unread and the callback is
        // not called.
        if (!ok) return;
        std::optional<AnnouncementModel> copy;
        // Without an organisation no copy is looked up. The callback still runs, with
        // std::nullopt, as it does when no copy is found: the mark was taken, but there is nothing
        // local to show.
        if (!orgId.isEmpty()) copy = AnnouncementChatManager::getModelByID(copyId, orgId);
        if (copy) {
            copy->isRead = true;
            if (!AnnouncementChatManager::updateModel(*copy))
                qCWarning(lcDatabase) << "the read mark of an announcement copy was not stored";
        }
        if (callback) callback(copy);
    });
}

// Lets AnnouncementModel send read marks through a function it is given, which has to be installed
// before the model can use it. The reporter captures nothing and can outlive this call. It sends
// the mark and reports the outcome through `done`, which must be callable; the stored copy is not
// changed here, unlike in setAnnouncementReadedByOrgId.
void AnnouncementCommentLogic::installReadMarkReporter() {
    AnnouncementModel::setReadMarkReporter(
        [](const QString& orgId, const QString& annId, std::function<void(bool)> done) {
            sendReadMark(orgId, annId, std::move(done));
        });
}

// Stores the members of the reply and sorts them into read and unread. After a failure the toast
// is shown and the callback is not called.
void AnnouncementCommentLogic::getOrgUsersByAnnounceId(const QString& announceId, const QString& orgId,
                                                       std::function<void(const Readers&)> callback) {
    askShowing(kReadersRoute, readKeys(orgId, announceId), [orgId, callback = std::move(callback)](const QVariantMap& reply) {
        Readers readers;
        for (const QVariant& entry : reply.value(QStringLiteral("data")).toList()) {
            const QVariantMap member = entry.toMap();
            const MemberPtr stored = CD_OrganizationUserManager::saveWithDictionary(member, orgId);
            // A member that could not be stored appears in neither list, so the two together can
            // be shorter than the reply. The read flag is taken from the reply's entry, because it
            // concerns this announcement and not the member.
            if (!stored) continue;
            (PNDictionary::boolForKey(member, QStringLiteral("had_read_the_notice")) ? readers.read : readers.unread)
                << stored;
        }
        if (callback) callback(readers);
    }, kReadersFailedText);
}

void AnnouncementCommentLogic::getAnnouncementStatisticsByOrgId(const QString& orgId, const QString& announceId,
                                                                std::function<void(StatisticsPtr)> callback) {
    getStatistics(kStatisticsRoute, orgId, announceId, std::move(callback));
}

void AnnouncementCommentLogic::getAnnouncementStatisticsContainDirectByOrgId(
    const QString& orgId, const QString& announceId, std::function<void(StatisticsPtr)> callback) {
    getStatistics(kStatisticsDirectRoute, orgId, announceId, std::move(callback));
}

AnnouncementCommentLogic::StatisticsPtr AnnouncementCommentLogic::getStatisticsModelFromDbByAnnounceId(
    const QString& announceId, const QString& orgId) {
    return CD_Org_Ann_StatisticsManager::getModelByAnnounceId(announceId, orgId);
}

// Fetches the spreadsheet by a direct HTTP request with the session's token instead of
// annrequest::ask, so no toast is shown from here: refusals and failed saves reach the user only
// through what the callback does.
void AnnouncementCommentLogic::exportAnnouncementCommentByAnnounceId(const QString& announceId,
                                                                     std::function<void(const RtData&)> callback,
                                                                     std::function<void(double)> progress) {
    GetData& session = GetData::data();
    const QVariantMap params{{QStringLiteral("my_uid"), session.myUid()},
                             {QStringLiteral("org_notice_id"), announceId},
                             {QStringLiteral("token"), session.strHttpToken()}};
    // Shared by pointer because the lambda is copied when it is passed on: a bool captured by
    // value would belong to each copy, and a second result could then pass through another one.
    auto answered = std::make_shared<bool>(false);
    auto finish = [answered, callback = std::move(callback)](const RtData& result) {
        if (*answered) return;
        *answered = true;
        if (callback) callback(result);
    };
    Velaro::requestWithHttp(
        session.strHttpHost(), session.strHttpPort().toInt(), kExportRoute, params,
        [finish](const QVariant& reply) {
            RtData result = RtData::dataWithServerData(reply.toMap());
            // A refusal is handed on with the server's own code and message, before the data is
            // read as a file.
            if (!result.status()) return finish(result);
            const QVariantMap data = result.data().toMap();
            const QString path = PNExportFile::saveBase64(data.value(QStringLiteral("file_name")).toString(),
                                                          data.value(QStringLiteral("org_notice_comments_excel")));
            // Nothing saved is a failed export, never the path of an older file.
            finish(path.isEmpty() ? RtData::data(QVariant(), 0, QString()) : RtData::data(path, RtData::kSuccessCode, {}));
        },
        nullptr, std::move(progress));
}
