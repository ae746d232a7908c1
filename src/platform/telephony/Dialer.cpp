/*
 * Turns phone numbers and message text into "tel:" or "sms:" links and tries to hand each to
 * another program. A link is built first, and an empty one ends the request as Refused before the
 * desktop is asked. Otherwise the replaceable opener, or the default one, decides: true gives
 * Handed, false leads to the in-app callback or the panel and gives Shown. The opener, the
 * callback and the current panel are process-wide state shared by the static methods.
 */
#include "telephony/Dialer.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QUrlQuery>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <mutex>

#include "ui/FilePicker.h"

namespace platform {

namespace {

// Guards gDialerOpener and gNoCallProgram. Each is copied out under the lock and called after it
// is released, so a callback may itself call setOpener or setNoCallProgram without deadlocking.
std::mutex gDialerMutex;
std::function<bool(const QUrl&)> gDialerOpener;
// A QPointer, because the panel deletes itself after closing: it turns null then instead of
// dangling.
QPointer<QWidget> gDialerPanel;
std::function<void(const QString&)> gNoCallProgram;

// Whether the desktop lists a program for the scheme. The scheme is one of ours ("tel",
// "sms"), never outside text.
bool desktopHasSchemeHandler(const QString& scheme) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks the caller for up to three seconds. A tool that cannot be started also ends here with
    // false, so it counts as no handler. After kill() the second wait lets the process end before
    // the QProcess is destroyed.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // Both tests are needed: the query can succeed and still print nothing when no default program
    // is set.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool defaultDialerOpener(const QUrl& url) {
    // Asked first because a true from openUrl does not prove that a program took the link, and the
    // caller would then skip the panel.
    if (!desktopHasSchemeHandler(url.scheme())) return false;
    return QDesktopServices::openUrl(url);
}

bool offerToDesktop(const QUrl& url) {
    std::function<bool(const QUrl&)> opener;
    {
        std::lock_guard lock(gDialerMutex);
        opener = gDialerOpener;
    }
    return opener ? opener(url) : defaultDialerOpener(url);
}

void showDialerPanel(const QString& title, const QString& numbers, const QString& text) {
    // At most one panel stays open. Deletion after close() is deferred, so the old panel may still
    // exist until gDialerPanel is overwritten below.
    if (gDialerPanel) gDialerPanel->close();
    auto* panel = new QWidget(QApplication::activeWindow(), Qt::Dialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(title);
    auto* layout = new QVBoxLayout(panel);
    auto* note = new QLabel(QStringLiteral("本机没有可用的电话或短信程序，未拨打、未发送。"), panel);
    note->setObjectName(QStringLiteral("dialerNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    // The numbers and the text come from outside (the invitation text is the server's): shown
    // as they stand, never read as markup.
    auto* numbersLabel = new QLabel(numbers, panel);
    numbersLabel->setTextFormat(Qt::PlainText);
    numbersLabel->setObjectName(QStringLiteral("dialerNumbers"));
    numbersLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    numbersLabel->setWordWrap(true);
    layout->addWidget(numbersLabel);
    if (!text.isEmpty()) {
        auto* textLabel = new QLabel(text, panel);
        textLabel->setTextFormat(Qt::PlainText);
        textLabel->setObjectName(QStringLiteral("dialerText"));
        textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        textLabel->setWordWrap(true);
        layout->addWidget(textLabel);
    }
    // Numbers "12" with text "hi" are copied as "12", a line break, then "hi"; a call has no text
    // and copies the number alone.
    const QString copied = text.isEmpty() ? numbers : numbers + QLatin1Char('\n') + text;
    auto* copy = new QPushButton(QStringLiteral("复制"), panel);
    copy->setObjectName(QStringLiteral("dialerCopy"));
    QObject::connect(copy, &QPushButton::clicked, panel, [copied] { ShareSheet::copyToClipboard({copied, {}, {}}); });
    layout->addWidget(copy);
    auto* close = new QPushButton(QStringLiteral("关闭"), panel);
    QObject::connect(close, &QPushButton::clicked, panel, &QWidget::close);
    layout->addWidget(close);
    gDialerPanel = panel;
    panel->show();
}

}  // namespace

QString Dialer::dialString(const QString& number) {
    QString out;
    for (QChar c : number) {
        // Compares with ASCII digits, so digits of other scripts are dropped along with spaces,
        // brackets and letters: "+1 (23) 4-5" becomes "+12345".
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') out.append(c);
    }
    return out;
}

QUrl Dialer::telUrl(const QString& number) {
    const QString dial = dialString(number);
    if (dial.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    // The path is taken as decoded text, so a '#' in the dial string is encoded as %23 and does
    // not start a fragment.
    url.setPath(dial);
    return url;
}

QUrl Dialer::smsUrl(const QStringList& recipients, const QString& body) {
    QStringList numbers;
    for (const QString& r : recipients) {
        const QString dial = dialString(r);
        // An unusable recipient is skipped without failing the rest: "10-1", "abc", "+2" give the
        // path "101,+2". Only when none is left is the link empty.
        if (!dial.isEmpty()) numbers << dial;
    }
    if (numbers.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("sms"));
    url.setPath(numbers.join(u','));
    if (!body.isEmpty()) {
        QUrlQuery query;
        // Encoded before it joins the query, so that the body's own delimiters stay text: "a&b"
        // goes in as "a%26b" instead of starting a second item.
        query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url;
}

Dialer::Outcome Dialer::dial(const QString& number) {
    const QUrl url = telUrl(number);
    if (url.isEmpty()) return Outcome::Refused;
    if (offerToDesktop(url)) return Outcome::Handed;
    std::function<void(const QString&)> inApp;
    {
        std::lock_guard lock(gDialerMutex);
        inApp = gNoCallProgram;
    }
    // The callback gets the filtered number, the same one the link carried. Text messages have no
    // such callback and use the panel.
    if (inApp) inApp(dialString(number));
    else showDialerPanel(QStringLiteral("拨打电话"), dialString(number), {});
    return Outcome::Shown;
}

Dialer::Outcome Dialer::composeSms(const QStringList& recipients, const QString& body) {
    const QUrl url = smsUrl(recipients, body);
    if (url.isEmpty()) return Outcome::Refused;
    if (offerToDesktop(url)) return Outcome::Handed;
    // path() answers decoded text, so the panel shows the usable recipients joined by commas, with
    // '#' readable.
    showDialerPanel(QStringLiteral("发送短信"), url.path(), body);
    return Outcome::Shown;
}

void Dialer::setOpener(std::function<bool(const QUrl&)> opener) {
    std::lock_guard lock(gDialerMutex);
    gDialerOpener = std::move(opener);
}

QWidget* Dialer::currentPanel() { return gDialerPanel.data(); }

void Dialer::setNoCallProgram(std::function<void(const QString& number)> show) {
    std::lock_guard lock(gDialerMutex);
    gNoCallProgram = std::move(show);
}

}  // namespace platform
