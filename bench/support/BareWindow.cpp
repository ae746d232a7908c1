// The yardstick of the start-up bench: a bare Qt window of the app's size that quits with 0 once
// it has painted, as the app quits once its first screen has painted. With --text it also draws
// one line of text (Latin and Chinese, in the default font): a side measure of what drawing any
// text costs a first screen (the font set-up and the faces of both scripts), never the yardstick.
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
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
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
