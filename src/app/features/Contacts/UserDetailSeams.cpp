/*
 * Builds the one shared seams object on first use, with callable defaults for tagEntries and
 * isMapAttended; the rest start empty.
 */
#include "UserDetailSeams.h"

UserDetailSeams& UserDetailSeams::shared() {
    static UserDetailSeams seams = [] {
        UserDetailSeams s;
        s.tagEntries = [](int, const QString&, const QString&) -> std::optional<QVariantList> {
            return std::nullopt;
        };
        s.isMapAttended = [](const QString&) { return false; };
        return s;
    }();
    return seams;
}
