/*
 * Adds multi-line sizing, line spacing, indent and coloured ranges to a plain QLabel, keeping them
 * as dynamic properties on the label itself. Functions that change what is shown write a property
 * and then call render, which rebuilds the QLabel's content from the kept text. Sizing is a
 * separate step: it measures the kept text, not the generated markup, and sets the frame through
 * PNView. Width, line count and break mode must therefore be set before a label is sized, and
 * colours added after its text, since a new text drops them. The builders run these steps in that
 * order.
 */
#include "uikit/PNLabelExtension.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>
#include <QtWidgets/QLabel>

#include <cmath>

#include "uikit/PNFrameTransform.h"

namespace {

// Names of the dynamic properties. One that was never set reads as an invalid QVariant, which the
// readers below turn into a default.
constexpr const char* kText = "pn_text";
constexpr const char* kLines = "pn_lines";
constexpr const char* kBreakMode = "pn_break_mode";
constexpr const char* kLineSpacing = "pn_line_spacing";
constexpr const char* kIndent = "pn_first_line_indent";
constexpr const char* kColors = "pn_colors";  // list of [start, length, colour]
// Added to measured sizes so that a text that fits exactly is not broken or cut by rounding.
constexpr double kFitSlack = 0.5;
constexpr double kOneLineHeightLimit = 1000;

struct ColorRange {
    int start;
    int length;
    QColor color;
};

// The stored order is kept because it decides overlaps: a later range wins. An entry with missing
// parts reads as zeros and an invalid colour.
QList<ColorRange> colorRanges(const QLabel* label) {
    QList<ColorRange> ranges;
    for (const QVariant& v : label->property(kColors).toList()) {
        const QVariantList r = v.toList();
        ranges.append({r.value(0).toInt(), r.value(1).toInt(), r.value(2).value<QColor>()});
    }
    return ranges;
}

PNParagraphStyle styleOf(const QLabel* label) {
    PNParagraphStyle style;
    style.lineBreakMode = PNLabel::lineBreakMode(label);
    style.lineSpacing = label->property(kLineSpacing).toDouble();
    return style;
}

// Escaping comes first; the other way round the inserted <br> would be escaped too. "a<b" followed
// by a line break and "c" becomes "a&lt;b<br>c".
QString escaped(const QString& text) { return text.toHtmlEscaped().replace(u'\n', QLatin1String("<br>")); }

// Shows the label's text with its colours, spacing and indent; the text itself stays plain.
void render(QLabel* label) {
    const QString text = PNLabel::text(label);
    const double spacing = label->property(kLineSpacing).toDouble();
    const double indent = label->property(kIndent).toDouble();
    const QList<ColorRange> ranges = colorRanges(label);
    // QLabel can switch wrapping on or off but has no line count, so any count except 1 turns it
    // on. The limit itself comes from the height set in sizeToFit.
    label->setWordWrap(PNLabel::numberOfLines(label) != 1);
    if (ranges.isEmpty() && spacing == 0 && indent == 0) {
        // The explicit plain format matters: with automatic detection QLabel could take a text
        // containing tags for markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    // One colour per character, invalid where no range applies. For "abcdef" with red on [0, 4)
    // and then blue on [2, 5), "ab" is red, "cde" blue and "f" has none. Ranges are cut to the
    // text, so one reaching past its end does no harm.
    QList<QColor> colors(text.size());
    for (const ColorRange& r : ranges)
        for (int i = std::max(0, r.start); i < std::min<int>(text.size(), r.start + r.length); ++i) colors[i] = r.color;
    // The line height is the font's own spacing plus the extra: 16 and 4 give 20px. It is computed
    // from the font at this moment, so a later font change needs another render.
    QString html = QStringLiteral("<p style=\"margin:0; text-indent:%1px;%2\">")
                       .arg(indent)
                       .arg(spacing > 0 ? QStringLiteral(" line-height:%1px;")
                                              .arg(QFontMetricsF(label->font()).lineSpacing() + spacing)
                                        : QString());
    int i = 0;
    while (i < text.size()) {
        // Takes the longest run of equal colour as one piece. The character at i equals itself, so
        // j moves on by at least one and the loop ends.
        int j = i;
        while (j < text.size() && colors[j] == colors[i]) ++j;
        const QString part = escaped(text.mid(i, j - i));
        html += colors[i].isValid() ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colors[i].name(QColor::HexArgb), part)
                                    : part;
        i = j;
    }
    html += QStringLiteral("</p>");
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

// The line count is written directly, without a render, as there is no text yet. The label has no
// parent, so its owner is whoever receives it.
QLabel* clearLabel(const QRectF& frame = QRectF()) {
    auto* label = new QLabel;
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setProperty(kLines, 1);
    PNView::setFrame(label, frame);
    return label;
}

// Sets font and text but does not fit the frame; the builders that call this do so afterwards.
QLabel* make(const QString& text, const QFont& font, const QRectF& frame = QRectF()) {
    QLabel* label = clearLabel(frame);
    label->setFont(font);
    PNLabel::setText(label, text);
    return label;
}

// The height of at most `lines` lines of the font.
double linesHeight(const QFont& font, int lines) { return std::ceil(QFontMetricsF(font).lineSpacing() * lines); }

}  // namespace

namespace PNLabel {

// The kept text comes first because the QLabel's own text may be the markup made by render. A
// label without a kept text answers with its own.
QString text(const QLabel* label) {
    const QVariant t = label->property(kText);
    return t.isValid() ? t.toString() : label->text();
}

void setText(QLabel* label, const QString& t) {
    label->setProperty(kText, t);
    // The old ranges count characters of the old text, so they are removed. Line spacing and
    // indent stay.
    label->setProperty(kColors, QVariant());
    render(label);
}

int numberOfLines(const QLabel* label) {
    const QVariant v = label->property(kLines);
    // Validity is tested because 0 is a real setting, any number of lines, and must not be
    // mistaken for unset.
    return v.isValid() ? v.toInt() : 1;
}

// Changes wrapping but not the frame; call sizeToFit afterwards.
void setNumberOfLines(QLabel* label, int lines) {
    label->setProperty(kLines, lines);
    render(label);
}

PNLineBreakMode lineBreakMode(const QLabel* label) {
    return PNLineBreakMode(label->property(kBreakMode).toInt());
}

// Nothing is rendered here, since render does not read the mode; it counts at the next
// measurement.
void setLineBreakMode(QLabel* label, PNLineBreakMode mode) { label->setProperty(kBreakMode, int(mode)); }

void sizeToFit(QLabel* label) {
    const QString t = text(label);
    const int lines = numberOfLines(label);
    QSizeF size;
    if (lines == 1) {
        size = PNString::sizeNormalWithFont(t, label->font());
    } else {
        // A label without a width gets a practically unlimited one, so that lines are not wrapped
        // at zero.
        const double width = PNView::width(label) > 0 ? PNView::width(label) : 1e6;
        size = PNString::sizeWithFontLimitWidth(t, label->font(), width, styleOf(label));
        // Cuts the height to the allowed lines: five lines of 16 measure 80, and a limit of 2
        // leaves 32.
        if (lines > 1) size.setHeight(std::min(size.height(), linesHeight(label->font(), lines)));
    }
    // Rounded up so the frame is not smaller than the text: 40.2 becomes 41.
    PNView::setSize(label, QSizeF(std::ceil(size.width()), std::ceil(size.height())));
}

// The order matters: sizeToFit reads both the width and the line count set before it.
static void resizeLines(QLabel* label, double width, int lines) {
    PNView::setWidth(label, width);
    setNumberOfLines(label, lines);
    sizeToFit(label);
}

QLabel* sn_label() { return clearLabel(); }
QLabel* labelWithFrame(const QRectF& frame) { return clearLabel(frame); }
QLabel* labelWithText(const QString& t, const QFont& font) { return label1LineWithText(t, font); }

QLabel* label1LineWithText(const QString& t, const QFont& font) {
    QLabel* label = make(t, font);
    resize1Line(label);
    return label;
}

QLabel* label1LineWithText(const QString& t, const QFont& font, double maxwidth) {
    QLabel* label = make(t, font, QRectF(0, 0, maxwidth, 0));
    resize1LineWithMaxWidth(label, maxwidth);
    return label;
}

QLabel* labelWithText(const QString& t, const QFont& font, double maxwidth) {
    QLabel* label = make(t, font, QRectF(0, 0, maxwidth, 0));
    resizeWithMaxWidth(label, maxwidth);
    return label;
}

QLabel* label2LineWithText(const QString& t, const QFont& font, double maxwidth) {
    QLabel* label = make(t, font, QRectF(0, 0, maxwidth, 0));
    resize2LineWithMaxWidth(label, maxwidth);
    return label;
}

QLabel* label3LineWithText(const QString& t, const QFont& font, double maxwidth) {
    QLabel* label = make(t, font, QRectF(0, 0, maxwidth, 0));
    resize3LineWithMaxWidth(label, maxwidth);
    return label;
}

QLabel* label4LineWithText(const QString& t, const QFont& font, double maxwidth) {
    QLabel* label = make(t, font, QRectF(0, 0, maxwidth, 0));
    resizeLines(label, maxwidth, 4);
    return label;
}

QLabel* labelWithTextLineSpacing(const QString& t, const QFont& font, double width, double lineSpacing) {
    QLabel* label = make(t, font, QRectF(0, 0, width, 0));
    // Must precede the next call, which already measures with the mode.
    setLineBreakMode(label, PNLineBreakMode::CharWrap);
    adjustFrameToFitWidthWithLineSpace(label, lineSpacing);
    return label;
}

QLabel* labelWithTextFirstLineHeadIndent(const QString& t, const QFont& font, double width,
                                         double indent) {
    QLabel* label = make(t, font, QRectF(0, 0, width, 0));
    setLineBreakMode(label, PNLineBreakMode::CharWrap);
    label->setProperty(kIndent, indent);
    label->setProperty(kLines, 0);
    render(label);
    // The measure with the indent: the first line is shorter by it.
    QTextLayout layout(t, font);
    QTextOption option;
    // Breaks between words where possible and inside a word that is too long for a line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    const double w = double(float(width));
    for (bool first = true;; first = false) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // With width 200 and indent 24 the first line gets 176 and the others 200. An indent wider
        // than the label gives 0, not a negative width.
        line.setLineWidth(first ? std::max(0.0, w - indent) : w);
        height += line.height();
    }
    layout.endLayout();
    PNView::setHeight(label, height + kFitSlack);
    return label;
}

void resize1Line(QLabel* label) {
    setNumberOfLines(label, 1);
    sizeToFit(label);
}

void resize1LineWithMaxWidth(QLabel* label, double width) {
    // The natural width is found first, so the limit can only shorten it: 140 with a limit of 100
    // becomes 100, while 60 stays 60.
    resize1Line(label);
    if (PNView::width(label) > width) PNView::setWidth(label, width);
}

void resizeWithMaxWidth(QLabel* label, double width) { resizeLines(label, width, 0); }
void resize2LineWithMaxWidth(QLabel* label, double width) { resizeLines(label, width, 2); }
void resize3LineWithMaxWidth(QLabel* label, double width) { resizeLines(label, width, 3); }
void resize7LineWithMaxWidth(QLabel* label, double width) { resizeLines(label, width, 7); }

// Measures at the label's current width, which must be set beforehand. It also changes the label:
// the line count becomes 0 and an unsuitable break mode is replaced for good.
static QSizeF wrappedSize(QLabel* label) {
    setNumberOfLines(label, 0);
    const PNLineBreakMode mode = lineBreakMode(label);
    if (mode != PNLineBreakMode::WordWrap && mode != PNLineBreakMode::CharWrap)
        setLineBreakMode(label, PNLineBreakMode::CharWrap);
    PNParagraphStyle style;
    style.lineBreakMode = lineBreakMode(label);
    return PNString::sizeWithFontLimitWidth(text(label), label->font(), double(float(PNView::width(label))), style);
}

void adjustFrameToFitWidth(QLabel* label) { PNView::setHeight(label, wrappedSize(label).height() + kFitSlack); }

void adjustFrameToFitMaxWidth(QLabel* label) {
    const QSizeF s = wrappedSize(label);
    PNView::setSize(label, QSizeF(s.width() + kFitSlack, s.height() + kFitSlack));
}

void adjustFrameToFitHeight(QLabel* label) {
    if (PNView::height(label) != 0) {
        PNView::setWidth(label, PNString::widthWithFont(text(label), label->font(), kOneLineHeightLimit));
    } else {
        PNView::setSize(label, PNString::sizeNormalWithFont(text(label), label->font()));
    }
}

// Needs the label's width to be set already. The spacing stays on the label and counts in later
// calls of sizeToFit as well.
void adjustFrameToFitWidthWithLineSpace(QLabel* label, double lineSpacing) {
    label->setProperty(kLineSpacing, lineSpacing);
    label->setProperty(kLines, 0);
    render(label);
    sizeToFit(label);
}

// Adds to the earlier ranges instead of replacing them; where they overlap, this one wins.
void modifyTextColorWithRange(QLabel* label, int start, int length, const QColor& color) {
    QVariantList list = label->property(kColors).toList();
    list.append(QVariant(QVariantList{start, length, color}));
    label->setProperty(kColors, list);
    render(label);
}

void modifyTextColorWithText(QLabel* label, const QString& part, const QColor& color) {
    // An empty part would be found at every position with length 0, so the search below would
    // never advance.
    if (part.isEmpty()) return;
    const QString t = text(label);
    qsizetype from = 0;
    while (from < t.size()) {
        const qsizetype found = t.indexOf(part, from, Qt::CaseSensitive);
        if (found < 0) break;
        modifyTextColorWithRange(label, int(found), int(part.size()), color);
        // Continues behind the match, so "aa" in "aaaa" is coloured at 0 and 2, and in "aaa" at 0
        // alone.
        from = found + part.size();
    }
}

QColor textColorAt(const QLabel* label, int position) {
    QColor color;
    // The loop runs through to the end so that the last range covering the position wins, as it
    // does in render.
    for (const ColorRange& r : colorRanges(label))
        if (position >= r.start && position < r.start + r.length) color = r.color;
    return color;
}

}  // namespace PNLabel
