#pragma once
// The white card of an announcement in the lists: rounded, with a thin border; it turns the
// pressed-cell colour while a press is held inside it and reports a press that ends inside it.
#include <QtWidgets/QWidget>

#include <functional>

class AnnListCellView : public QWidget {
    Q_OBJECT
public:
    explicit AnnListCellView(QWidget* parent = nullptr);

    std::function<void(AnnListCellView*)> touchEndEvent;
    bool isPressed() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setPressed(bool on);

    bool tracking_ = false;
    bool pressed_ = false;
};
