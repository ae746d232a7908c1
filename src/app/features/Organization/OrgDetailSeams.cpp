/*
 * Holds the process-wide set of screen openers, created empty on first use.
 */
#include "OrgDetailSeams.h"

OrgDetailSeams& OrgDetailSeams::shared() {
    static OrgDetailSeams seams;
    return seams;
}
