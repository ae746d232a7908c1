#pragma once
// The small ready-made controls: activity indicator, page control, segmented control, slider,
// switch and search field. Each takes its colours as properties, sends ValueChanged (see
// Control.h) when the user changes its value, and not when code sets it.
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "Control.h"
#include "foundation/Dispatch.h"

class QLineEdit;

namespace platform {

class Button;

// The spinning spokes. Animates on the platform clock while started.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Style { White, WhiteLarge, Gray };
    explicit ActivityIndicator(Style style = Style::White, QWidget* parent = nullptr);
    ~ActivityIndicator() override;
    void setStyle(Style s);
    Style style() const { return style_; }
    void setColor(const QColor& c) { color_ = c; update(); }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    // Hidden while stopped (default true).
    void setHidesWhenStopped(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style style_;
    QColor color_;
    TimerPtr timer_;
    int step_ = 0;
    bool hidesWhenStopped_ = true;
};

// A row of dots, one per page. A tap on the left or right half moves one page and sends
// ValueChanged.
class PageControl : public Control {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int p);
    void setHidesForSinglePage(bool on) { hidesForSingle_ = on; update(); }
    void setPageIndicatorColor(const QColor& c) { dot_ = c; update(); }
    void setCurrentPageIndicatorColor(const QColor& c) { currentDot_ = c; update(); }
    // Pictures in place of the dots, drawn at `size` (null pictures return to dots).
    void setDotImages(const QPixmap& normal, const QPixmap& current, const QSize& size);
    QSize sizeForNumberOfPages(int n) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void endTracking(const QPoint& pos, bool inside) override;

private:
    int pages_ = 0, current_ = 0;
    bool hidesForSingle_ = false;
    static constexpr QColor kDotRing{0, 0, 0, 90};
    QColor dot_{255, 255, 255, 130}, currentDot_{Qt::white};
    QPixmap normalImage_, currentImage_;
    QSize dotSize_{7, 7};
};

// Equal-width segments with titles; one selected (or none when momentary).
class SegmentedControl : public Control {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& items = {}, QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    int numberOfSegments() const { return int(items_.size()); }
    // -1 is none.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int i);
    void setTintColor(const QColor& c) { tint_ = c; update(); }
    // Segments spring back after the tap.
    void setMomentary(bool on) { momentary_ = on; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void endTracking(const QPoint& pos, bool inside) override;

private:
    QStringList items_;
    int selected_ = -1;
    QColor tint_{0, 122, 255};
    bool momentary_ = false;
};

// A value between minimum and maximum chosen by dragging the thumb along a track.
class Slider : public Control {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);
    float value() const { return value_; }
    void setValue(float v);
    void setRange(float minimum, float maximum);
    float minimumValue() const { return min_; }
    float maximumValue() const { return max_; }
    // Send ValueChanged while dragging (true) or only on release.
    void setContinuous(bool on) { continuous_ = on; }
    void setMinimumTrackTintColor(const QColor& c) { minTint_ = c; update(); }
    void setMaximumTrackTintColor(const QColor& c) { maxTint_ = c; update(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool beginTracking(const QPoint& pos) override;
    void continueTracking(const QPoint& pos) override;
    void endTracking(const QPoint& pos, bool inside) override;

private:
    float valueAt(int x) const;
    float value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true;
    bool changedWhileTracking_ = false;
    QColor minTint_{0, 122, 255}, maxTint_{183, 183, 183};
};

// The on/off switch in the platform's look (51 x 31 points); a tap toggles it.
class Switch : public Control {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    void setOnTintColor(const QColor& c) { onTint_ = c; update(); }
    void setThumbTintColor(const QColor& c) { thumb_ = c; update(); }
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void endTracking(const QPoint& pos, bool inside) override;

private:
    bool on_ = false;
    double knob_ = 0;  // 0 off .. 1 on, animated
    QColor onTint_{76, 217, 100}, thumb_{Qt::white};
};

// A rounded search field with a magnifier, a placeholder, a clear button and an optional
// "取消" button.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& t);
    void setPlaceholder(const QString& p);
    void setShowsCancelButton(bool on);
    QLineEdit* lineEdit() const { return edit_; }
    Button* cancelButton() const { return cancel_; }
    void setBarTintColor(const QColor& c) { background_ = c; update(); }

    std::function<void(const QString&)> onTextChanged;
    std::function<void()> onSearch;          // Return pressed
    std::function<void()> onCancel;          // cancel button tapped
    std::function<void()> onBeginEditing;
    std::function<void()> onEndEditing;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* edit_;
    Button* cancel_;
    QColor background_{201, 201, 206};
};

}  // namespace platform
