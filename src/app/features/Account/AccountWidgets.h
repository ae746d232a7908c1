#pragma once
// The small widgets the account forms are made of: text fields in the forms' style, the
// agreement and remember check boxes, link-style buttons and separator lines.
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QWidget;
class UITextFieldEx;
namespace platform {
class Button;
}

namespace AccountWidgets {

struct FieldStyle {
    double leftMargin = 15;
    bool secure = false;
    bool centred = false;
    QString background = QStringLiteral("white");  // a CSS colour
};
UITextFieldEx* buildField(QWidget* parent, const QRectF& frame, const QString& placeholder,
                          const FieldStyle& style);
// A check box: the glyph image before the title, the selected glyph while selected; a tap
// toggles it and then runs the button's other actions.
platform::Button* buildCheckBox(QWidget* parent, const QRectF& frame, const QString& title,
                                const QFont& font, const QString& titleHex,
                                const QString& offCode, const QString& onCode, double glyphSize);
// A title in the skin's link colour.
platform::Button* buildLinkButton(QWidget* parent, const QRectF& frame, const QString& title,
                                  const QFont& font);
// A plain background colour for the widget alone (a style sheet would reach its children).
void setBackground(QWidget* view, const QColor& color);
// A line 0.5 point high whose bottom edge lies on `bottomY`.
QWidget* addLine(QWidget* parent, double x, double bottomY, double width, const QString& hex);

}  // namespace AccountWidgets
