#pragma once
// The signed-in uid as the stores see it (`myUid` of the server client). Until the server
// client sets a provider, the uid is the session key "k_my_uid" of the user defaults, which
// the login writes.
#include <QtCore/QString>

#include <functional>

namespace StorageSession {

QString myUid();
// A uid that may name a store file: letters, digits, '_' and '-' only, nothing else (not
// even a trailing line break).
bool isUsableUid(const QString& uid);
// Replaces where the uid comes from (the server client at start-up; tests). An empty
// function restores the user-defaults key.
void setMyUidProvider(std::function<QString()> provider);

}  // namespace StorageSession
