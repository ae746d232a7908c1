#pragma once
// The app's own horizontal tab bar: a row of items of which one is selected, marked by a line
// under it that slides to the newly selected item, over a thin line along the bottom. Items
// have fixed widths or share what is left; an item can be an action that never stays selected.
//
// Each change of selection runs, in order: the old item's unselectedWill (and the delegate's
// didDeselect), the new item's selectedWill (and didSelect), the slide of the line (0.3 s when
// animated), then unselectedDid of the old item and selectedDid of the new one.
//
// Before the first layout (the first time the bar is shown, or layoutSubviews()), adding and
// removing items only change the arrays; from then on every such change lays out at once.
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class PNTabBar;
class PNTabBarItem;
namespace platform {
class Animation;
class Control;
class ImageView;
}  // namespace platform

// Every operation is optional.
class PNTabBarDelegate {
public:
    virtual ~PNTabBarDelegate() = default;
    virtual void PNTabBarDidSelectItem(PNTabBar* bar, PNTabBarItem* item) {}
    virtual void PNTabBarDidDeselectItem(PNTabBar* bar, PNTabBarItem* item) {}
    virtual void PNTabBarDidClickItem(PNTabBar* bar, PNTabBarItem* item) {}
};

class PNTabBarItem : public QWidget {
    Q_OBJECT
public:
    enum Status : unsigned { kUnselected = 0, kSelected = 1, kClicked = 2 };
    // Called with the item at every change of status.
    using Action = std::function<void(PNTabBarItem*)>;

    // A title item: the middle font, centred, the skin's text colour, highlighted in pn_common_p.
    PNTabBarItem(const QString& title, Action action = {}, QWidget* parent = nullptr);
    // An image item: the image centred.
    PNTabBarItem(const QPixmap& image, Action action = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return titleLabel_; }
    platform::ImageView* imageView() const { return imageView_; }
    double fixedWidth() const { return fixedWidth_; }
    void setFixedWidth(double w) { fixedWidth_ = w; }
    bool isAllowSelected() const { return allowSelected_; }
    void setIsAllowSelected(bool on) { allowSelected_ = on; }
    PNTabBar* tabBar() const { return tabBar_; }
    virtual void setTabBar(PNTabBar* bar) { tabBar_ = bar; }
    unsigned status() const { return status_; }
    void setStatus(unsigned s) { status_ = s; }
    void setAction(Action a) { action_ = std::move(a); }

    // The title label's highlighted look (the text colour switches to the highlight colour).
    void setTitleHighlighted(bool on);
    bool isTitleHighlighted() const { return titleHighlighted_; }

    virtual void selectedWill();
    virtual void selectedDid() {}
    virtual void unselectedWill();
    virtual void unselectedDid() {}
    virtual void clicked();
    // Takes the item out of its bar's view (subclasses also take their content away).
    virtual void removeFromSuperview();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setup(Action action);
    void fire();

    QLabel* titleLabel_ = nullptr;
    platform::ImageView* imageView_ = nullptr;
    double fixedWidth_ = 0;
    bool allowSelected_ = true;
    QPointer<PNTabBar> tabBar_;
    Action action_;
    unsigned status_ = kUnselected;
    bool titleHighlighted_ = false;
    QColor textColor_, highlightColor_;
};

class PNTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;

    // The bar's tabBarHeight is the frame's height.
    explicit PNTabBar(const QRectF& frame, QWidget* parent = nullptr);
    ~PNTabBar() override;

    const std::vector<PNTabBarItem*>& items() const { return items_; }
    virtual void addItem(PNTabBarItem* item);
    virtual void addItem(PNTabBarItem* item, qsizetype index);
    void removeItem(PNTabBarItem* item);
    void removeItemAtIndex(qsizetype index);

    virtual void selectItemWithIndex(qint64 index, bool animated, bool force);
    virtual void relayout();
    // Lays the bar out the first time; later calls do nothing.
    void layoutSubviews();

    double tabBarHeight() const { return tabBarHeight_; }
    void setTabBarHeight(double h);
    double tabLineWidth() const { return tabLineWidth_; }
    void setTabLineWidth(double w) { tabLineWidth_ = w; }
    double tipLineWidth() const { return tipLineWidth_; }
    void setTipLineWidth(double w) { tipLineWidth_ = w; }
    qint64 selectedIndex() const { return selectedIndex_; }
    // Only stores the index.
    void setSelectedIndex(qint64 i) { selectedIndex_ = i; }
    PNTabBarDelegate* delegate() const { return delegate_; }
    void setDelegate(PNTabBarDelegate* d) { delegate_ = d; }
    bool layouted() const { return layouted_; }
    QWidget* selectionLine() const { return tipLine_; }
    // The transparent touch area over the item at the index.
    platform::Control* buttonAt(qsizetype index) const;

    void unselectedWill(PNTabBarItem* item);
    void unselectedDid(PNTabBarItem* item);
    void selectedWill(PNTabBarItem* item);
    void selectedDid(PNTabBarItem* item);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    platform::Control* buildButton();
    void onTouch(platform::Control* button, int kind);
    qsizetype indexOfButton(const platform::Control* button) const;
    void raiseLines();

    std::vector<PNTabBarItem*> items_;
    std::vector<platform::Control*> buttons_;
    double tabBarHeight_;
    double tabLineWidth_ = 0.5;
    double tipLineWidth_ = 4;
    qint64 selectedIndex_ = 0;
    PNTabBarDelegate* delegate_ = nullptr;
    bool layouted_ = false;
    QWidget* tipLine_ = nullptr;
    QWidget* bottomLine_ = nullptr;
    std::shared_ptr<platform::Animation> slide_;
};
