#pragma once
// Toasts: a short text shown for a while in the middle or near the bottom of the screen, on
// the key window, or on the window above the keyboard while one is up (so that it is not
// hidden behind it). The app's usual answer to a finished or refused action.
//
// Tests see every toast through the recorder instead of looking at the screen:
//   QList<UINotifyRecord> shown;
//   UINotify::setRecorder([&](const UINotifyRecord& r) { shown << r; });
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>

namespace platform {
class Window;
}

enum class UINotifyPosition { Center, Bottom };

struct UINotifyRecord {
    QString text;
    double duration = 0;  // seconds
    UINotifyPosition position = UINotifyPosition::Bottom;
    QString title;
    QImage image;
    QPointer<platform::Window> window;  // where it was shown; null when there was no window
};

class UINotify {
public:
    static constexpr double kDefaultDuration = 3.0;

    static void notifyCenterWithText(const QString& text);
    static void notifyBottomWithText(const QString& text);
    // A null text shows nothing. Main thread.
    static void notifyWithText(const QString& text, double duration, UINotifyPosition position,
                               const QString& title = QString(), const QImage& image = QImage());

    // Hears every toast as it is shown (an empty function stops recording).
    static void setRecorder(std::function<void(const UINotifyRecord&)> recorder);
};
