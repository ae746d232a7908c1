/*
 * Builds and styles the plain widgets of the account forms. Each builder creates its widget under
 * the given parent, places it with PNView::setFrame and returns a raw pointer for the caller to
 * wire up further. Colours come from the theme or from the caller. No state is kept between calls;
 * a check box carries its on/off state in the button's own selected flag.
 */
#include "AccountWidgets.h"

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

namespace AccountWidgets {

UITextFieldEx* buildField(QWidget* parent, const QRectF& frame, const QString& placeholder,
                          const FieldStyle& style) {
    auto* field = new UITextFieldEx(parent);
    PNView::setFrame(field, frame);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    if (style.secure) field->setEchoMode(QLineEdit::Password);
    field->setAlignment(style.centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    // The two-argument arg() fills %1 and %2 in one pass, and the second arg() then fills %3. The
    // margin is cut to whole pixels, so 15.7 gives "padding-left: 15px".
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: %1; color: %2; "
                                        "padding-left: %3px; }")
                             .arg(style.background, PNString::color(PNColor::c()->pn_text_black()).name())
                             .arg(int(style.leftMargin)));
    QFont font = PNFont::fontWithSize(16);
    field->setFont(font);
    return field;
}

platform::Button* buildCheckBox(QWidget* parent, const QRectF& frame, const QString& title,
                                const QFont& font, const QString& titleHex,
                                const QString& offCode, const QString& onCode, double glyphSize) {
    const auto theme = PNColor::c();
    auto* box = new platform::Button(platform::Button::Type::Custom, parent);
    PNView::setFrame(box, frame);
    box->setTitle(title);
    box->setTitleFont(font);
    box->setTitleColor(PNString::color(titleHex));
    box->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(offCode, theme->pn_btngray_n(), glyphSize)));
    // This image is tied to the Selected state and the one above is set without a state, so the
    // handler below only flips the flag and never swaps images itself.
    box->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(onCode, theme->pn_common(), glyphSize)),
                  platform::ControlStateFlag::Selected);
    box->setContentHorizontalAlignment(Qt::AlignLeft);
    box->onTouchUpInside([box] { box->setSelected(!box->isSelected()); });
    return box;
}

platform::Button* buildLinkButton(QWidget* parent, const QRectF& frame, const QString& title,
                                  const QFont& font) {
    auto* link = new platform::Button(platform::Button::Type::Custom, parent);
    PNView::setFrame(link, frame);
    link->setTitle(title);
    link->setTitleFont(font);
    link->setTitleColor(PNString::color(PNColor::c()->pn_blue()));
    return link;
}

void setBackground(QWidget* view, const QColor& color) {
    // Without auto-fill Qt would not paint the palette's Window colour for an ordinary child
    // widget.
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, color);
    view->setPalette(pal);
}

QWidget* addLine(QWidget* parent, double x, double bottomY, double width, const QString& hex) {
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(hex).name()));
    // With bottomY 44 the line covers 43.5 to 44, so it stays inside a 44-point row instead of
    // spilling into the next one.
    PNView::setFrame(line, QRectF(x, bottomY - 0.5, width, 0.5));
    return line;
}

}  // namespace AccountWidgets
