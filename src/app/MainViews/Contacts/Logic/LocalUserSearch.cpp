/*
 * Searches people held in memory, section by section. Rows are folded with PNString::searchFold()
 * when added, and search() folds the typed text the same way, so both sides compare alike.
 */
#include "LocalUserSearch.h"

#include <QtCore/QSet>

#include "Foundation/PNStringExtension.h"
#include "Storage/CD_User_Protocol.h"

void LocalUserSearch::addSection(const QString& title) { sections_.append({title, {}}); }

void LocalUserSearch::addRow(const Row& row, const QString& pinyin, const QString& displayName) {
    if (!row) return;
    // A row added before any section gets one with an empty title.
    if (sections_.isEmpty()) addSection(QString());
    sections_.last().entries.append(
        {row, row->uid(), PNString::searchFold(pinyin), PNString::searchFold(displayName)});
}

void LocalUserSearch::addRow(const Row& row) {
    if (row) addRow(row, row->pinyin(), row->displayName());
}

QStringList LocalUserSearch::sectionTitles() const {
    QStringList out;
    for (const Rows& s : sections_) out.append(s.title);
    return out;
}

QList<LocalUserSearch::Section> LocalUserSearch::search(const QString& text) const {
    QList<Section> out;
    out.reserve(sections_.size());
    const QString needle = PNString::searchFold(text);
    for (const Rows& s : sections_) {
        Section hits{s.title, {}};
        // Empty text finds nothing, yet each section is still returned, in order.
        if (!needle.isEmpty()) {
            QSet<QString> uids;
            for (const Entry& e : s.entries) {
                if (e.pinyin.contains(needle)) {
                    hits.hits.append(e.row);
                    uids.insert(e.uid);
                }
            }
            // Pinyin matches come first, then name matches. The uid set keeps someone who matches
            // both from appearing twice.
            for (const Entry& e : s.entries) {
                if (!uids.contains(e.uid) && e.name.contains(needle)) {
                    hits.hits.append(e.row);
                    uids.insert(e.uid);
                }
            }
        }
        out.append(std::move(hits));
    }
    return out;
}
