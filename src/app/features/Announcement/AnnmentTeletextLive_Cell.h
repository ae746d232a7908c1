#pragma once
// A post of the teletext line: a card with its text, or its picture and caption.
#include "Logic/ShortHandsLogic.h"
#include "uikit/UITableViewCellEx.h"

class QLabel;

class AnnmentTeletextLive_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static inline const QString kPlaceholderPicture = QStringLiteral("default_pic@2x.png");

    explicit AnnmentTeletextLive_Cell(const ShortHandsItem& model, QWidget* parent = nullptr);

    const ShortHandsItem& model() const { return model_; }
    QWidget* mainView() const { return card_; }
    QLabel* pictureView() const { return picture_; }
    // A long press on the row (the screen decides what it offers).
    std::function<void(AnnmentTeletextLive_Cell*)> longTouchEvent;

    // The shown size of a w × h picture in a card W wide: c = max(w / W, 1.33 × h / W).
    static QSizeF fittedPictureSize(const QSizeF& picture, double width);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ShortHandsItem model_;
    QWidget* card_ = nullptr;
    QLabel* picture_ = nullptr;
    qint64 pressedAt_ = -1;
};
