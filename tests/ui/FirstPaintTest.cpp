// What waits for the window's first paint, the text fields' clear-button icon read only when it
// is first drawn, and pictures painted on a worker before the first screen shows them.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

#include <memory>

#include "UiTestUtil.h"
#include "ui/AppStyle.h"
#include "ui/Images.h"

using namespace platform;

TEST(FirstPaint, TasksRunOnceAfterThePaintInOrderAndLaterOnesOnTheNextTurn) {
    Window window;
    QStringList ran;
    window.afterFirstPaint([&] { ran << "a"; });
    window.afterFirstPaint([&] { ran << "b"; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());  // not shown, never painted

    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
    EXPECT_EQ(ran, (QStringList{"a", "b"}));

    // Painted already: the next task waits one turn, not for another paint.
    window.afterFirstPaint([&] { ran << "c"; });
    EXPECT_EQ(ran.size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"a", "b", "c"}));
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 3);
}

TEST(FirstPaint, TasksGoWithAWindowClosedBeforeItPainted) {
    bool ran = false;
    {
        Window window;
        window.afterFirstPaint([&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// The deferred icon gives the style's own pictures, made once, and only when first asked for:
// an empty field (its clear button hidden) never asks.
TEST(AppStyleTest, ClearButtonIconIsTheBaseStylesReadWhenFirstDrawn) {
    std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(base);
    std::unique_ptr<QStyle> style(makeAppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const QIcon ours = style->standardIcon(QStyle::SP_LineEditClearButton);
    const QIcon theirs = base->standardIcon(QStyle::SP_LineEditClearButton);
    ASSERT_FALSE(ours.isNull());
    for (const int side : {16, 32}) {
        const QImage a = ours.pixmap(QSize(side, side)).toImage();
        const QImage b = theirs.pixmap(QSize(side, side)).toImage();
        EXPECT_FALSE(a.isNull());
        EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32)) << side;
    }
    const QIcon copy = ours;  // shares what was made
    EXPECT_EQ(copy.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32),
              theirs.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32));
    // Other standard icons are the base style's.
    EXPECT_EQ(style->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage(),
              base->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());

    // A field that holds text draws the button; cleared, it hides it again.
    QWidget top;
    top.resize(200, 40);
    auto* field = new QLineEdit(&top);
    field->setStyle(style.get());
    field->setGeometry(0, 0, 200, 40);
    field->setClearButtonEnabled(true);
    top.show();
    QCoreApplication::processEvents();
    field->setText(QStringLiteral("abc"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : field->findChildren<QWidget*>())
                if (w->isVisible() && w->inherits("QToolButton")) return true;
            return false;
        },
        2000));
    field->setStyle(nullptr);
}

// A painted picture asked for on a worker is the one the main thread paints, pixel for pixel
// (large antialiased fills and a gradient, which Qt's raster engine spreads over threads); a
// drawing registered under the name meanwhile wins over the one being painted.
TEST(PaintedInBackground, IsThePictureTheMainThreadPaintsAndGivesWayToANewDrawing) {
    const QSizeF size(375, 180);
    const Images::Painter paint = [size](QPainter& p) {
        QLinearGradient g(QPointF(0, 0), QPointF(size.width() * 0.35, size.height()));
        g.setColorAt(0, QColor(30, 120, 200));
        g.setColorAt(1, QColor(200, 60, 90));
        p.fillRect(QRectF(QPointF(), size), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.1f));
        for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(70 + i * 80, 40 + i * 30), 60, 60);
    };
    Images::registerPainted(QStringLiteral("test_painted_bg.png"), size, paint);
    Images::paintInBackground(QStringLiteral("test_painted_bg.png"));
    const QImage onMain = Images::painted(size, Images::scale(), paint).toImage();
    const QImage taken = Images::named(QStringLiteral("test_painted_bg.png")).toImage();
    ASSERT_FALSE(taken.isNull());
    EXPECT_EQ(taken.size(), onMain.size());
    EXPECT_TRUE(taken == onMain);

    Images::registerPainted(QStringLiteral("test_painted_other.png"), size, paint);
    Images::paintInBackground(QStringLiteral("test_painted_other.png"));
    Images::registerDrawn(QStringLiteral("test_painted_other.png"), [](qreal dpr) {
        QPixmap red(QSize(4, 4) * dpr);
        red.fill(Qt::red);
        return red;
    });
    EXPECT_EQ(Images::named(QStringLiteral("test_painted_other.png")).toImage().pixelColor(0, 0), QColor(Qt::red));
}
