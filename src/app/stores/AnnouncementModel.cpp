/*
 * Fills announcement records, passes praise flags on to the per-announcement praise store, and
 * carries a read mark from the reporter back to the stored copy. The reporter is one process-wide
 * function behind a mutex and has to be installed before read marks can go out. Its success answer
 * updates the stored row first, then the caller's record if that is still alive, then runs the
 * completion.
 */
#include "AnnouncementModel.h"

#include <QtCore/QLoggingCategory>

#include <mutex>

#include "AnnouncementChatManager.h"
#include "CD_Org_Ann_IsEulogizedManager.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

std::mutex gReadMarkMutex;
AnnouncementModel::ReadMarkReporter gReadMarkReporter;

}  // namespace

AnnouncementModel AnnouncementModel::initModelWithDictionary(const QVariantMap& dict) {
    AnnouncementModel record = create<AnnouncementModel>(dict);
    // The record is filled first because the setter needs its id. A null value leaves the praise
    // mark untouched, unlike false, which is handed on.
    for (const QString& key :
         {QStringLiteral("is_my_eulogized"), QStringLiteral("is_my_eulogized_new")}) {
        const auto it = dict.constFind(key);
        if (it != dict.constEnd() && !it->isNull()) record.setIs_my_eulogized_new(it->toBool());
    }
    return record;
}

bool AnnouncementModel::is_my_eulogized_new() const {
    if (org_notice_board_id.isEmpty()) return false;
    return CD_Org_Ann_IsEulogizedManager::getStatusByAnnId(org_notice_board_id);
}

void AnnouncementModel::setIs_my_eulogized_new(bool flag) const {
    if (org_notice_board_id.isEmpty()) return;
    CD_Org_Ann_IsEulogizedManager::setEulogizedByAnnId(org_notice_board_id, flag);
}

void AnnouncementModel::setIs_my_eulogized(bool flag) {
    setIs_my_eulogized_new(flag);
    is_my_eulogized = flag;
}

QString AnnouncementModel::readMarkId() const {
    return ori_notice_id.isEmpty() ? org_notice_board_id : ori_notice_id;
}

void AnnouncementModel::setReadMarkReporter(ReadMarkReporter reporter) {
    std::lock_guard lock(gReadMarkMutex);
    gReadMarkReporter = std::move(reporter);
}

void AnnouncementModel::setAnnouncementReadedWithCallback(
    const std::shared_ptr<AnnouncementModel>& record,
    std::function<void(std::shared_ptr<AnnouncementModel>)> completion) {
    if (!record) return;
    // The reporter is copied under the lock and called after it is released, so a reporter that
    // installs another one cannot deadlock on this non-recursive mutex.
    ReadMarkReporter reporter;
    {
        std::lock_guard lock(gReadMarkMutex);
        reporter = gReadMarkReporter;
    }
    if (!reporter) return;  // nobody reports read marks yet: it fails quietly
    // The pending answer does not keep the record alive, which is why both ids are captured by
    // value.
    std::weak_ptr<AnnouncementModel> weak = record;
    // The mark goes out under the first-published id, but the stored copy is this one (its
    // own id and organisation): a relayed copy would otherwise never turn read.
    reporter(record->to_org_id, record->readMarkId(),
             [weak, copyId = record->org_notice_board_id, orgId = record->to_org_id,
              completion = std::move(completion)](bool ok) {
                 if (!ok) return;
                 // The row is read afresh because updateModel rewrites nearly every column;
                 // writing the caller's record could undo changes stored while the report was
                 // under way.
                 if (auto stored = AnnouncementChatManager::getModelByID(copyId, orgId); stored && !stored->isRead) {
                     stored->isRead = true;
                     if (!AnnouncementChatManager::updateModel(*stored))
                         qCWarning(lcDatabase) << "the read mark of an announcement copy was not stored";
                 }
                 const std::shared_ptr<AnnouncementModel> held = weak.lock();
                 if (held) held->isRead = true;
                 if (completion) completion(held);
             });
}
