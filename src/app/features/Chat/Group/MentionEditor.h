#pragma once
// The mentions of a chat's input text, without the widget: inserting "@name " items and
// removing a whole mention with one backspace. The screen feeds it the bar's text changes and
// writes back the text it answers. Keys are "@" followed by the member's display name; once
// inserted, a key stays known for the life of the screen.
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class MentionEditor {
public:
    // The text with [loc, loc + len) replaced by "@A @B " for the names in order; each key is
    // remembered. Positions outside the text are clamped to it. Empty names are skipped.
    QString insertNames(const QString& text, int loc, int len, const QStringList& names);

    // After the bar removed `removed` from [loc, loc + len) of its text, leaving
    // `currentText`: the text to set when the deletion went into a known mention (the whole
    // mention goes at once), or nothing when the bar's own deletion stands. Deleting the
    // blank after a mention does not match; the next deletion, into the name, does. Names
    // holding "@" or blanks are matched whole.
    std::optional<QString> textAfterDeletion(const QString& currentText, const QString& removed,
                                             int loc, int len) const;

    const QSet<QString>& nameKeys() const { return nameKeys_; }
    static QString keyForName(const QString& name) { return QLatin1Char('@') + name; }

private:
    QSet<QString> nameKeys_;
};
