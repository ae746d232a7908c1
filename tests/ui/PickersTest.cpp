// Pickers, file choosers with injected answers, the share sheet, toasts and image helpers.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include "UiTestUtil.h"
#include "ui/FilePicker.h"

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QFileDialog>
#include "ui/Images.h"
#include "ui/PickerView.h"
#include "ui/Toast.h"

using namespace platform;

namespace {
// Exercises pickers, file choosing, sharing, toasts and image helpers through their public calls
// and synthetic pointer or wheel input, then checks the state and callbacks that result. The
// two-column source here feeds the drag test and logs selections, so the resting rows and the
// notifications can be compared separately. File answers are injected before a pick and then
// waited for, since callbacks arrive on a later turn of the event loop. The dialog test lets the
// real chooser open and closes it from a timer, while the toast test steps a virtual clock instead
// of waiting in real time.
struct Values : PickerViewDataSource {
    QStringList left{"北京", "上海", "广州", "深圳"};
    QStringList picked;
    int numberOfComponents(PickerView*) override { return 2; }
    int numberOfRows(PickerView*, int c) override { return c == 0 ? int(left.size()) : 10; }
    QString titleForRow(PickerView*, int row, int c) override { return c == 0 ? left[row] : QString::number(row); }
    // The column goes first, the reverse of the parameter order: row 2 of column 0 is logged as
    // "0:2".
    void didSelectRow(PickerView*, int row, int c) override { picked << QString("%1:%2").arg(c).arg(row); }
};
}  // namespace

TEST(PickerTest, DraggingAColumnSettlesOnARowAndTellsTheDataSource) {
    Values values;
    PickerView picker;
    picker.resize(320, 216);
    // The picker gets only an address, so the source must outlive it; being declared first, it is
    // destroyed last.
    picker.setDataSource(&values);
    picker.show();
    EXPECT_EQ(picker.selectedRow(0), 0);
    uitest::Pointer ptr(&picker);
    // Dragging up by two and a bit rows in the left column.
    ptr.drag({80, 150}, {80, 150 - 2 * PickerView::kRowHeight - 10});
    // The odd 10 points do not leave the column between rows: it snaps back to row 2.
    EXPECT_EQ(picker.selectedRow(0), 2);
    EXPECT_EQ(picker.selectedRow(1), 0);
    // Far past the end stops at the last row.
    ptr.drag({80, 200}, {80, 0});
    EXPECT_EQ(picker.selectedRow(0), 3);
    // A tap one row below the band moves one row down.
    picker.selectRow(5, 1);
    ptr.click({240, 108 + PickerView::kRowHeight});
    EXPECT_EQ(picker.selectedRow(1), 6);
    // There is no "1:5" entry, because selectRow(5, 1) came from code; the two drags and the tap
    // are what get reported.
    EXPECT_EQ(values.picked, QStringList({"0:2", "0:3", "1:6"}));
}

TEST(PickerTest, DatePickerKeepsDaysValidAndStaysInRange) {
    DatePicker dp(DatePicker::Mode::Date);
    dp.setMinimumDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    dp.setMaximumDate(QDateTime(QDate(2030, 12, 31), QTime(23, 59)));
    dp.setDate(QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    QDateTime changed;
    dp.onDateChanged = [&](const QDateTime& d) { changed = d; };
    PickerView* pv = dp.pickerView();
    EXPECT_EQ(pv->numberOfComponents(), 3);
    EXPECT_EQ(pv->selectedRow(0), 4);  // 2024 - 2020
    // The day column is as long as the chosen month, here January.
    EXPECT_EQ(pv->numberOfRows(2), 31);
    // Choose February by a wheel notch on the month column: 31 Jan becomes 29 Feb 2024.
    dp.resize(321, 216);
    // An angle delta of 120 is one wheel notch in Qt. Split evenly, 321 points make columns of
    // 107, so x = 160 falls in the second one, the month.
    QWheelEvent e(QPointF(160, 100), QPointF(160, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // The event is delivered before sendEvent returns, so the new date can be checked at once.
    QCoreApplication::sendEvent(pv, &e);
    EXPECT_EQ(changed.date(), QDate(2024, 2, 29));
    EXPECT_EQ(pv->numberOfRows(2), 29);
    // A date past the maximum is pulled back to the last allowed day, not refused.
    dp.setDate(QDateTime(QDate(2040, 5, 5), QTime(0, 0)));
    EXPECT_EQ(dp.date().date(), QDate(2030, 12, 31));

    DatePicker time(DatePicker::Mode::Time);
    time.setMinuteInterval(5);
    EXPECT_EQ(time.pickerView()->numberOfComponents(), 2);
    // Rows are minutes in steps of the interval: 60 / 5 = 12.
    EXPECT_EQ(time.pickerView()->numberOfRows(1), 12);
}

TEST(FilePickerTest, InjectedChoicesArriveThroughTheCallback) {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    const QString txt = dir.filePath("notes.txt");
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    // Closing flushes the text to disk, where the later save reads it back through the path.
    f.close();

    QStringList got;
    FilePicker::setNextChoice(png);
    FilePicker::pickImage(nullptr, [&](const QString& p) { got << p; });
    EXPECT_TRUE(got.isEmpty()) << "answers come on a later turn";
    // An assertion that stops the test, since got[0] would be out of range if no answer came.
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], png);
    // A file that is not an image is refused as an image.
    FilePicker::setNextChoice(txt);
    FilePicker::pickImage(nullptr, [&](const QString& p) { got << p; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 2; }));
    // A refused file still calls back, with the same empty path as a cancel, so the caller is
    // never left waiting.
    EXPECT_EQ(got[1], QString());
    // Documents take any file; cancelling gives an empty path.
    FilePicker::setNextChoice(txt);
    FilePicker::pickDocument(nullptr, {}, [&](const QString& p) { got << p; });
    // This answer is set while the previous pick has yet to deliver. got[2] must still be the text
    // file, so a later answer may not replace that of a pick already under way.
    FilePicker::setNextChoice(QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 3; }));
    FilePicker::pickDocument(nullptr, {}, [&](const QString& p) { got << p; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 4; }));
    EXPECT_EQ(got[2], txt);
    EXPECT_EQ(got[3], QString());

    // Share: copy text; save a file as a copy.
    EXPECT_TRUE(ShareSheet::copyToClipboard({"分享的文字", {}, {}}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "分享的文字");
    EXPECT_FALSE(ShareSheet::copyToClipboard({}));
    const QString target = dir.filePath("copy.txt");
    FilePicker::setNextChoice(target);
    // An int, so that -1 can mean "not called yet", apart from 0 for failure and 1 for success.
    int saved = -1;
    ShareSheet::saveAs(nullptr, {{}, txt, {}}, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved != -1; }));
    EXPECT_EQ(saved, 1);
    QFile c(target);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), "hello");
}

// A file dialog opened from the phone-sized window is a window of its own at its own size,
// centred over the app and whole on the screen, whatever room the app's window leaves.
TEST(FilePickerTest, DialogsOpenWholeInTheirOwnWindowOverTheApp) {
    // This test looks at the real dialog (and closes it itself).
    struct AllowDialogs {
        AllowDialogs() { platform::FilePicker::setDialogsAllowed(true); }
        // Runs even when an ASSERT leaves the test early, so later tests do not start opening real
        // dialogs.
        ~AllowDialogs() { platform::FilePicker::setDialogsAllowed(false); }
    } allow;
    const QRect screen(0, 0, 1280, 1024);
    const QSize min = FilePicker::kDialogMinimumSize;
    // The rectangles below are worked out for this size; stopping here explains a changed minimum
    // better than a row of failed cases.
    ASSERT_EQ(min, QSize(720, 480));
    const struct {
        const char* name;
        QRect app;
        // A hint below the minimum is raised to it (600 x 400 becomes 720 x 480), and an invalid
        // QSize() gives the minimum too.
        QSize hint;
        QRect available;
        // For the first case x = 400 + (375 - 720) / 2 = 228 and y = 200 + (667 - 480) / 2 = 293,
        // with integer division. At the bottom right the centred x of 828 is pulled back to 1280 -
        // 720 = 560.
        QRect expected;
    } cases[] = {
        {"centred over the app", QRect(400, 200, 375, 667), QSize(600, 400), screen, QRect(228, 293, 720, 480)},
        {"a larger hint is kept", QRect(400, 200, 375, 667), QSize(900, 700), screen, QRect(138, 184, 900, 700)},
        {"app at the left edge: moved in", QRect(0, 0, 375, 667), QSize(), screen, QRect(0, 93, 720, 480)},
        {"app at the bottom right", QRect(1000, 800, 375, 667), QSize(), screen, QRect(560, 544, 720, 480)},
        {"screen smaller than the dialog", QRect(0, 0, 375, 667), QSize(), QRect(0, 0, 640, 400), QRect(0, 0, 640, 400)},
        {"no app window: centred on the screen", QRect(), QSize(), screen, QRect(280, 272, 720, 480)},
    };
    for (const auto& c : cases) EXPECT_EQ(FilePicker::dialogGeometry(c.app, c.hint, c.available), c.expected) << c.name;

    Window window;
    uitest::showWindow(window);
    QRect shown;
    bool ownWindow = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The timer also fires before the dialog is up; such a tick does nothing and the next one
        // looks again.
        if (!dialog || !dialog->isVisible()) return;
        shown = dialog->geometry();
        // A dialog embedded in the app would report the app's window as its window().
        ownWindow = dialog->isWindow() && dialog->window() != &window;
        // Read the geometry first, then close: the rejection is what lets the pick finish with an
        // empty path.
        dialog->reject();
    });
    // Started before the pick, so the probe is already running if the dialog holds up the call. An
    // interval of 0 fires on each pass of the event loop.
    probe.start(0);
    QStringList got;
    FilePicker::pickDocument(&window, {}, [&](const QString& p) { got << p; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], QString()) << "rejected: cancelled";
    EXPECT_TRUE(ownWindow);
    // A test screen may be narrower than 720 points; then its available width is the bound.
    EXPECT_GE(shown.width(), std::min(min.width(), window.screen()->availableGeometry().width()));
    EXPECT_TRUE(window.screen()->availableGeometry().contains(shown)) << "whole on the screen";
}

TEST(ToastTest, ToastsShowOneAfterAnotherAndRemoveThemselves) {
    testsupport::VirtualClock clock;
    Window window;
    uitest::showWindow(window);
    Toast* a = Toast::show(&window, "已保存", 3000, Toast::Position::Bottom);
    // A queued toast is returned at once but stays hidden until the one before it has gone.
    Toast* b = Toast::show(&window, "网络不给力", 3000, Toast::Position::Center, "提示");
    EXPECT_EQ(Toast::show(&window, QString()), nullptr) << "no text, no toast";
    EXPECT_EQ(Toast::current(&window), a);
    // The count covers waiting toasts, not the one on show.
    EXPECT_EQ(Toast::queued(&window), 1);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_GT(a->y(), 667 / 2) << "near the bottom";
    EXPECT_TRUE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
    testsupport::renderToPng(&window, "ui_toast");
    // Exactly the first toast's duration: it expires and the second takes its place in the same
    // step.
    clock.advance(3000);
    EXPECT_EQ(Toast::current(&window), b);
    // Two points of slack absorb the rounding of integer geometry.
    EXPECT_NEAR(b->geometry().center().y(), 667 / 2, 2);
    clock.advance(3000);
    EXPECT_EQ(Toast::current(&window), nullptr);
}

TEST(ImagesTest, FillsGlyphsScalingAndEncoding) {
    const QPixmap fill = Images::withColor(QColor("#45c01a"), {20, 20});
    // Measured in points, so the check holds at any device pixel ratio.
    EXPECT_EQ(fill.deviceIndependentSize().toSize(), QSize(20, 20));
    EXPECT_EQ(fill.toImage().pixelColor(5, 5), QColor("#45c01a"));

    const QPixmap g = Images::glyph(0xF007, Qt::red, 25);  // a person in the icon font
    EXPECT_EQ(g.deviceIndependentSize().toSize(), QSize(25, 25));
    const QImage gi = g.toImage();
    int red = 0;
    for (int y = 0; y < gi.height(); ++y)
        for (int x = 0; x < gi.width(); ++x)
            if (gi.pixelColor(x, y).alpha() > 128) ++red;
    // The count goes by opacity, not colour; an empty pixmap would give 0.
    EXPECT_GT(red, 50) << "the glyph is drawn";

    QImage big(400, 200, QImage::Format_ARGB32);
    big.fill(Qt::blue);
    // Fitting takes the smaller ratio, 100 / 400, giving 100 x 50; expanding takes the larger, 100
    // / 200, giving 200 x 100.
    EXPECT_EQ(Images::scaled(big, {100, 100}).size(), QSize(100, 50));
    EXPECT_EQ(Images::scaled(big, {100, 100}, Qt::KeepAspectRatioByExpanding).size(), QSize(200, 100));
    const QByteArray hi = Images::jpegData(big, 0.9), lo = Images::jpegData(big, 0.1);
    EXPECT_TRUE(hi.startsWith("\xFF\xD8"));
    EXPECT_EQ(Images::fromData(hi).size(), big.size());
    EXPECT_TRUE(Images::pngData(big).startsWith("\x89PNG"));
    // Equality is allowed, since a flat colour may compress to the same size at both qualities.
    EXPECT_GE(hi.size(), lo.size());
    // An opaque photo is written as it is: the same bytes as its form flattened onto white, and
    // transparent parts of a picture with alpha still turn white, not black.
    QImage photo(64, 48, QImage::Format_RGB32);
    // The factors keep red and green in range without wrapping (63 * 4 = 252, 47 * 5 = 235), so
    // the picture has gradients that encoding differences would show up in.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    QImage flattened(photo.size(), QImage::Format_RGB32);
    flattened.fill(Qt::white);
    // The temporary painter ends with this statement, so the image is no longer being painted when
    // it is saved.
    QPainter(&flattened).drawImage(0, 0, photo);
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    flattened.save(&buffer, "JPEG", 80);
    // Equal bytes also require the 0 to 1 quality to map onto Qt's 0 to 100, 0.8 being 80.
    EXPECT_EQ(Images::jpegData(photo, 0.8), expected);
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // Lost alpha would leave black, a grey near 0; 240 instead of 255 leaves room for JPEG
    // rounding.
    EXPECT_GT(qGray(Images::fromData(Images::jpegData(clear, 1.0)).pixel(8, 8)), 240);

    Images::registerDrawn("dot_test.png", [](qreal dpr) { return Images::withColor(Qt::black, {9, 9}); });
    EXPECT_EQ(Images::named("dot_test.png").deviceIndependentSize().toSize(), QSize(9, 9));
    EXPECT_TRUE(Images::named("../../etc/passwd").isNull());
    // An unknown name gives a null pixmap, so callers can test for it.
    EXPECT_TRUE(Images::named("missing.png").isNull());
}
