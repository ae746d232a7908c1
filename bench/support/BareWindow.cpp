// The yardstick of the start-up bench: a bare Qt window of the app's size that says it has
// painted ("first screen shown" on its error output) and quits with 0, as the app does once its
// first screen has painted. With --text it also draws one line of text (Latin and Chinese, in
// the default font): a side measure of what drawing any text costs a first screen (the font set-up and the faces of both scripts), never the yardstick.
#include <cstdio>

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool text) : text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (text_) painter.drawText(QRect(20, 20, width() - 40, 40), Qt::AlignLeft | Qt::AlignVCenter,
                                    QStringLiteral("Pellion \u8BF7\u8F93\u5165\u624B\u673A\u53F7"));
        if (!quitting_) {
            quitting_ = true;
            // Reported once the paint is done, as the app reports its first screen.
            QTimer::singleShot(0, qApp, [] {
                std::fputs("first screen shown\n", stderr);
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
    }

private:
    bool text_;
    bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window(app.arguments().contains(QStringLiteral("--text")));
    window.resize(375, 667);
    window.show();
    return app.exec();
}
