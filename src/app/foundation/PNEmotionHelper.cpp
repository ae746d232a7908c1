#include "foundation/PNEmotionHelper.h"

#include "foundation/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/PNApplicationExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/WebAddress.h"
#include "ui/Images.h"

namespace {

QString faceResourcesDir() {
    return QDir(platform::Paths::resources()).filePath(QStringLiteral("faces"));
}

// The strings of the root array of an XML property list.
QStringList readPlistStrings(const QString& path) {
    QStringList out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("array")) ++depth;
            else if (xml.name() == QLatin1String("string") && depth == 1) out.append(xml.readElementText());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("array")) {
            --depth;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table

PNEmotionHelper& PNEmotionHelper::shared() {
    static PNEmotionHelper helper;
    return helper;
}

namespace {

quint32 emotionTwoUnitKey(QChar a, QChar b) { return (quint32(a.unicode()) << 16) | b.unicode(); }

}  // namespace

PNEmotionHelper::PNEmotionHelper() {
    names_ = faceWords();
    names_.append(QString::fromUtf8(kExtraWord));
    // Matching a text against the table looks only at the words that can start at a position,
    // and a word's picture is looked up once here rather than by name at every match.
    for (int n = 0; n < names_.size(); ++n) {
        const QString& word = names_[n];
        pictures_.append(pictureIndexForKey(word));
        if (!word.isEmpty()) startsWord_[word[0].unicode()] = true;
        if (word.size() == 1) byFirstUnit_[word[0].unicode()].append(n);
        else if (word.size() > 1) byFirstTwoUnits_[emotionTwoUnitKey(word[0], word[1])].append(n);
    }
}

QList<int> PNEmotionHelper::candidatesAt(QStringView text, qsizetype at) const {
    QList<int> out;
    if (at < 0 || at >= text.size() || !startsWord_[text[at].unicode()]) return out;
    if (!byFirstUnit_.isEmpty()) out = byFirstUnit_.value(text[at].unicode());
    if (at + 1 < text.size()) {
        const auto it = byFirstTwoUnits_.constFind(emotionTwoUnitKey(text[at], text[at + 1]));
        if (it != byFirstTwoUnits_.constEnd()) {
            if (out.isEmpty()) return *it;
            out.append(*it);
            std::sort(out.begin(), out.end());
        }
    }
    return out;
}

QStringList PNEmotionHelper::faceWords() {
    static const QStringList words = readPlistStrings(faceResourcesDir() + QStringLiteral("/faceWords.plist"));
    return words;
}

QString PNEmotionHelper::imageNameForIndex(int i) { return QStringLiteral("emoji_01_%1.png").arg(i + 1); }

std::optional<PNEmotionPair> PNEmotionHelper::emotionForText(const QString& text) const {
    for (const QString& word : names_) {
        const qsizetype at = text.indexOf(word);
        if (at >= 0) return PNEmotionPair{word, PNRange{at, word.size()}};
    }
    return std::nullopt;
}

int PNEmotionHelper::pictureIndexForKey(const QString& word) const {
    const QString key = word == QString::fromUtf8(kExtraWord) ? QString::fromUtf8(kExtraWordPicture) : word;
    return int(names_.indexOf(key));
}

QImage PNEmotionHelper::emotionImageForKey(const QString& word) const {
    const int i = pictureIndexForKey(word);
    if (i < 0) return QImage();
    return platform::Images::named(imageNameForIndex(i)).toImage();
}

// ---------------------------------------------------------------------------------------------
// The pictures: a round face whose colour, eyes and mouth follow from its number, so that every
// key of the keyboard looks different and no picture file has to be shipped.

QImage PNEmotionHelper::drawFace(int i, int pixels) {
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = pixels;
    static const QColor kFills[] = {QColor(0xFF, 0xD4, 0x3B), QColor(0xFF, 0xB3, 0x47), QColor(0xFF, 0x8A, 0x80),
                                    QColor(0x8E, 0xD1, 0xFC), QColor(0xA5, 0xD6, 0x7B), QColor(0xCE, 0x93, 0xD8),
                                    QColor(0xFF, 0xE0, 0x82), QColor(0xB0, 0xBE, 0xC5)};
    const QColor fill = kFills[(i / 8) % 8];
    p.setPen(QPen(fill.darker(150), s * 0.05));
    p.setBrush(fill);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));

    const QColor ink(0x40, 0x2A, 0x10);
    p.setPen(QPen(ink, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(ink);
    // Eyes: dots, lines, arcs or crosses.
    const int eyes = (i / 2) % 4;
    for (double ex : {0.36, 0.64}) {
        const QPointF c(s * ex, s * 0.40);
        switch (eyes) {
        case 0: p.drawEllipse(c, s * 0.05, s * 0.06); break;
        case 1: p.drawLine(c - QPointF(s * 0.07, 0), c + QPointF(s * 0.07, 0)); break;
        case 2: {
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(c.x() - s * 0.07, c.y() - s * 0.04, s * 0.14, s * 0.1), 0, 180 * 16);
            p.setBrush(ink);
            break;
        }
        default:
            p.drawLine(c - QPointF(s * 0.05, s * 0.05), c + QPointF(s * 0.05, s * 0.05));
            p.drawLine(c - QPointF(s * 0.05, -s * 0.05), c + QPointF(s * 0.05, -s * 0.05));
            break;
        }
    }
    // Mouth: smile, grin, flat, frown, open, tongue, wave, small o.
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(s * 0.30, s * 0.50, s * 0.40, s * 0.24);
    switch ((i + i / 8) % 8) {
    case 0: p.drawArc(mouth, 200 * 16, 140 * 16); break;
    case 1: {
        p.setBrush(Qt::white);
        QPainterPath path;
        path.moveTo(mouth.left(), mouth.top() + s * 0.06);
        path.arcTo(mouth.adjusted(0, -mouth.height() * 0.5, 0, 0), 180, 180);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case 2: p.drawLine(QPointF(s * 0.35, s * 0.66), QPointF(s * 0.65, s * 0.66)); break;
    case 3: p.drawArc(mouth.translated(0, s * 0.10), 20 * 16, 140 * 16); break;
    case 4: p.setBrush(ink); p.drawEllipse(QPointF(s * 0.5, s * 0.66), s * 0.09, s * 0.07); break;
    case 5: {
        p.drawArc(mouth, 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawEllipse(QPointF(s * 0.56, s * 0.74), s * 0.06, s * 0.05);
        break;
    }
    case 6: {
        QPainterPath wave;
        wave.moveTo(s * 0.32, s * 0.66);
        wave.cubicTo(s * 0.42, s * 0.58, s * 0.48, s * 0.74, s * 0.56, s * 0.66);
        wave.cubicTo(s * 0.62, s * 0.60, s * 0.66, s * 0.66, s * 0.68, s * 0.64);
        p.drawPath(wave);
        break;
    }
    default: p.drawEllipse(QPointF(s * 0.5, s * 0.66), s * 0.05, s * 0.05); break;
    }
    // Cheeks on every other face.
    if (i % 2 == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF4, 0x8F, 0xB1, 150));
        p.drawEllipse(QPointF(s * 0.24, s * 0.56), s * 0.07, s * 0.045);
        p.drawEllipse(QPointF(s * 0.76, s * 0.56), s * 0.07, s * 0.045);
    }
    return img;
}

void PNEmotionHelper::registerPictures() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int n = int(faceWords().size());
        for (int i = 0; i < n; ++i) {
            platform::Images::registerDrawn(imageNameForIndex(i), [i](qreal dpr) {
                // Drawn big enough for the keyboard keys (30 points) at any scale.
                QImage img = drawFace(i, int(std::ceil(30 * dpr)) * 2);
                img.setDevicePixelRatio(dpr * 2);
                return QPixmap::fromImage(img);
            });
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Markup

namespace PNMarkup {
namespace {

// The text being interpreted, with each position's table index (-1 for a plain character).
struct MarkupWork {
    QString s;
    QList<int> tag;
};

// One markup replaced during a pass: [start, start + oldLen) of the text before the pass became
// newLen units starting at newStart.
struct MarkupEdit {
    qsizetype start, oldLen, newStart, newLen;
};

// A position of the text before a pass, in the text after it. A position inside a replaced
// stretch goes to the start of what replaced it, or to its end for the end of a range.
qsizetype mapThroughEdits(const QList<MarkupEdit>& edits, qsizetype p, bool isEnd) {
    // The last edit that starts before p.
    auto it = std::upper_bound(edits.begin(), edits.end(), p,
                               [](qsizetype v, const MarkupEdit& e) { return v <= e.start; });
    if (it == edits.begin()) return p;
    const MarkupEdit& e = *(it - 1);
    if (p < e.start + e.oldLen) return isEnd ? e.newStart + e.newLen : e.newStart;
    return p - (e.start + e.oldLen) + e.newStart + e.newLen;
}

void appendMarkup(MarkupWork& out, const MarkupWork& in, qsizetype from, qsizetype length) {
    out.s.append(QStringView(in.s).mid(from, length));
    out.tag.append(in.tag.mid(from, length));
}

// An address is printable ASCII without blanks, so the search runs over such runs one by one; a
// run is searched in pieces of at most this many units. The address pattern backtracks over
// the whole of a run from every start in it, which over one long run of a text ("a.a.a..."
// of 100 KB) would take minutes; no address is this long.
constexpr qsizetype kMaxAddressRun = 1024;

bool isAddressUnit(QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; }

QList<PNRange> findAddresses(const QString& s, qsizetype from, qsizetype to) {
    QList<PNRange> out;
    qsizetype i = from;
    while (i < to) {
        while (i < to && !isAddressUnit(s[i])) ++i;
        qsizetype j = i;
        while (j < to && j - i < kMaxAddressRun && isAddressUnit(s[j])) ++j;
        if (j > i) {
            for (const PNRange& m : PNString::findUrlRanges(s.mid(i, j - i)))
                out.append(PNRange{i + m.location, m.length});
        }
        i = j;
    }
    return out;
}

void replaceFaces(MarkupWork& w) {
    // The same result as replacing, word by word in table order, the first occurrence until
    // none is left: a later word's occurrence in the changed text is one in the original text
    // that overlaps no earlier word's picture. So the words are matched on the original text,
    // only where a word can start, and the text is rebuilt once.
    const PNEmotionHelper& table = PNEmotionHelper::shared();
    const QStringList& names = table.emotionNames();
    const QString& s = w.s;
    // Every occurrence of a table word, as (table position, text position).
    QList<std::pair<int, qsizetype>> found;
    for (qsizetype p = 0; p < s.size(); ++p) {
        const QList<int> candidates = table.candidatesAt(s, p);
        for (const int n : candidates)
            if (QStringView(s).mid(p).startsWith(names[n])) found.append({n, p});
    }
    if (found.isEmpty()) return;
    // Word by word in table order, each word's occurrences from the left.
    std::sort(found.begin(), found.end());
    QList<int> wordAt(s.size(), -1);
    QList<bool> covered(s.size(), false);
    int word = -1;
    qsizetype end = 0;
    for (const auto& [n, p] : found) {
        if (n != word) {
            word = n;
            end = 0;
        }
        const qsizetype length = names[n].size();
        if (p < end || covered[p]) continue;
        bool free = true;
        for (qsizetype k = p; k < p + length && free; ++k) free = !covered[k];
        if (!free) continue;
        for (qsizetype k = p; k < p + length; ++k) covered[k] = true;
        wordAt[p] = n;
        end = p + length;
    }
    MarkupWork out;
    out.s.reserve(s.size());
    out.tag.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        if (wordAt[i] >= 0) {
            out.s.append(QChar(kObjectChar));
            out.tag.append(wordAt[i]);
            i += names[wordAt[i]].size();
        } else {
            out.s.append(s[i]);
            out.tag.append(w.tag[i]);
            ++i;
        }
    }
    w = std::move(out);
}

}  // namespace

std::optional<LinkMatch> findLink(const QString& text, int from) {
    const qsizetype open = text.indexOf(QLatin1String("[#"), from);
    if (open < 0) return std::nullopt;
    const qsizetype sep = text.indexOf(QLatin1String("::"), open + 2);
    if (sep < 0) return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1String("#]"), sep + 2);
    if (close < 0) return std::nullopt;
    LinkMatch m;
    m.start = int(open);
    m.end = int(close + 2);
    m.nameStart = int(open + 2);
    m.nameEnd = int(sep);
    m.urlStart = int(sep + 2);
    m.urlEnd = int(close);
    return m;
}

Result parse(const QString& text, const Options& options) {
    MarkupWork w;
    w.s = text;
    w.tag = QList<int>(text.size(), -1);
    Result r;

    replaceFaces(w);

    // Links. The search goes on after the name just put in, so that a name which itself holds
    // "[#" (as in "[#a[#b::c#]") is never taken apart again and earlier ranges stay true; the
    // text after that name is the rest of the text as it was, so one pass over it does.
    {
        MarkupWork out;
        qsizetype copied = 0;
        for (int from = 0;;) {
            const std::optional<LinkMatch> m = findLink(w.s, from);
            if (!m) break;
            appendMarkup(out, w, copied, m->start - copied);
            Link link;
            link.linkName = w.s.mid(m->nameStart, m->nameEnd - m->nameStart);
            link.linkUrl = w.s.mid(m->urlStart, m->urlEnd - m->urlStart);
            link.range = PNRange{out.s.size(), link.linkName.size()};
            appendMarkup(out, w, m->nameStart, m->nameEnd - m->nameStart);
            r.links.append(link);
            copied = from = m->end;
        }
        appendMarkup(out, w, copied, w.s.size() - copied);
        w = std::move(out);
    }

    if (options.mentions) {
        MarkupWork out;
        QList<MarkupEdit> edits;
        qsizetype copied = 0;
        for (qsizetype from = 0;;) {
            const qsizetype open = w.s.indexOf(QLatin1String("[@"), from);
            if (open < 0) break;
            const qsizetype close = w.s.indexOf(QLatin1String("@]"), open + 2);
            if (close < 0) break;
            appendMarkup(out, w, copied, open - copied);
            const qsizetype at = out.s.size();
            out.s.append(QLatin1Char('@'));
            out.tag.append(-1);
            appendMarkup(out, w, open + 2, close - open - 2);
            const QString shown = out.s.mid(at);
            r.mentions.append(Mention{shown, PNRange{at, shown.size()}});
            edits.append(MarkupEdit{open, close + 2 - open, at, shown.size()});
            copied = from = close + 2;
        }
        appendMarkup(out, w, copied, w.s.size() - copied);
        w = std::move(out);
        for (Link& l : r.links) {
            const qsizetype b = mapThroughEdits(edits, l.range.location, false);
            const qsizetype e = std::max(b, mapThroughEdits(edits, l.range.end(), true));
            l.range = PNRange{b, e - b};
        }
    }

    if (options.bareLinks) {
        // The stretches before, between and after the "[#..#]" links.
        QList<Link> found;
        qsizetype at = 0;
        const QList<Link> named = r.links;
        for (int k = 0; k <= named.size(); ++k) {
            const qsizetype end = k < named.size() ? named[k].range.location : w.s.size();
            if (end > at) {
                for (const PNRange& m : findAddresses(w.s, at, end)) {
                    Link l;
                    l.linkName = l.linkUrl = w.s.mid(m.location, m.length);
                    l.range = m;
                    l.isOtherLink = true;
                    found.append(l);
                }
            }
            if (k < named.size()) at = std::max(at, named[k].range.end());
        }
        r.links.append(found);
    }

    r.shown = w.s;
    r.faceIndex.resize(w.tag.size());
    const PNEmotionHelper& table = PNEmotionHelper::shared();
    for (int k = 0; k < w.tag.size(); ++k) {
        if (w.tag[k] < 0) {
            r.faceIndex[k] = -1;
            continue;
        }
        r.faceIndex[k] = table.pictureIndexOfEntry(w.tag[k]);
        r.faces.append(Face{k, table.emotionNames().at(w.tag[k])});
    }
    return r;
}

QUrl openableUrl(const Link& link) {
    if (PNString::trim(link.linkUrl).isEmpty()) return QUrl();
    const QUrl url(PNApplication::availableURLString(link.linkUrl), QUrl::StrictMode);
    return platform::isWebAddress(url) ? url : QUrl();
}

}  // namespace PNMarkup
