#pragma once
// A paged tour of the app's features: full-screen pictures side by side, dots under them, a
// button on the last page, and a pull past the last page, that lead to the login screen.
// Nothing opens it yet; it is ready for a release that ships tour pictures.
//
// Pages: for i = 1 to 99, the picture "Feature<H>_<i>.png" (H the screen height in points),
// else "Feature568_<i>.png"; a missing page below 7 is skipped, and the walk stops at the
// first missing page from 7 on.
#include <QtGui/QPixmap>

#include <functional>

#include "basescreens/BaseViewController.h"
#include "ui/ScrollView.h"

namespace platform {
class Button;
class PageControl;
}  // namespace platform

class FeatureViewController : public BaseViewController, public platform::ScrollViewDelegate {
    Q_OBJECT
public:
    using PictureSource = std::function<QPixmap(const QString& name)>;
    static constexpr int kMaxPages = 99;
    static constexpr int kLastSkippablePage = 6;
    // How far past the last page a pull must go to open the login screen.
    static constexpr double kPullToLoginPoints = 20;

    // Pictures come from `pictures` (platform::Images::named by default).
    explicit FeatureViewController(PictureSource pictures = {}, QObject* parent = nullptr);

    platform::ScrollView* scrollView() const { return scrollView_; }
    platform::PageControl* pageControl() const { return pageControl_; }
    platform::Button* enterButton() const { return enterButton_; }
    int pageCount() const { return int(pages_.size()); }

    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView* sv) override;
    void updateDots();
    void scrollToLoginViewController();

protected:
    QWidget* loadView() override;
    void viewWillAppear(bool animated) override;

private:
    PictureSource pictures_;
    QList<QPixmap> pages_;
    platform::ScrollView* scrollView_ = nullptr;
    platform::PageControl* pageControl_ = nullptr;
    platform::Button* enterButton_ = nullptr;
};
