/*
 * Turns a run of numbered pictures into a side-scrolling tour that ends at the login screen. The
 * constructor registers the drawn dots and button and settles where page pictures come from.
 * loadView then collects the pictures into pages_ and derives the content width, the button
 * position and the dot count from how many it found. After that the scroll view drives the screen
 * through its delegate calls: a finished glide moves the current dot, and a hard pull at the end
 * opens login, as the button does.
 */
#include "shell/FeatureViewController.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <mutex>

#include "features/Account/Login_VC.h"
#include "foundation/Guard.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/ImageView.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

// The dots and the button are drawn: light and dark grey dots, a rounded white button with a
// blue "立即体验" ("try it now").
void registerTourPictures() {
    static std::once_flag once;
    // The names are registered once per process, however many tours are constructed.
    std::call_once(once, [] {
        auto dot = [](QColor colour) {
            return [colour](qreal dpr) {
                // The pixmap is sized in device pixels but painted in points: at a ratio of 2 it
                // holds 18 x 18 pixels, while the ellipse below is still given as 9 x 9.
                QPixmap pm(QSize(9, 9) * dpr);
                pm.setDevicePixelRatio(dpr);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawEllipse(QRectF(0, 0, 9, 9));
                return pm;
            };
        };
        auto button = [](QColor fill) {
            return [fill](qreal dpr) {
                QPixmap pm(QSize(230, 32) * dpr);
                pm.setDevicePixelRatio(dpr);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QColor(0x45, 0x9d, 0xf5));
                p.setBrush(fill);
                // The half-point inset keeps the one-point outline inside the pixmap; on the outer
                // edge half of it would be clipped.
                p.drawRoundedRect(QRectF(0.5, 0.5, 229, 31), 16, 16);
                p.drawText(QRectF(0, 0, 230, 32), Qt::AlignCenter, QStringLiteral("立即体验"));
                return pm;
            };
        };
        platform::Images::registerDrawn(QStringLiteral("dotHight.png"), dot(QColor(0x45, 0x9d, 0xf5)));
        platform::Images::registerDrawn(QStringLiteral("dotNormal.png"), dot(QColor(0xcc, 0xcc, 0xcc)));
        platform::Images::registerDrawn(QStringLiteral("btnFeature.png"), button(Qt::white));
        platform::Images::registerDrawn(QStringLiteral("btnFeatureDown.png"), button(QColor(0xe6, 0xe6, 0xe6)));
    });
}

}  // namespace

FeatureViewController::FeatureViewController(PictureSource pictures, QObject* parent)
    : BaseViewController(parent), pictures_(std::move(pictures)) {
    // Must come before loadView and updateDots, which look these pictures up by name.
    registerTourPictures();
    if (!pictures_) pictures_ = [](const QString& name) { return platform::Images::named(name); };
}

QWidget* FeatureViewController::loadView() {
    QWidget* view = BaseViewController::loadView();
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);

    const QRect screen = platform::ScreenMetrics::bounds();
    const int w = screen.width(), h = screen.height();
    view->resize(w, h);
    for (int i = 1; i <= kMaxPages; ++i) {
        // On a screen 667 points high, page 2 is first sought as Feature667_2.png, then as
        // Feature568_2.png.
        QPixmap page = pictures_(QStringLiteral("Feature%1_%2.png").arg(h).arg(i));
        if (page.isNull()) page = pictures_(QStringLiteral("Feature568_%1.png").arg(i));
        if (page.isNull()) {
            // Skipped numbers leave no blank page: with pictures 1, 2 and 4 only, 3, 5 and 6 are
            // passed over, 7 ends the loop, and picture 4 becomes the third page.
            if (i > kLastSkippablePage) break;
            continue;
        }
        pages_.append(page);
    }
    const int count = int(pages_.size());

    scrollView_ = new platform::ScrollView(view);
    scrollView_->setGeometry(0, 0, w, h);
    scrollView_->setContentSize(QSizeF(count * w, h));
    scrollView_->setPagingEnabled(true);
    scrollView_->setDelegate(this);
    for (int k = 0; k < count; ++k) {
        auto* image = new platform::ImageView(pages_[k], scrollView_->contentView());
        image->setGeometry(k * w, 0, w, h);
    }

    // Without pages there is no last page to hold the button, so enterButton_ stays null.
    if (count > 0) {
        enterButton_ = new platform::Button(scrollView_->contentView());
        enterButton_->setImage(platform::Images::named(QStringLiteral("btnFeature.png")));
        enterButton_->setImage(platform::Images::named(QStringLiteral("btnFeatureDown.png")),
                               platform::ControlStateFlag::Highlighted);
        const QSize size = h == 480 ? QSize(220, 32) : QSize(230, 32);
        const int centreY = h == 480 ? h - 38 : (h == 568 ? h - 44 : h - 60);
        // The button lies in content coordinates, so it scrolls with the last page: three pages of
        // 320 give a centre of 2 * 320 + 160 = 800.
        const int centreX = (count - 1) * w + w / 2;
        enterButton_->setGeometry(centreX - size.width() / 2, centreY - size.height() / 2, size.width(),
                                  size.height());
        enterButton_->onTouchUpInside(platform::guard(this, [this] {
            scrollToLoginViewController();
        }));
    }

    pageControl_ = new platform::PageControl(view);
    pageControl_->setGeometry(0, h - 20, w, 20);
    pageControl_->setNumberOfPages(count);
    updateDots();
    return view;
}

void FeatureViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (platform::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    if (platform::Window* w = window()) w->setStatusBarHidden(true);
}

void FeatureViewController::scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) {
    const double width = platform::ScreenMetrics::bounds().width();
    // At rest on the last of three 320-point pages the offset is 960 - 320 = 640, so the release
    // must come beyond 660 and still be moving.
    if (willDecelerate && sv->contentOffset().x() > sv->contentSize().width() - width + kPullToLoginPoints) {
        scrollToLoginViewController();
    }
}

void FeatureViewController::scrollViewDidEndDecelerating(platform::ScrollView* sv) {
    const double width = platform::ScreenMetrics::bounds().width();
    // Dividing by the page width gives a zero-based index, 640 / 320 = 2; the check keeps a zero
    // width out of the division.
    if (width > 0) pageControl_->setCurrentPage(int(sv->contentOffset().x() / width));
    updateDots();
}

void FeatureViewController::updateDots() {
    // The page control exists only once loadView has made it, and this method can be called
    // earlier.
    if (!pageControl_) return;
    pageControl_->setDotImages(platform::Images::named(QStringLiteral("dotNormal.png")),
                               platform::Images::named(QStringLiteral("dotHight.png")), QSize(9, 9));
}

void FeatureViewController::scrollToLoginViewController() { pushViewController(new Login_VC, false); }
