#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "foundation/Log.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellion"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellion"));
    platform::Log::install();

    // A placeholder window until the start-up sequence opens the login screen.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellion"));
    window.resize(375, 667);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Pellion"), &window);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    window.show();
    return app.exec();
}
