#pragma once
// Phone calls and text messages on a desktop: a "tel:" or "sms:" link goes to the program the
// desktop registered for it; when there is none, a small panel shows the number(s) and the
// text with a copy button and says plainly that nothing was sent or dialled.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>

class QWidget;

namespace platform {

class Dialer {
public:
    enum class Outcome {
        Handed,   // the desktop's handler accepted the link
        Shown,    // no handler: the panel shows what would have been sent; nothing was sent
        Refused,  // nothing usable to dial or text
    };

    // The number reduced to what a dial string may hold (digits, '+', '*', '#'); "" when
    // nothing is left.
    static QString dialString(const QString& number);
    static QUrl telUrl(const QString& number);
    static QUrl smsUrl(const QStringList& recipients, const QString& body);

    static Outcome dial(const QString& number);
    static Outcome composeSms(const QStringList& recipients, const QString& body);

    // How a link is offered to the desktop: answers whether a handler took it. The default
    // asks the desktop's scheme registry and opens the link only when a handler is listed.
    // Tests replace it; an empty function restores the default.
    static void setOpener(std::function<bool(const QUrl&)> opener);

    // The panel shown last (nullptr once closed), for tests and screens that close it.
    static QWidget* currentPanel();

    // What a call with no program to take it shows, in place of the panel: the app says it
    // inside its own window. An empty function restores the panel.
    static void setNoCallProgram(std::function<void(const QString& number)> show);
};

}  // namespace platform
