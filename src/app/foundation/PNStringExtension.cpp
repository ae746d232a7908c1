#include "foundation/PNStringExtension.h"

#include <QtCore/QHash>
#include <QtCore/QReadWriteLock>
#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "foundation/PNDateExtension.h"
#include "foundation/PNLogging.h"
#include "foundation/PNHexColor.h"

namespace PNString {
namespace {

const QString kUrlPattern = QStringLiteral(
    "((http|ftp|https)://)?(([a-zA-Z0-9\\._-]+\\.[a-zA-Z]{2,6})|([0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}"
    "\\.[0-9]{1,3}))(:[0-9]{1,5})*(/[a-zA-Z0-9\\&%_\\./-~-]*)?");
const QString kUsedUrlPattern = QStringLiteral(
    "((http[s]{0,1}|ftp)://[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/"
    "=<>]*)?)|([a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)");

const QRegularExpression& urlExpression() {
    static const QRegularExpression re(kUrlPattern);
    return re;
}

// A transliterator is not safe to share between threads: one per thread, made on first use.
icu::Transliterator* pinyinTransliterator() {
    thread_local std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            qCWarning(lcPNExtension) << "pinyin transliterator unavailable:" << u_errorName(status);
            made.reset();
        }
        return made;
    }();
    return t.get();
}

int wrapFlags(PNLineBreakMode mode) {
    switch (mode) {
        case PNLineBreakMode::WordWrap: return Qt::TextWordWrap;
        case PNLineBreakMode::CharWrap: return Qt::TextWrapAnywhere;
        default: return Qt::TextSingleLine;
    }
}

QSizeF layoutSize(const QString& text, const QFont& font, double width, double height,
                  const PNParagraphStyle& style) {
    const QFontMetricsF fm(font);
    const double w = width > 0 ? width : 1e6;
    const double h = height > 0 ? height : 1e6;
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, h), wrapFlags(style.lineBreakMode), text);
    double total = r.height();
    if (style.lineSpacing > 0 && r.height() > 0) {
        const int lines = std::max(1, int(std::lround(r.height() / fm.lineSpacing())));
        total += style.lineSpacing * (lines - 1);
    }
    return QSizeF(std::min(r.width(), w), total);
}

// The case-insensitive expression, or nothing (logged) when the pattern does not compile.
std::optional<QRegularExpression> compileOrLog(const QString& text, const QString& pattern) {
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    if (re.isValid()) return re;
    qCWarning(lcPNExtension).noquote()
        << QStringLiteral("Error for create regular expression:\nString: %1\nPattern %2\nError: %3\n")
               .arg(text, pattern, re.errorString());
    return std::nullopt;
}

}  // namespace

QString stringWithInteger(qint64 value) { return QString::number(value); }

QString trim(const QString& text) { return text.trimmed(); }

namespace {

// Transliteration is the slow part of storing contacts, and the same names come back in every
// organisation and qun a person is in: results the whole transliterator worked out are
// remembered, shared by all threads.
constexpr qsizetype kPinYinMemoLimit = 50000;

struct PinYinMemo {
    QReadWriteLock lock;
    QHash<QString, QString> results;
};

PinYinMemo& pinYinMemo() {
    static PinYinMemo memo;
    return memo;
}

QString transliterateWithIcu(const QString& text) {
    icu::Transliterator* t = pinyinTransliterator();
    if (!t) return text;
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    t->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// The transliterator tries thousands of its rules on every character (a name costs tens of
// microseconds), while over the common ideographs, ASCII letters and digits it acts
// character by character: each ideograph becomes its own syllable, and a blank separates an
// ideograph from a neighbouring ideograph or letter. Text made of those (and blanks) alone is
// put together from the syllables of its characters, each worked out once by the
// transliterator itself; anything else (other scripts, punctuation, and the four ideographs
// whose reading depends on what follows) takes the whole transliterator.
bool isComposableIdeograph(char16_t c) {
    return c >= 0x4E00 && c <= 0x9FFF && c != u'藏' && c != u'重' && c != u'沈' && c != u'秘';
}
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Digits and blanks pass through without separating anything.
bool isPassThrough(char16_t c) { return (c >= u'0' && c <= u'9') || c == u' '; }

struct SyllableMemo {
    QReadWriteLock lock;
    QHash<char16_t, QString> syllables;
};

// Each thread keeps the syllables it has used in front of the shared memo, so that a name's
// characters are read without taking a lock each.
// The reference holds until the thread's next call.
const QString& syllableOf(char16_t c) {
    thread_local QHash<char16_t, QString> mine;
    if (const auto found = mine.constFind(c); found != mine.constEnd()) return *found;
    static SyllableMemo memo;
    QString syllable;
    {
        QReadLocker locker(&memo.lock);
        syllable = memo.syllables.value(c);
    }
    if (syllable.isNull()) {
        syllable = transliterateWithIcu(QString(QChar(c)));
        QWriteLocker locker(&memo.lock);
        memo.syllables.insert(c, syllable);
    }
    return *mine.insert(c, syllable);
}

std::optional<QString> composedPinYin(const QString& text) {
    for (QChar q : text) {
        const char16_t c = q.unicode();
        if (!isComposableIdeograph(c) && !isAsciiLetter(c) && !isPassThrough(c)) return std::nullopt;
    }
    QString out;
    out.reserve(text.size() * 4);
    char16_t previous = 0;
    for (QChar q : text) {
        const char16_t c = q.unicode();
        const bool ideograph = isComposableIdeograph(c);
        if (previous) {
            const bool previousIdeograph = isComposableIdeograph(previous);
            if ((previousIdeograph && (ideograph || isAsciiLetter(c))) ||
                (ideograph && isAsciiLetter(previous)))
                out += QLatin1Char(' ');
        }
        if (ideograph) out += syllableOf(c);
        else out += q;
        previous = c;
    }
    return out;
}

// Only text outside ASCII can change.
bool needsPinYin(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return true;
    return false;
}

void rememberPinYin(const QString& text, const QString& result) {
    PinYinMemo& memo = pinYinMemo();
    QWriteLocker locker(&memo.lock);
    if (memo.results.size() >= kPinYinMemoLimit) memo.results.clear();
    memo.results.insert(text, result);
}

}  // namespace

QString pinYin(const QString& text) {
    if (!needsPinYin(text)) return text;
    // Put together from remembered syllables, a name costs about what looking it up would:
    // only what takes the whole transliterator is remembered, so that a book of names never
    // seen before does not fill (and clear) the memo for nothing.
    if (auto composed = composedPinYin(text)) return *composed;
    PinYinMemo& memo = pinYinMemo();
    {
        QReadLocker locker(&memo.lock);
        const auto found = memo.results.constFind(text);
        if (found != memo.results.constEnd()) return *found;
    }
    const QString result = transliterateWithIcu(text);
    rememberPinYin(text, result);
    return result;
}

QString firstCharactor(const QString& text) {
    const QString p = pinYin(text).toUpper();
    return p.isEmpty() ? QStringLiteral("") : p.left(1);
}

QString appendNewString(const QString& text, const QString& other) {
    return other.isEmpty() ? text : text + other;
}

bool isContains(const QString& text, const QString& part) { return text.contains(part); }

bool contains(const QString& text, const QString& part) {
    return !part.isNull() && text.contains(part);
}

QString searchFold(const QString& text) {
    // Plain ASCII, the usual pinyin, has nothing to decompose: only the case to fold.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        out.append(c);
    }
    return out.toCaseFolded();
}

bool containsIgnoringCaseAndMarks(const QString& text, const QString& part) {
    return searchFold(text).contains(searchFold(part));
}

QStringList findUrls(const QString& text) {
    QStringList out;
    auto it = urlExpression().globalMatch(text);
    while (it.hasNext()) out.append(it.next().captured(0));
    return out;
}

QList<PNRange> findUrlRanges(const QString& text) {
    QList<PNRange> out;
    auto it = urlExpression().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(0) > 0) out.append(PNRange{m.capturedStart(0), m.capturedLength(0)});
    }
    return out;
}

QString findFirstUrl(const QString& text) {
    const QRegularExpressionMatch m = urlExpression().match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool isAvailableUrl(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QRegularExpressionMatch m = urlExpression().match(t);
    return m.hasMatch() && m.capturedLength(0) == t.size();
}

QString searchUsedUrl(const QString& text) {
    static const QRegularExpression re(kUsedUrlPattern);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return QString();
    const QString url = m.captured(0);
    return url.contains(QLatin1String("http")) ? url : QStringLiteral("http://%1").arg(url);
}

QColor color(const QString& hexText) { return PNHexColor::colorWithHexString(hexText); }

qsizetype lenghtForBytes(const QString& text) {
    qsizetype n = 0;
    for (const QChar c : text) n += ((c.unicode() & 0xFF) != 0) + ((c.unicode() >> 8) != 0);
    return n;
}

QString removeSubstring(const QString& text, const QString& part) {
    if (part.isEmpty()) return text;
    QString out = text;
    out.remove(part);
    return out;
}

QString replaceCharactersAtIndexes(const QString& text, const QList<PNRange>& ranges,
                                   const QString& replacement) {
    QString out = text;
    qsizetype shift = 0;
    for (const PNRange& r : ranges) {
        const qsizetype at = r.location + shift;
        if (at < 0 || r.length < 0 || at + r.length > out.size()) break;  // outside the text
        out.replace(at, r.length, replacement);
        shift += replacement.size() - r.length;
    }
    return out;
}

std::optional<QStringList> itemsForPattern(const QString& text, const QString& pattern,
                                           int group) {
    if (pattern.isNull()) return std::nullopt;
    const auto re = compileOrLog(text, pattern);
    if (!re) return std::nullopt;
    QStringList out;
    auto it = re->globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (group <= m.lastCapturedIndex() && m.capturedStart(group) >= 0)
            out.append(m.captured(group));
    }
    return out;
}

std::optional<QString> itemForPattern(const QString& text, const QString& pattern, int group) {
    if (pattern.isNull()) return std::nullopt;
    const auto re = compileOrLog(text, pattern);
    if (!re) return std::nullopt;
    const QRegularExpressionMatch m = re->match(text);
    if (!m.hasMatch() || group > m.lastCapturedIndex()) return QStringLiteral("");
    return m.captured(group).isNull() ? QStringLiteral("") : m.captured(group);
}

double timeIntervalFromString(const QString& text, const QString& pattern) {
    const QDateTime t = PNDate::dateFromString(text, pattern);
    return t.isValid() ? double(t.toMSecsSinceEpoch()) / 1000.0 : 0.0;
}

double localTimeIntervalFromString(const QString& text, const QString& pattern) {
    const QDateTime t = PNDate::dateFromString(text, pattern);
    if (!t.isValid()) return 0.0;
    return double(t.toMSecsSinceEpoch()) / 1000.0 + t.offsetFromUtc();
}

QSizeF sizeNormalWithFont(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    return QSizeF(fm.horizontalAdvance(text), fm.height());
}

double heightWithFont(const QString& text, const QFont& font, double limitWidth) {
    const QSizeF one = sizeNormalWithFont(text, font);
    if (limitWidth <= 0) return one.height();
    return one.height() * std::ceil(one.width() / limitWidth);
}

double widthWithFont(const QString& text, const QFont& font, double limitHeight) {
    const QSizeF one = sizeNormalWithFont(text, font);
    if (limitHeight <= 0) return one.width();
    return one.width() * std::ceil(one.height() / limitHeight);
}

QSizeF sizeWithFontLimitWidth(const QString& text, const QFont& font, double width,
                              const PNParagraphStyle& style) {
    return layoutSize(text, font, width, 0, style);
}

QSizeF sizeWithFontLimitHeight(const QString& text, const QFont& font, double height,
                               const PNParagraphStyle& style) {
    return layoutSize(text, font, 0, height, style);
}

double heightWithFont(const QString& text, const QFont& font, double limitWidth,
                      const PNParagraphStyle& style) {
    return sizeWithFontLimitWidth(text, font, limitWidth, style).height();
}

}  // namespace PNString

std::optional<QList<PNRange>> CBRegularExpressionManager::itemIndexesWithPattern(
    const QString& pattern, const QString& text) {
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) {
        qCWarning(lcPNExtension).noquote() << QStringLiteral("ERROR: %1").arg(re.errorString());
        return std::nullopt;
    }
    QList<PNRange> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(PNRange{m.capturedStart(0), m.capturedLength(0)});
    }
    return out;
}
