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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont badgeFont() const;

    QString value_;
    double fontSize_ = 9;
    QColor fill_{255, 106, 57};
};
