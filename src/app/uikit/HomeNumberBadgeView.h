#pragma once
// A number in a rounded badge: the fill colour behind the value in white, centred. The badge's
// own size follows the value's text; its owner sizes and places it.
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class HomeNumberBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit HomeNumberBadgeView(QWidget* parent = nullptr);

    QString value() const { return value_; }
    void setValue(const QString& value);
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c);
    // The size the value needs: its text plus a margin, never narrower than high.
    QSize badgeSize() const;

    // An unread count as the tab and card badges show it: 10 pt up to 9, 9 pt up to 99, 7 pt
    // from 100; the natural size plus 2 by 3 points; hidden below 1. The owner places it.
    static double fontSizeForCount(int count);
    void setCount(int count);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont badgeFont() const;

    QString value_;
    double fontSize_ = 9;
    QColor fill_{255, 106, 57};
};
