#pragma once
// The database maintenance flag "ManageDataBase" of "Configure.plist" in the caches folder,
// which tells the main database what to do when it is next opened: 1 recreate the file,
// 2 empty its tables, -1 nothing.
//
// The configuration manager of the app shell owns that file; until it exists, the database
// reads and writes the one key through this seam, with the manager's rules: a missing key
// reads 0, and writing to a missing file writes nothing.
#include <QtCore/QString>

namespace DBConfigureFlag {

QString filePath();
int getDBManagerValue();
void setDBManagerValue(int value);

}  // namespace DBConfigureFlag
