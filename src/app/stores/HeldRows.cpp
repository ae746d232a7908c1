/*
 * Keeps one process-wide list of writer callbacks, keyed by owner pointer, and runs them all on
 * request, adding up the rows they gave up. The mutex guards the list but is not held while the
 * writers run.
 */
#include "HeldRows.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

#include <mutex>

#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace HeldRows {
namespace {

struct Writers {
    std::mutex mutex;
    QList<std::pair<const void*, Writer>> list;  // in the order of registration
};

Writers& writers() {
    static Writers* all = new Writers;  // lives for the run
    return *all;
}

}  // namespace

void addWriter(const void* owner, Writer writer) {
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    for (auto& entry : w.list) {
        if (entry.first == owner) {
            entry.second = std::move(writer);
            return;
        }
    }
    w.list.append({owner, std::move(writer)});
}

void removeWriter(const void* owner) {
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    w.list.removeIf([owner](const auto& entry) { return entry.first == owner; });
}

bool writeAll(Moment moment) {
    QList<Writer> run;
    {
        Writers& w = writers();
        std::lock_guard lock(w.mutex);
        // Copied first, so that a writer may itself register or remove one without locking the
        // mutex twice.
        for (const auto& entry : w.list) run << entry.second;
    }
    qsizetype lost = 0;
    // A loss does not stop the loop: writers that lose 2 and 3 rows give one notice for 5.
    for (const Writer& writer : run) lost += writer(moment);
    if (lost == 0) return true;
    const QString error = QStringLiteral("%1 rows held for a full disk could not be written").arg(lost);
    platform::NotificationCenter::defaultCenter().post(platform::store::ObjectStore::kChangesLostNotification,
                                                       QVariant(), {{QStringLiteral("error"), error}});
    return false;
}

}  // namespace HeldRows
