#pragma once
// The people a pass of chat pushes names. The frames the link reads in one turn of the event
// loop (a burst, a push box replay) name the same few senders again and again, and finding a
// person reads the store (friend, qun member and organisation member rows, then the person) and
// builds his record: while the pass is open a person found is kept for the rest of it. The pass opens with the first stored chat push and closes once the screens have been told
// of its messages, or when a push of another kind comes in between (it may change people).
// A person not found is looked up again every time, so that one saved meanwhile (the server's
// answer about an unknown sender) is found. A kept person is the store's live record: a save of
// that record during the pass is seen at once.
#include <QtCore/QString>

#include <memory>

class CD_User;
class CD_User_Protocol;

namespace pushpass {

// The person of the uid as GetData::getUserInfoFromDBBy finds him.
std::shared_ptr<CD_User_Protocol> personOf(const QString& uid);
// The stored person of the uid as CD_UserManager::getUserByUid finds him; `read` as there.
std::shared_ptr<CD_User> storedUserOf(const QString& uid, bool* read);

// Opens the pass (on the main thread; elsewhere the look-ups always read the store).
void open();
// Closes the pass and lets go of the people kept.
void close();

}  // namespace pushpass
