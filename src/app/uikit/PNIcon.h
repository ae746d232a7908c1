#pragma once
// Icons of the icon font: a code of PNIconCodes as a one-character string in the icon font,
// or as an image with the glyph centred in a square of the font size, in any size and colour.
// The app's own codes are drawn with Font Awesome glyphs chosen by meaning; the table lives in
// resources/icons/pn_icons.tsv.
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include "foundation/PNIconCodes.h"

class QLabel;
class QSizeF;

// Attribute names of an icon's string.
inline constexpr const char* kPNAttributeFont = "NSFont";                     // QFont
inline constexpr const char* kPNAttributeForegroundColor = "NSColor";         // QColor

// A string whose attributes cover all of it: the icon's code with its font and colour.
struct PNIconAttributedString {
    QString string;
    QVariantHash attributes;
};

class PNIcon {
public:
    // Registers the icon font with the font database; later calls do nothing. Every other
    // operation registers it first when needed.
    static void load();
    // The icon font at that size in points.
    static QFont iconFontWithSize(double size);
    // The glyph the icon font draws for a code (the code itself when the table has none).
    static QString glyphForCode(const QString& code);
    // The Font Awesome name chosen for a code, empty when the table has none.
    static QString glyphNameForCode(const QString& code);

    // An icon without a string for an empty code.
    static PNIcon iconWithCode(const QString& code, double fontSize);
    static QImage imageWithCode(const QString& code, double size);
    // An invalid colour keeps the default text colour (black).
    static QImage imageWithCode(const QString& code, const QColor& color, double size);
    // An empty hex text keeps the default text colour.
    static QImage imageWithCodeHexColor(const QString& code, const QString& hexColor, double size);
    // New image views sized to the image; the caller owns them.
    static QLabel* imageViewWithCode(const QString& code, const QColor& color, double size);
    static QLabel* imageViewWithCodeHexColor(const QString& code, const QString& hexColor, double size);

    // The glyph in a square of the font size.
    QImage image() const;
    // The glyph centred in an image of that size in points, at the screen's scale; a glyph
    // larger than the size is cut at the edges.
    QImage imageWithSize(const QSizeF& size) const;

    void addAttributes(const QVariantHash& attributes);
    void addAttribute(const QString& name, const QVariant& value);
    void removeAttribute(const QString& name);
    // The attributes of the first character; the argument is not used.
    QVariantHash attribute(int index = 0) const;
    // The whole string: 0 to its length.
    std::pair<int, int> rangeForAttributedText() const;

    const PNIconAttributedString& iconAttributedString() const { return string_; }
    void setIconAttributedString(const PNIconAttributedString& s) { string_ = s; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }

private:
    PNIconAttributedString string_;
    double fontSize_ = 0;
};

// The same operations on a code text.
namespace PNString {

PNIcon iconWithSize(const QString& code, double size, const QString& hexColor);
QImage iconImageWithSize(const QString& code, double size, const QString& hexColor);
QLabel* iconViewWithSize(const QString& code, double size, const QString& hexColor);

}  // namespace PNString
