#pragma once
// The people a pass of chat pushes names. The frames the link reads in one turn of the event
// loop (a burst, a push box replay) name the same few senders again and again, and finding a
// person reads the store (friend, qun member and organisation member rows, then the person) and
// builds his record: while the pass is open a person found is kept for the rest of it. The pass opens with the first stored chat push and closes once the screens have been told
// of its messages, or when a push of another kind comes in between (it may change people).
// A person not found is looked up again every time, so that one saved meanwhile (the server's
// answer about an unknown sender) is found. A kept person is the store's live record: a save of
// that record during the pass is seen at once, and so is its person's record (a member's name
// is his person's), which the pass holds with him: the store keeps a record in memory only while
// someone holds it, and reading it again for every push of the sender was most of a push's cost.
// The groups a pass names (a qun, an organisation) and the senders' member rows there are kept
// the same way; a group or member deleted meanwhile is looked up again. A pass that ends keeps
// them for the next while nothing in the store changes: a burst's next socket read names the
// same people, and any change (a person saved from the server's answer, a friend added) lets
// them go.
#include <QtCore/QString>

#include <memory>

class CD_Organization;
class CD_OrganizationUser;
class CD_Qun;
class CD_QunUser;
class CD_User;
class CD_User_Protocol;

namespace pushpass {

// The person of the uid as GetData::getUserInfoFromDBBy finds him.
std::shared_ptr<CD_User_Protocol> personOf(const QString& uid);
// The stored person of the uid as CD_UserManager::getUserByUid finds him; `read` as there.
std::shared_ptr<CD_User> storedUserOf(const QString& uid, bool* read);
// The stored qun and organisation, as CD_QunManager::getQunByQid and
// CD_OrganizationManager::getOrganizationByOrgId find them.
std::shared_ptr<CD_Qun> qunOf(const QString& qid);
std::shared_ptr<CD_Organization> organizationOf(const QString& orgId);
// The member rows of the uid, as CD_QunUserManager::getQunUserByUid and
// CD_OrganizationUserManager::getOrganizationUserByUid find them.
std::shared_ptr<CD_QunUser> qunMemberOf(const QString& uid, const QString& qid);
std::shared_ptr<CD_OrganizationUser> organizationMemberOf(const QString& uid, const QString& orgId);

// Opens the pass (on the main thread; elsewhere the look-ups always read the store). The
// people the last pass kept are kept on only when the store has not changed since it ended.
void open();
// Ends the pass: its people are kept for the next one, as long as the store does not change
// (ObjectStore::changeCount) and they are not too many.
void end();
// Closes the pass and lets go of the people kept.
void close();

}  // namespace pushpass
