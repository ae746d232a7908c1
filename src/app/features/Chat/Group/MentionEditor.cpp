/*
 * Edits input text around mentions. insertNames records each key it writes, and textAfterDeletion
 * later recognises a mention only by those recorded keys.
 */
#include "MentionEditor.h"

QString MentionEditor::insertNames(const QString& text, int loc, int len,
                                   const QStringList& names) {
    QString items;
    for (const QString& name : names) {
        if (name.isEmpty()) continue;
        const QString key = keyForName(name);
        nameKeys_.insert(key);
        items += key + QLatin1Char(' ');
    }
    // In a text of 5 characters, loc 9 and len 3 become start 5 and count 0, a plain append.
    const int start = qBound(0, loc, int(text.size()));
    const int count = qBound(0, len, int(text.size()) - start);
    QString out = text;
    out.replace(start, count, items);
    return out;
}

std::optional<QString> MentionEditor::textAfterDeletion(const QString& currentText,
                                                        const QString& removed, int loc,
                                                        int len) const {
    if (loc < 0 || len < 0 || loc > currentText.size()) return std::nullopt;
    // With more than len characters left behind loc, the deletion was inside the text and is left
    // alone.
    if (loc + len < currentText.size()) return std::nullopt;
    QString before = currentText;
    before.insert(loc, removed);
    const int end = qMin(loc + len, int(before.size()));
    // Every "@" before the deletion is a possible start: a name may itself hold "@".
    for (int p = qMin(loc, int(before.size())) - 1; p >= 0; --p) {
        if (before.at(p) != QLatin1Char('@')) continue;
        // For "hi @Ann" losing its last "n" (loc 6, len 1), end is 7 and p 3 gives "@Ann", so "hi
        // " is answered.
        if (nameKeys_.contains(before.mid(p, end - p))) return before.left(p);
    }
    return std::nullopt;
}
