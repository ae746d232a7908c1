#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "foundation/Log.h"
#include "foundation/SingleInstance.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"
#include "ui/Window.h"
#include "Storage/StorageHooks.h"
#include "Tools/InputBar/UIChatToolbar.h"
#include "Widgets/UIKitHooks.h"

int main(int argc, char** argv) {
    platform::WebView::ensureChromiumFlags();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellion"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellion"));
    platform::Log::install();
    if (QString why; !platform::SingleInstance::acquire(&why)) {
        qCritical("%s", qPrintable(why));  // one process per data folder
        return 1;
    }

    // A placeholder window until the start-up sequence opens the login screen.
    platform::Window window;
    auto* placeholder = new platform::ViewController();
    auto* layout = new QVBoxLayout(placeholder->view());
    auto* label = new QLabel(QStringLiteral("Pellion"), placeholder->view());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    window.setRootViewController(placeholder);
    window.show();
    // Alerts, toasts and the waiting panel of the session and push link draw in this window.
    UIKitHooks::install();
    StorageHooks::install();
    // The toolbar screens build the chat input bar through its maker.
    UIChatToolbar::installFactory();
    return app.exec();
}
