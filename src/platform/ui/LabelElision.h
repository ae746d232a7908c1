#pragma once
// One-line labels that shorten a text too long for them with "…" at the end, as the phone's
// labels do, instead of cutting it off inside a character. The label keeps the whole text
// (text() is unchanged); only what it draws is shortened, and only while it does not fit.
//
//   platform::elideWhenLong(nameLabel);
class QLabel;
class QString;

namespace platform {

// From now on the label draws its text elided to its width whenever it does not fit. Meant
// for plain, one-line labels; a label that wraps words or holds several lines draws as before.
void elideWhenLong(QLabel* label);
bool elidesWhenLong(const QLabel* label);
// What the label shows: its text, elided to its width when it elides and does not fit.
QString shownText(const QLabel* label);

}  // namespace platform
