/*
 * Turns a text with face words into parts that can be drawn, then paints it with pictures in place
 * of the words. The constructor cleans the text, sizes the view from a quick measurement and
 * starts cookEmotionString, which parses copies on the pool and hands names, ranges and cleaned
 * text back to the main thread. paintEvent draws nothing until that result is in; from then on it
 * lays out the cleaned text at the current width on each paint and places the pictures in the
 * gaps.
 */
#include "features/InputBar/CBEmotionView.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <cmath>
#include <memory>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNEmotionHelper.h"
#include "foundation/Dispatch.h"
#include "ui/Images.h"

namespace {

// The words joined into one case-insensitive pattern, as the words are patterns themselves.
QString cbFacePattern(const QStringList& words) { return words.join(QLatin1Char('|')); }

// names and ranges run in parallel: entry k of both describes the same face. The ranges point into
// cleaned, not into the text that was searched.
struct CBParsed {
    QStringList names;
    QList<PNRange> ranges;
    QString cleaned;
};

// Each match shrinks to one space, so later locations move left by the characters already dropped;
// this relies on matches coming in text order. Matches at 2 (length 4) and 8 (length 3) give
// ranges at 2 and, with 3 characters removed, at 8 - 3 = 5. A search without a result counts as no
// faces.
CBParsed cbParse(const QString& text, const QStringList& words) {
    CBParsed out;
    const QList<PNRange> found =
        CBRegularExpressionManager::itemIndexesWithPattern(cbFacePattern(words), text).value_or(QList<PNRange>());
    qsizetype removed = 0;
    for (const PNRange& r : found) {
        if (r.length <= 0) continue;
        out.names.append(text.mid(r.location, r.length));
        out.ranges.append(PNRange{r.location - removed, 1});
        removed += r.length - 1;
    }
    // Empty matches are left out here just as in the loop above; otherwise the replaced spaces
    // would no longer line up with out.ranges.
    QList<PNRange> nonEmpty;
    for (const PNRange& r : found)
        if (r.length > 0) nonEmpty.append(r);
    out.cleaned = text.isEmpty() ? QString() : PNString::replaceCharactersAtIndexes(text, nonEmpty, QStringLiteral(" "));
    return out;
}

// The layout of the prepared text: face spaces widened to the picture's advance, lines cut at
// any character to the width, 17 points apart.
void cbLayout(QTextLayout& layout, const QString& text, const QFont& font, const QList<PNRange>& ranges,
              double width) {
    layout.setText(text);
    layout.setFont(font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    const double space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    // Letter spacing is added after the character, so a space 4 points wide gets 15 more and
    // advances 19 in all. The space is measured in the unwidened font.
    for (const PNRange& r : ranges) {
        QTextLayout::FormatRange fr;
        fr.start = int(r.location);
        fr.length = 1;
        QFont wide = font;
        wide.setLetterSpacing(QFont::AbsoluteSpacing, CBEmotionView::kFaceAdvance - space);
        fr.format.setFont(wide);
        formats.append(fr);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    // The layout stops handing out valid lines once the text is used up. Subtracting the ascent
    // puts the baselines, not the line tops, at 15, 32, 49 and so on, whatever the font.
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, CBEmotionView::kFirstBaseline + CBEmotionView::kLineStep * i - line.ascent()));
    }
    layout.endLayout();
}

}  // namespace

CBEmotionView::CBEmotionView(const QRectF& frame, QWidget* parent)
    : CBEmotionView(frame, QString(), QFont(), Qt::black, false, parent) {}

CBEmotionView::CBEmotionView(const QRectF& frame, const QString& text, const QFont& font, const QColor& textColor,
                             QWidget* parent)
    : CBEmotionView(frame, text, font, textColor, false, parent) {}

// The caller gets a heap object: a parent deletes it, without one the caller must.
CBEmotionView* CBEmotionView::forAnnouncement(const QRectF& frame, const QString& text, const QFont& font,
                                              const QColor& textColor, QWidget* parent) {
    return new CBEmotionView(frame, text, font, textColor, true, parent);
}

// A null text is stored as an empty one. The order matters: faces are searched first because they
// decide about line breaks and size, and parsing starts last because it copies the final
// emotionString_ and emojisArray_.
CBEmotionView::CBEmotionView(const QRectF& frame, const QString& text, const QFont& font, const QColor& textColor,
                             bool forAnn, QWidget* parent)
    : QWidget(parent), emotionString_(text.isNull() ? QStringLiteral("") : text), font_(font), textColor_(textColor) {
    PNView::setFrame(this, frame);
    PNEmotionHelper::registerPictures();
    emojisArray_ = PNEmotionHelper::faceWords();
    const QStringList faces =
        PNString::itemsForPattern(emotionString_, cbFacePattern(emojisArray_), 0).value_or(QStringList());
    QString plain = emotionString_;
    // remove() takes out every occurrence at once, so a face listed twice does no harm. What is
    // left is only used for measuring.
    for (const QString& f : faces) plain.remove(f);
    if (!forAnn || !faces.isEmpty()) {
        emotionString_.remove(QLatin1Char('\n'));
        plain.remove(QLatin1Char('\n'));
    }
    const double W = frame.width();
    if (faces.isEmpty()) {
        PNParagraphStyle style;
        style.lineBreakMode = PNLineBreakMode::CharWrap;
        PNView::setSize(this, PNString::sizeWithFontLimitWidth(plain, font_, W, style));
    } else {
        // Each face counts 18 points plus 1 of spacing, the same 19 the layout gives it. With a
        // width of 200, plain text of 150 and 4 faces, total is 150 + 72 + 4 = 226, so the view
        // becomes 200 wide and two rows, 36 points, high.
        const double k = double(faces.size());
        const double w = PNString::widthWithFont(plain, font_, 15);
        const double total = w + 18 * k + k;
        PNView::setSize(this, QSizeF(std::min(W, total), std::ceil(total / std::max(1.0, W)) * 18));
    }
    setAttribute(Qt::WA_TranslucentBackground);
    cookEmotionString();
}

// The first match wins, so of two words differing only in case the earlier index is returned.
int CBEmotionView::indexForKey(const QString& word) const {
    // Words are found regardless of case, so they are looked up the same way.
    for (int i = 0; i < emojisArray_.size(); ++i)
        if (emojisArray_[i].compare(word, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void CBEmotionView::cookEmotionString() {
    // The pool works on copies; the result is taken on the main thread, and only while the
    // view still exists.
    auto take = platform::guard(this, [this](const std::shared_ptr<CBParsed>& parsed) {
        names_ = parsed->names;
        ranges_ = parsed->ranges;
        cleaned_ = parsed->cleaned;
        prepared_ = true;
        update();
    });
    // Local copies keep the pool job from touching members while the main thread may change or
    // destroy the view.
    const QString text = emotionString_;
    const QStringList words = emojisArray_;
    platform::runInPool([take, text, words] {
        auto parsed = std::make_shared<CBParsed>(cbParse(text, words));
        platform::runOnMain([take, parsed] { take(parsed); });
    });
}

void CBEmotionView::paintEvent(QPaintEvent*) {
    if (!prepared_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QTextLayout layout;
    cbLayout(layout, cleaned_, font_, ranges_, width());
    p.setPen(textColor_);
    layout.draw(&p, QPointF());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double baseline = kFirstBaseline + kLineStep * i;
        for (int k = 0; k < ranges_.size(); ++k) {
            const int pos = int(ranges_[k].location);
            // A face belongs to the line whose character span holds its position, so each picture
            // is drawn on one line only.
            if (pos < line.textStart() || pos >= line.textStart() + line.textLength()) continue;
            const int index = indexForKey(names_.value(k));
            // A word without a picture index leaves its widened gap blank.
            if (index < 0) continue;
            const QPixmap pic = platform::Images::named(PNEmotionHelper::imageNameForIndex(index));
            // The box runs from 15 points above the baseline to 3 below: 0 to 18 on the first
            // line, 17 to 35 on the second.
            const QRectF box(line.cursorToX(pos), baseline - kFaceBox + 3, kFaceBox, kFaceBox);
            p.drawPixmap(box, pic, QRectF(pic.rect()));
        }
    }
}
