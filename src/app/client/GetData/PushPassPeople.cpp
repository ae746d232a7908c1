#include "PushPassPeople.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QThread>

#include "GetData.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_Protocol.h"

namespace pushpass {
namespace {

struct Kept {
    bool open = false;
    QHash<QString, std::shared_ptr<CD_User_Protocol>> people;
    QHash<QString, std::shared_ptr<CD_User>> storedUsers;
};

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

Kept& pass() {
    static Kept kept;
    return kept;
}

// The pass's people, or nullptr when no pass is open on this thread.
Kept* openPass() {
    Kept& kept = pass();
    return kept.open && onMainThread() ? &kept : nullptr;
}

}  // namespace

std::shared_ptr<CD_User_Protocol> personOf(const QString& uid) {
    Kept* kept = openPass();
    if (!kept) return GetData::getUserInfoFromDBBy(uid);
    if (const auto it = kept->people.constFind(uid); it != kept->people.constEnd()) return *it;
    auto person = GetData::getUserInfoFromDBBy(uid);
    if (person) kept->people.insert(uid, person);
    return person;
}

std::shared_ptr<CD_User> storedUserOf(const QString& uid, bool* read) {
    Kept* kept = openPass();
    if (kept) {
        if (const auto it = kept->storedUsers.constFind(uid); it != kept->storedUsers.constEnd()) {
            if (read) *read = true;
            return *it;
        }
        // A person the pass found as himself (no friend or member row names him) is the stored
        // person this look-up finds.
        if (auto user = std::dynamic_pointer_cast<CD_User>(kept->people.value(uid))) {
            kept->storedUsers.insert(uid, user);
            if (read) *read = true;
            return user;
        }
    }
    auto user = CD_UserManager::getUserByUid(uid, read);
    if (kept && user) kept->storedUsers.insert(uid, user);
    return user;
}

void open() {
    if (onMainThread()) pass().open = true;
}

void close() {
    if (!onMainThread()) return;
    Kept& kept = pass();
    kept.open = false;
    kept.people.clear();
    kept.storedUsers.clear();
}

}  // namespace pushpass
