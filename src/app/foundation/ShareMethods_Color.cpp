// The message colour table: ten fixed colours by index 1 to 10, each with its hex code and the
// signed ARGB number older messages carry; anything else draws in the theme's text colour.
#include "foundation/ShareMethodsCore.h"

#include <QtGui/QColor>

#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"

namespace {

struct MessageColourEntry {
    const char* hex;
    const char* argb;
};

constexpr MessageColourEntry kMessageColours[] = {
    {"e60012", "-7274493"},  {"f08300", "-3441152"},  {"ffd900", "-459008"},
    {"0a9400", "-16347136"}, {"005e15", "-16696815"}, {"00a36f", "-16736150"},
    {"007cbc", "-16759665"}, {"004691", "-16772721"}, {"001c58", "-16645057"},
    {"111111", "-15856114"},
};

// The integer value of a text's leading decimal digits (with sign), 0 when there are none.
qint64 leadingInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    const qsizetype digits = i;
    while (i < t.size() && t[i].isDigit()) ++i;
    if (i == digits) return 0;
    return t.left(i).toLongLong();
}

}  // namespace

QString ShareMethodsCore::descriptionColorStringByIndex(qint64 index) {
    if (index >= 1 && index <= 10) return QString::fromLatin1(kMessageColours[index - 1].hex);
    return PNColor::c()->pn_text_black();
}

qint64 ShareMethodsCore::getColorTypeByBinaryValue(const QVariant& code) {
    // A JSON null in a record's colour field is what older servers sent for the default
    // (the last, near-black) colour.
    if (code.typeId() == QMetaType::Nullptr) return 10;
    return getColorTypeByBinaryString(code.toString());
}

qint64 ShareMethodsCore::getColorTypeByBinaryString(const QString& code) {
    for (qint64 i = 0; i < 10; ++i)
        if (code == QLatin1String(kMessageColours[i].argb)) return i + 1;
    return 0;
}

QColor ShareMethodsCore::descriptionColorByColorString(const QString& code) {
    if (code.isEmpty()) return PNString::color(PNColor::c()->pn_text_black());
    if (leadingInteger(code) < 0) return PNString::color(descriptionColorStringByIndex(getColorTypeByBinaryString(code)));
    return PNString::color(code);
}

QColor ShareMethodsCore::getTextColorByColorType(qint64 index) {
    return PNString::color(descriptionColorStringByIndex(index));
}

QString ShareMethodsCore::getBinaryStringByColorType(qint64 index) {
    if (index >= 1 && index <= 10) return QString::fromLatin1(kMessageColours[index - 1].argb);
    return QStringLiteral("");
}

QColor ShareMethodsCore::colorWithHexString(const QString& text) {
    QString s = text.trimmed().toUpper();
    if (s.size() < 6) return QColor(Qt::transparent);
    if (s.startsWith(QLatin1String("0X"))) s.remove(0, 2);
    if (s.startsWith(u'#')) s.remove(0, 1);
    QString alphaText;
    if (s.size() == 8) {
        alphaText = s.left(2);
        s.remove(0, 2);
    }
    if (s.size() < 6) return QColor(Qt::transparent);
    // A pair that is not hex reads 0, as the scanner the colour codes were written for did.
    const auto pair = [](const QString& p) {
        bool ok = false;
        const int v = p.toInt(&ok, 16);
        return ok ? v : 0;
    };
    const int alpha = alphaText.isEmpty() ? 255 : pair(alphaText);
    return QColor(pair(s.mid(0, 2)), pair(s.mid(2, 2)), pair(s.mid(4, 2)), alpha);
}
