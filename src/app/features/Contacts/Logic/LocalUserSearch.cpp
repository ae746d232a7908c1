/*
 * Loading does the costly work, so that search folds just the typed text and scans. Every row
 * added gets its two folded texts and a small number standing for its uid, and search uses those
 * numbers as indexes into a flat array of marks. Both members are cleared together, since the
 * entries' numbers mean nothing without the table that gave them.
 */
#include "LocalUserSearch.h"

#include <vector>

#include "foundation/PNStringExtension.h"
#include "stores/CD_User_Protocol.h"

void LocalUserSearch::clear() {
    sections_.clear();
    personIds_.clear();
}

void LocalUserSearch::addSection(const QString& title) { sections_.append({title, {}}); }

void LocalUserSearch::addRow(const Row& row, const QString& pinyin, const QString& displayName) {
    if (!row) return;
    if (sections_.isEmpty()) addSection(QString());
    const int person = int(personIds_.size());
    const auto known = personIds_.constFind(row->uid());
    // The size was read before this insert, so numbers run 0, 1, 2 without gaps. A uid met before,
    // even in another section, keeps its first number.
    sections_.last().entries.append({row, known == personIds_.cend() ? personIds_[row->uid()] = person : *known,
                                     PNString::searchFold(pinyin), PNString::searchFold(displayName)});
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
    std::vector<char> taken;
    std::vector<qsizetype> byName;
    for (const Rows& s : sections_) {
        Section hits{s.title, {}};
        if (!needle.isEmpty()) {
            // One walk: rows matching by pinyin are hits at once, rows matching only by name
            // wait until every pinyin hit of the section is known.
            taken.assign(size_t(personIds_.size()), 0);
            byName.clear();
            for (qsizetype i = 0; i < s.entries.size(); ++i) {
                const Entry& e = s.entries[i];
                if (e.pinyin.contains(needle)) {
                    hits.hits.append(e.row);
                    taken[size_t(e.person)] = 1;
                } else if (e.name.contains(needle)) {
                    byName.push_back(i);
                }
            }
            for (const qsizetype i : byName) {
                const Entry& e = s.entries[i];
                // Marks are reset for each section: a person already hit here is skipped, yet can
                // appear again under another title.
                if (taken[size_t(e.person)]) continue;
                taken[size_t(e.person)] = 1;
                hits.hits.append(e.row);
            }
        }
        out.append(std::move(hits));
    }
    return out;
}
