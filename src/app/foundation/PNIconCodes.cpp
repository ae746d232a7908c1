/*
 * Lists the characters from kFirst to kLast, both included, as one-character strings.
 */
#include "foundation/PNIconCodes.h"

namespace PNIconCodes {

QStringList all() {
    QStringList codes;
    codes.reserve(kLast - kFirst + 1);
    // kLast has to stay below 0xFFFF, or ++c would wrap to 0 and the loop would not end.
    for (char16_t c = kFirst; c <= kLast; ++c) codes.append(QString(QChar(c)));
    return codes;
}

}  // namespace PNIconCodes
