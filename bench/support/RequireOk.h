#pragma once
// A bench whose set-up fails stops at once, naming the place and the reason, instead of timing
// statements that never ran or crashing on a handle that was never made.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace benchsupport {

// Stops the program when a set-up step answered NO.
inline void require(bool ok, const char* what,
                    std::source_location where = std::source_location::current()) {
    if (ok) return;
    std::fprintf(stderr, "%s:%u: %s failed\n", where.file_name(), unsigned(where.line()), what);
    std::exit(EXIT_FAILURE);
}

// Stops the program when SQLite answered anything but SQLITE_OK.
inline void requireOk(int rc, std::source_location where = std::source_location::current()) {
    if (rc == SQLITE_OK) return;
    std::fprintf(stderr, "%s:%u: SQLite answered %d (%s)\n", where.file_name(),
                 unsigned(where.line()), rc, sqlite3_errstr(rc));
    std::exit(EXIT_FAILURE);
}

}  // namespace benchsupport
