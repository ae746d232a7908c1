#pragma once
// Labels with a clear background made from a text and a font and sized to it in one or more
// lines within a width; resizing a label to its text; colouring parts of its text.
//
// A label here keeps its own text, number of lines, line-break mode, line spacing, first-line
// indent and coloured ranges; it shows them as escaped rich text, so the text is never read
// as markup.
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include "foundation/PNStringExtension.h"

class QLabel;

namespace PNLabel {

// The label's text and layout settings (0 lines means any number).
QString text(const QLabel* label);
void setText(QLabel* label, const QString& text);
int numberOfLines(const QLabel* label);
void setNumberOfLines(QLabel* label, int lines);
PNLineBreakMode lineBreakMode(const QLabel* label);
void setLineBreakMode(QLabel* label, PNLineBreakMode mode);
// Sizes the label to its text under its number of lines, keeping the origin; a label of more
// than one line keeps to its current width.
void sizeToFit(QLabel* label);

QLabel* sn_label();
QLabel* labelWithFrame(const QRectF& frame);
QLabel* labelWithText(const QString& text, const QFont& font);
QLabel* label1LineWithText(const QString& text, const QFont& font);
// One line, cut back to the width when wider.
QLabel* label1LineWithText(const QString& text, const QFont& font, double maxwidth);
// Any number of lines within the width.
QLabel* labelWithText(const QString& text, const QFont& font, double maxwidth);
QLabel* label2LineWithText(const QString& text, const QFont& font, double maxwidth);
QLabel* label3LineWithText(const QString& text, const QFont& font, double maxwidth);
QLabel* label4LineWithText(const QString& text, const QFont& font, double maxwidth);
// Character wrapping with extra points between lines.
QLabel* labelWithTextLineSpacing(const QString& text, const QFont& font, double width, double lineSpacing);
// Character wrapping with the first line indented.
QLabel* labelWithTextFirstLineHeadIndent(const QString& text, const QFont& font, double width,
                                         double firstLineHeadIndent);

void resize1Line(QLabel* label);
void resize1LineWithMaxWidth(QLabel* label, double width);
void resizeWithMaxWidth(QLabel* label, double width);
void resize2LineWithMaxWidth(QLabel* label, double width);
void resize3LineWithMaxWidth(QLabel* label, double width);
void resize7LineWithMaxWidth(QLabel* label, double width);
// Any number of lines; the height becomes the wrapped text's height + 0.5, origin and width
// kept. A mode other than word or character wrapping becomes character wrapping.
void adjustFrameToFitWidth(QLabel* label);
// The same, with width and height both the measured size + 0.5.
void adjustFrameToFitMaxWidth(QLabel* label);
// With a height: the width becomes the one-line width; with none, the natural size.
void adjustFrameToFitHeight(QLabel* label);
void adjustFrameToFitWidthWithLineSpace(QLabel* label, double lineSpacing);

// Colours the characters [start, start + length) of the label's text.
void modifyTextColorWithRange(QLabel* label, int start, int length, const QColor& color);
// Colours every occurrence of the text, left to right, not overlapping.
void modifyTextColorWithText(QLabel* label, const QString& part, const QColor& color);
// The colour of the character at a position (invalid when it has none of its own).
QColor textColorAt(const QLabel* label, int position);

}  // namespace PNLabel
