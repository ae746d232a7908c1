#pragma once
// The pop-up over a selected footprint marker: the kind of the position, its place (once the
// address is known), its time and accuracy, and a button to chat with its owner (not for the
// viewer's own positions). It stands above the point it is given, centred on it.
#include <QtWidgets/QWidget>

#include "PNMapMarks.h"

class QLabel;
namespace platform {
class Button;
class ImageView;
}

class PNAttentionPaoPaoView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLoadingTitle = QStringLiteral("正在加载位置信息");
    static inline const QString kGpsIcon = QStringLiteral("mapAttentionGpsIcon.png");
    static inline const QString kWifiIcon = QStringLiteral("mapAttentionWifiIcon.png");
    static constexpr double kTitleWidth = 170;

    explicit PNAttentionPaoPaoView(QWidget* parent = nullptr);

    void setModel(const MapAttentionLocationInfoModel& model);
    MapAttentionLocationInfoModel model() const { return model_; }
    void setLocationType(qint64 type);
    qint64 locationType() const { return locationType_; }
    void setTitle(const QString& title);
    void relayout();
    // Stands the bubble above the rectangle's origin, centred on it.
    void setFrame(const QRectF& frame);

    // The chat button: the owner's person row from the server, then the chat with him.
    void _onMessageBtnClickEvent();

    QString iconName() const { return iconName_; }
    QLabel* titleLabel() const { return titleLbl_; }
    QLabel* timeLabel() const { return timeLbl_; }
    QLabel* distanceLabel() const { return distanceLbl_; }
    platform::Button* messageButton() const { return messageBtn_; }
    QRectF bubbleFrame() const { return bubble_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setIcon(const QString& name);

    platform::ImageView* iconView_ = nullptr;
    QWidget* lineView_ = nullptr;
    QLabel* titleLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    QLabel* distanceLbl_ = nullptr;
    QWidget* messageLine_ = nullptr;
    platform::Button* messageBtn_ = nullptr;
    QRectF frame_;
    QRectF bubble_;
    QString iconName_;
    qint64 locationType_ = 0;
    MapAttentionLocationInfoModel model_;
};
