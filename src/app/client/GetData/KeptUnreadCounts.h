#pragma once
// The unread counts of a user's conversations over a logout and his next login. A logout
// deletes his conversation database, and the server keeps no record of what he has read, so
// the counts are set aside in his own user-defaults key first (keepAside, with the database
// still open) and added back to the rows his next conversation fetch made (takeBack).
#include <QtCore/QString>

namespace KeptUnreadCounts {

// Adds the counts of the user's listed conversations to those he has set aside already (a
// login whose fetch never came applied none of them). False, keeping nothing, for a uid that
// names no key of his own.
bool keepAside(const QString& uid);

// Adds the user's set-aside counts to his stored conversations, on top of what they count now;
// a count of a conversation that is not listed any more is dropped. The set-aside counts are
// cleared once added. True when some row's count grew. Nothing is cleared while the table
// cannot be read or written: the next fetch tries again.
bool takeBack(const QString& uid);

// The user-defaults key of the user's set-aside counts; empty for a uid that names no key of
// his own.
QString keyFor(const QString& uid);

}  // namespace KeptUnreadCounts
