/*
 * Keeps one process-wide set of setting senders: install replaces it whole, and current hands out
 * a copy whose gaps are filled with senders that answer false at once.
 */
#include "OrgSettingSenders.h"

namespace {

OrgSettingSenders& orgSettingSendersStore() {
    static OrgSettingSenders senders;
    return senders;
}

}  // namespace

void OrgSettingSenders::install(const OrgSettingSenders& senders) { orgSettingSendersStore() = senders; }

OrgSettingSenders OrgSettingSenders::current() {
    OrgSettingSenders s = orgSettingSendersStore();
    // Only the copy is filled, so a copy taken before install goes on answering false afterwards;
    // take a fresh one for each use.
    if (!s.setInvisible) s.setInvisible = [](const QString&, bool, Done done) { if (done) done(false); };
    if (!s.setBlackMsg) s.setBlackMsg = [](const QString&, bool, Done done) { if (done) done(false); };
    if (!s.setRing) s.setRing = [](const QStringList&, bool, Done done) { if (done) done(false); };
    if (!s.setVibration) s.setVibration = [](const QStringList&, bool, Done done) { if (done) done(false); };
    if (!s.setRemark) {
        s.setRemark = [](const QString&, const QString&, const QString&, Done done) { if (done) done(false); };
    }
    return s;
}
