#pragma once
// Text helpers: trimming, pinyin of Chinese names, URL finding, measuring for layout, the
// "byte" length of input limits, items by regular expression, time parsing and the colour of
// a hex text.
#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

#include "foundation/PNRange.h"

class QColor;
class QFont;

// How laid-out text breaks its lines.
enum class PNLineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct PNParagraphStyle {
    PNLineBreakMode lineBreakMode = PNLineBreakMode::WordWrap;
    double lineSpacing = 0;  // extra points between lines
};

namespace PNString {

QString stringWithInteger(qint64 value);
// Without white space and line breaks at both ends.
QString trim(const QString& text);
// Mandarin transliterated to Latin letters without diacritics, syllables separated by blanks
// ("中国" gives "zhong guo"); other characters pass through.
QString pinYin(const QString& text);
// The first character of the upper-cased pinyin; "" for the empty text.
QString firstCharactor(const QString& text);
// The text followed by the other, or the text itself when the other is empty.
QString appendNewString(const QString& text, const QString& other);
bool isContains(const QString& text, const QString& part);
// NO for a null part.
bool contains(const QString& text, const QString& part);
// The text as searches compare it, ignoring case and diacritics: canonically decomposed, its
// combining marks dropped, case-folded. Fold a list once and each query once; then a plain
// QString::contains on the folded forms is the "contains, ignoring case and diacritics" test.
QString searchFold(const QString& text);
// Whether the text contains the part, ignoring case and diacritics (both folded here).
bool containsIgnoringCaseAndMarks(const QString& text, const QString& part);

// Matches of the web-address pattern (the scheme is optional: a bare host with a two- to
// six-letter ending or a dotted IPv4 number counts).
QStringList findUrls(const QString& text);
QString findFirstUrl(const QString& text);  // null when none
// The positions of those matches, in order.
QList<PNRange> findUrlRanges(const QString& text);
// YES when the trimmed text is exactly one web address.
bool isAvailableUrl(const QString& text);
// The first address of the stricter pattern, "http://" put before it when it has no "http".
QString searchUsedUrl(const QString& text);

QColor color(const QString& hexText);

// Non-zero bytes of the UTF-16 form: a Latin character counts 1, a Chinese one 2.
qsizetype lenghtForBytes(const QString& text);
// Every non-overlapping occurrence removed, left to right.
QString removeSubstring(const QString& text, const QString& part);
// A text standing where a dictionary was expected answers "" for any key.
inline QString stringForKey(const QString&, const QString&) { return QStringLiteral(""); }
inline QString objectForKey(const QString&, const QString&) { return QStringLiteral(""); }

// Each range (positions in the unchanged text, ascending, not overlapping) replaced by the
// replacement.
QString replaceCharactersAtIndexes(const QString& text, const QList<PNRange>& ranges,
                                   const QString& replacement);

// The texts of a capture group in every match (case-insensitive); nothing for a null or bad
// pattern (a bad one is logged). A match in which the group took no part adds nothing.
std::optional<QStringList> itemsForPattern(const QString& text, const QString& pattern,
                                           int captureGroupIndex = 0);
// The group's text in the first match, "" when nothing matches; nothing for a null or bad
// pattern.
std::optional<QString> itemForPattern(const QString& text, const QString& pattern,
                                      int captureGroupIndex = 0);

// Seconds since 1970 of the text read with the pattern in the current time zone; 0 when it
// does not parse. The local form adds the zone's offset from GMT.
double timeIntervalFromString(const QString& text, const QString& pattern);
double localTimeIntervalFromString(const QString& text, const QString& pattern);

// Measuring, in points.
QSizeF sizeNormalWithFont(const QString& text, const QFont& font);
double heightWithFont(const QString& text, const QFont& font, double limitWidth);
double widthWithFont(const QString& text, const QFont& font, double limitHeight);
QSizeF sizeWithFontLimitWidth(const QString& text, const QFont& font, double width,
                              const PNParagraphStyle& style = {});
QSizeF sizeWithFontLimitHeight(const QString& text, const QFont& font, double height,
                               const PNParagraphStyle& style = {});
double heightWithFont(const QString& text, const QFont& font, double limitWidth,
                      const PNParagraphStyle& style);

}  // namespace PNString

class CBRegularExpressionManager {
public:
    // The ranges of all matches (case-insensitive), in order; nothing for a bad pattern
    // (logged "ERROR: <reason>").
    static std::optional<QList<PNRange>> itemIndexesWithPattern(const QString& pattern,
                                                               const QString& text);
};
