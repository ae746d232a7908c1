#pragma once
// The cell bases of the app's lists. Theme colours are read when a cell is made; a later skin
// change reaches a cell only when it is made again.
//   UITableViewCellEx   the skin's normal and pressed backgrounds
//   SNTableViewCell     a title on the left and a one-line explanation on the right
//   UITableViewCardCell content on a white rounded card inset from the cell's edges; the cell's
//                       height follows the card's
#include <QtCore/QSizeF>

#include <functional>

#include "ui/Control.h"
#include "ui/TableViewCell.h"

class QLabel;

class UITableViewCellEx : public platform::TableViewCell {
    Q_OBJECT
public:
    explicit UITableViewCellEx(Style style = Style::Default, const QString& reuseIdentifier = {},
                               QWidget* parent = nullptr);
};

class SNTableViewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    using UITableViewCellEx::UITableViewCellEx;

    // A Value1 cell with identifier "cell", a disclosure indicator and the size; the caller owns it.
    static SNTableViewCell* newCellWithTitle(const QString& title, const QString& explain, const QSizeF& size);
    // The same, as wide as the application frame.
    static SNTableViewCell* newCellWithTitle(const QString& title, const QString& explain, double height);

    QLabel* titleLbl() const { return titleLbl_; }
    void setTitleLbl(QLabel* l) { titleLbl_ = l; }
    // Never filled by this class.
    QLabel* detailLbl() const { return detailLbl_; }
    void setDetailLbl(QLabel* l) { detailLbl_ = l; }
    QLabel* explainLbl() const { return explainLbl_; }
    void setExplainLbl(QLabel* l) { explainLbl_ = l; }

private:
    QLabel* titleLbl_ = nullptr;
    QLabel* detailLbl_ = nullptr;
    QLabel* explainLbl_ = nullptr;
};

// The card: white, pressed colour while a touch is inside it, a tap hook when the touch ends
// inside, and a hook when its height changes.
class UITableViewCardView : public platform::Control {
    Q_OBJECT
public:
    explicit UITableViewCardView(QWidget* parent = nullptr);

    std::function<void(UITableViewCardView*)> touchEndEvent;
    std::function<void(UITableViewCardView*)> heightChangedEvent;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setFill(const QColor& c);
    QColor fill_{Qt::white};
    double lastHeight_ = -1;
};

class UITableViewCardCell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit UITableViewCardCell(Style style = Style::Default, const QString& reuseIdentifier = {},
                                 QWidget* parent = nullptr);

    UITableViewCardView* mainView() const { return mainView_; }
    // The margin below the card (15 by default).
    double bottomSide() const { return bottomSide_; }
    void setBottomSide(double b) { bottomSide_ = b; }

    // Called when the card is tapped; for subclasses.
    virtual void didSelectedCellEvent() {}

    std::function<void(UITableViewCardCell*)> longTouchEvent() const { return longTouch_; }
    // Stores the block and adds one more long-press recogniser to the card on every call.
    void setLongTouchEvent(std::function<void(UITableViewCardCell*)> block);

private:
    void followCard();

    UITableViewCardView* mainView_;
    double bottomSide_ = 15;
    std::function<void(UITableViewCardCell*)> longTouch_;
};
