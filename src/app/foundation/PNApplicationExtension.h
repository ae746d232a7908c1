#pragma once
// Opening an address typed without a scheme.
#include <QtCore/QString>

namespace PNApplication {

// The text trimmed; "http://" put in front unless it contains "http:", "https:" or "ftp:"
// anywhere, in any case of letters.
QString availableURLString(const QString& text);
// Asks the application to open that address (only http and https open); answers whether it did.
bool openURLString(const QString& text);

}  // namespace PNApplication
