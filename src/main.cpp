#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>

#include "shell/AppDelegate.h"
#include "shell/AppShell.h"
#include "foundation/Log.h"
#include "foundation/SingleInstance.h"
#include "ui/AppStyle.h"
#include "ui/Application.h"
#include "ui/WebView.h"

int main(int argc, char** argv) {
    platform::WebView::ensureChromiumFlags();
    QApplication app(argc, argv);
    platform::installAppStyle();
    QCoreApplication::setOrganizationName(QStringLiteral("Pellion"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellion"));
    // Qt's own dialogs and menus (the file dialogs) speak the app's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    platform::Log::install();
    if (QString why; !platform::SingleInstance::acquire(&why)) {
        qCritical("%s", qPrintable(why));  // one process per data folder
        return 1;
    }

    // The layers meet here: every hook of the screens and services above them, in place before
    // the first screen is built (the home tabs of a kept session read them as they load).
    AppShell::installHooks();
    // The delegate makes the window, the login screen and, for a kept session, the home tabs.
    AppDelegate delegate;
    platform::Application::shared().setDelegate(&delegate);
    platform::Application::shared().launch();
    return app.exec();
}
