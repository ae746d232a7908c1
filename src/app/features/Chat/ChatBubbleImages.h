#pragma once
// The pictures of the chat rows that no skin draws: someone else's bubbles, the SMS and voice
// bubbles, the placeholder and video pictures, the failed-send button and the typing dots.
// They are drawn in code and registered under their file names with the screen layer's images
// the first time one is asked for (a file of the same name under resources/images wins). The
// own bubbles of each skin come from PNSkinImages.
//
// BubbleImageView draws one of them stretched as the phone stretches a capped image: the
// column at the left cap and the row at the top cap grow, the rest keeps its size.
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace ChatBubbleImages {

// Registers the drawings once.
void registerImages();
QPixmap pixmap(const QString& name);
QImage image(const QString& name);

}  // namespace ChatBubbleImages

class BubbleImageView : public QWidget {
    Q_OBJECT
public:
    explicit BubbleImageView(QWidget* parent = nullptr);
    void setImage(const QString& name, int leftCap, int topCap);
    QString imageName() const { return name_; }
    int leftCap() const { return leftCap_; }
    int topCap() const { return topCap_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString name_;
    QPixmap pixmap_;
    int leftCap_ = 0;
    int topCap_ = 0;
};
