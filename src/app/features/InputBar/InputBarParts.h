#pragma once
// Pieces every input bar shares: the icon-font glyphs of its buttons, the look of its text
// fields, its top line, a thin rounded border, a cover that swallows touches while a bar is
// disabled, and the panels (face keyboard, colour palette) that open directly under a bar.
//
// There is no on-screen keyboard here: a bar's "keyboard" is its text field's focus, 0 points
// high, and the face keyboard and the palette open as panels under the bar, lifting it.
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>
#include <functional>

#include "foundation/Dispatch.h"

class AutoGrowingTextView;
class ChooseFaceDelegate;
class FacesView;
namespace platform {
class Button;
}

namespace InputBarParts {

inline constexpr double kGlyphSize = 30;
inline constexpr const char* kLineHex = "bfbfbf";
// Background of the text fields: red 252, green 255, blue 253.
inline const QColor kFieldBackground(252, 255, 253);

QColor themeColor(const QString& hex);
// The glyph of an icon code drawn at `size` in a colour.
QPixmap glyph(const QString& code, const QColor& color, double size = kGlyphSize);
// A bar button showing the glyph in the bar's normal and pressed icon colours.
platform::Button* glyphButton(QWidget* parent, const QString& code, const QRectF& frame);
void setButtonGlyph(platform::Button* b, const QString& code, const QColor& normal, const QColor& pressed);
// The line along a bar's top edge, following its width.
QWidget* attachTopLine(QWidget* bar);
// A thin rounded border drawn over a view, following its size.
void attachBorder(QWidget* view, double radius, double width, const QColor& color);
// Font, colours, corners and border of a bar's text field.
void styleTextField(AutoGrowingTextView* field, const QFont& font);
void fillBackground(QWidget* w, const QColor& c);
// The whole text of a field, and what is typed next, in one colour.
void colourWholeText(AutoGrowingTextView* field, const QColor& c);
// The face keyboard filling a panel, on its grey background.
FacesView* buildFaceKeyboard(QWidget* panel, ChooseFaceDelegate* delegate);
// A toggle's normal glyph in the pressed icon colour while selected, the normal one otherwise.
void setToggleGlyph(platform::Button* b, const QString& code, bool selected);

class TouchBlocker;
// A bar's field while input is refused: `text` (the reason) in grey, not editable, touches
// covered. Enabling a disabled field clears the reason; enabling one that is already enabled
// (rights judged again) keeps a half-typed text. Returns whether the field is now disabled.
bool applyDisabledText(AutoGrowingTextView* field, TouchBlocker* blocker, bool wasDisabled, const QString& text,
                       bool enabled, const QColor& enabledColour);

// A cover that takes every touch inside a widget while shown.
class TouchBlocker : public QWidget {
    Q_OBJECT
public:
    explicit TouchBlocker(QWidget* over);
    void setBlocking(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Keeps panels directly under a bar (in the bar's own parent, so that they are not cut off by
// the bar's bounds) as the bar moves, resizes or changes parent.
class PanelDock : public QObject {
    Q_OBJECT
public:
    explicit PanelDock(QWidget* bar);
    void addPanel(QWidget* panel);
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* bar_;
    QList<QPointer<QWidget>> panels_;
};

// While one of its fields is being edited, a tap on a bar or on one of its panels leaves the
// field editing, as a tap on a phone's button leaves its keyboard up: the areas pass focus to
// that field instead of letting the window take it.
class FocusKeeper : public QObject {
    Q_OBJECT
public:
    explicit FocusKeeper(QObject* parent);
    void addArea(QWidget* area);
    void addField(AutoGrowingTextView* field);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void holdFor(QWidget* inner);
    QList<QPointer<QWidget>> areas_;
    QPointer<QWidget> holding_;
};

// The face panel every bar docks under itself: hidden, as wide as the bar, held by a guarded
// pointer since the host it is docked in may delete it before the bar. Its keyboard is built
// `delayMs` after the bar (opening a chat is not slowed by it) unless the bar is gone by then.
struct FacePanel {
    QPointer<QWidget> view;
    PanelDock* dock = nullptr;
    FocusKeeper* keeper = nullptr;
    platform::TimerPtr buildTimer;
};
FacePanel attachFacePanel(QWidget* bar, double width, double height, int delayMs,
                          std::function<void()> buildKeyboard);
// Deletes a panel the bar's host holds; one still inside the bar goes with the bar.
void releasePanel(QWidget* panel, const QWidget* bar);

}  // namespace InputBarParts
