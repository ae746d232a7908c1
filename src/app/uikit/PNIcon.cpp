/*
 * Draws icon-font glyphs into images and labels. iconFont registers the font and reads the table
 * of the app's codes once, on first use, and both font requests and glyph lookups go through it,
 * so load is just a way to pay that cost early. A PNIcon carries the untranslated code with its
 * font and colour as attributes. The code becomes a glyph as late as imageWithSize, where the
 * other image and view functions end up.
 */
#include "uikit/PNIcon.h"

#include "foundation/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSizeF>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

#include <mutex>

#include "foundation/PNStringExtension.h"

Q_LOGGING_CATEGORY(lcIcon, "pellion.widgets.icon")

namespace {

// Font Awesome 4.7 as Debian installs it (fonts-font-awesome).
constexpr const char* kIconFontFile = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
// The family asked for when registering the file fails; otherwise the name the font itself reports
// replaces it.
constexpr const char* kIconFontFamily = "FontAwesome";

struct Glyph {
    QString text;
    QString name;
};

struct IconFont {
    QString family = QString::fromLatin1(kIconFontFamily);
    QHash<QString, Glyph> glyphs;  // by the app's code
};

// Lines: app code, Font Awesome code point, Font Awesome name, meaning ('#' starts a comment).
QHash<QString, Glyph> readGlyphTable(const QString& path) {
    // A file that cannot be opened gives an empty table, and glyphForCode then returns each code
    // unchanged.
    QHash<QString, Glyph> glyphs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIcon) << "icon table missing:" << path;
        return glyphs;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList cols = line.split(u'\t');
        bool okCode = false, okGlyph = false;
        const uint code = cols.value(0).toUInt(&okCode, 16);
        const uint glyph = cols.value(1).toUInt(&okGlyph, 16);
        // A missing column reads as an empty string, fails to parse and drops the line. Both
        // values must fit in one QChar, since the table is keyed and drawn by single UTF-16 units.
        // When a code appears twice, the later line wins.
        if (!okCode || !okGlyph || code > 0xFFFF || glyph > 0xFFFF) continue;
        glyphs.insert(QString(QChar(char16_t(code))), Glyph{QString(QChar(char16_t(glyph))), cols.value(2)});
    }
    return glyphs;
}

// The font and table are filled inside call_once and not changed afterwards, so the returned
// reference stays valid and can be read without a lock. The first call needs a running
// QGuiApplication, because it uses the font database.
const IconFont& iconFont() {
    static IconFont font;
    static std::once_flag once;
    std::call_once(once, [] {
        // A missing font file leaves the font unregistered; glyphs then come out in the default
        // font. The family may also be known to the system already.
        // The system's fonts are listed first, whenever this runs: added to a database not yet
        // listed, the icon font draws its glyphs a pixel off from where they are drawn when it
        // is added to a listed one.
        (void)QFontDatabase::families();
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontFile));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty()) font.family = families.first();
        font.glyphs = readGlyphTable(platform::Paths::resources() + QStringLiteral("/icons/pn_icons.tsv"));
    });
    return font;
}

QColor colorFromHex(const QString& hex) { return PNString::color(hex); }

double screenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QLabel* imageView(const QImage& image) {
    auto* view = new QLabel;
    view->setPixmap(QPixmap::fromImage(image));
    // The pixmap is larger than its size in points on a dense screen: 30 pixels at a ratio of 1.5
    // make a label 20 wide.
    const QSizeF points = image.deviceIndependentSize();
    view->resize(qRound(points.width()), qRound(points.height()));
    return view;
}

}  // namespace

void PNIcon::load() { (void)iconFont(); }

QFont PNIcon::iconFontWithSize(double size) {
    QFont font(iconFont().family);
    // Qt does not accept a pixel size of 0 or less, so a size such as 0.3 becomes 1.
    font.setPixelSize(std::max(1, qRound(size)));
    // Without merging, a character the icon font lacks is not borrowed from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// The table's keys are single characters, so a longer text is not found and comes back whole;
// imageWithSize therefore translates character by character.
QString PNIcon::glyphForCode(const QString& code) {
    const auto it = iconFont().glyphs.constFind(code);
    return it == iconFont().glyphs.constEnd() ? code : it->text;
}

QString PNIcon::glyphNameForCode(const QString& code) { return iconFont().glyphs.value(code).name; }

// An empty code still sets the font size, so image() then gives a transparent square of that size.
PNIcon PNIcon::iconWithCode(const QString& code, double fontSize) {
    PNIcon icon;
    icon.fontSize_ = fontSize;
    if (!code.isEmpty()) {
        icon.string_.string = code;
        icon.string_.attributes.insert(QString::fromLatin1(kPNAttributeFont), iconFontWithSize(fontSize));
    }
    return icon;
}

QImage PNIcon::imageWithCode(const QString& code, double size) { return iconWithCode(code, size).image(); }

QImage PNIcon::imageWithCode(const QString& code, const QColor& color, double size) {
    PNIcon icon = iconWithCode(code, size);
    if (color.isValid()) icon.addAttribute(QString::fromLatin1(kPNAttributeForegroundColor), color);
    return icon.image();
}

QImage PNIcon::imageWithCodeHexColor(const QString& code, const QString& hexColor, double size) {
    return imageWithCode(code, hexColor.isEmpty() ? QColor() : colorFromHex(hexColor), size);
}

QLabel* PNIcon::imageViewWithCode(const QString& code, const QColor& color, double size) {
    return imageView(imageWithCode(code, color, size));
}

QLabel* PNIcon::imageViewWithCodeHexColor(const QString& code, const QString& hexColor, double size) {
    return imageView(imageWithCodeHexColor(code, hexColor, size));
}

QImage PNIcon::image() const { return imageWithSize(QSizeF(fontSize_, fontSize_)); }

QImage PNIcon::imageWithSize(const QSizeF& size) const {
    const double scale = screenScale();
    // Rounded up so that a fraction of a pixel is not lost: 15 points at a scale of 1.5 are 22.5
    // pixels and become 23. The minimum of 1 keeps the image from being null, which a painter
    // could not draw on.
    QImage image(QSize(std::max(1, qCeil(size.width() * scale)), std::max(1, qCeil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so that the painter works in points and the box below needs no scaling.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, so it is cleared even when there is no glyph to
    // draw.
    image.fill(Qt::transparent);
    if (string_.string.isEmpty()) return image;

    // The font attribute wins over fontSize_. An icon made at 20 and then given setFontSize(40)
    // draws a 20-pixel glyph in a 40-point square, unless its font attribute is replaced or
    // removed too.
    const QFont font = qvariant_cast<QFont>(
        string_.attributes.value(QString::fromLatin1(kPNAttributeFont), QVariant::fromValue(iconFontWithSize(fontSize_))));
    const QVariant colorValue = string_.attributes.value(QString::fromLatin1(kPNAttributeForegroundColor));
    const QColor color = colorValue.isValid() ? qvariant_cast<QColor>(colorValue) : QColor(Qt::black);

    QString text;
    for (const QChar ch : string_.string) text += glyphForCode(QString(ch));
    // The string's natural size, centred in the image; it may overflow a smaller image.
    const QFontMetricsF metrics(font);
    const QSizeF natural(metrics.horizontalAdvance(text), metrics.height());
    // The offsets turn negative for a glyph larger than the image: 24 wide in 20 starts at -2 and
    // loses 2 on each side. TextDontClip leaves the cutting to the image's edge.
    const QRectF box((size.width() - natural.width()) / 2, (size.height() - natural.height()) / 2,
                     natural.width(), natural.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    return image;
}

void PNIcon::addAttributes(const QVariantHash& attributes) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) addAttribute(it.key(), it.value());
}

void PNIcon::addAttribute(const QString& name, const QVariant& value) {
    // Attributes cover the whole string; an empty string has no characters to carry them.
    if (string_.string.isEmpty()) return;
    string_.attributes.insert(name, value);
}

void PNIcon::removeAttribute(const QString& name) { string_.attributes.remove(name); }

QVariantHash PNIcon::attribute(int) const {
    return string_.string.isEmpty() ? QVariantHash() : string_.attributes;
}

std::pair<int, int> PNIcon::rangeForAttributedText() const { return {0, int(string_.string.size())}; }

namespace PNString {

// The size comes before the colour here, the reverse of PNIcon's own functions. An empty colour
// adds no attribute, and the drawing then falls back to black.
PNIcon iconWithSize(const QString& code, double size, const QString& hexColor) {
    PNIcon icon = PNIcon::iconWithCode(code, size);
    if (!hexColor.isEmpty())
        icon.addAttribute(QString::fromLatin1(kPNAttributeForegroundColor), colorFromHex(hexColor));
    return icon;
}

QImage iconImageWithSize(const QString& code, double size, const QString& hexColor) {
    return iconWithSize(code, size, hexColor).image();
}

QLabel* iconViewWithSize(const QString& code, double size, const QString& hexColor) {
    return PNIcon::imageViewWithCodeHexColor(code, hexColor, size);
}

}  // namespace PNString
