#pragma once
// One skin in the chooser: its preview picture (the tappable part), its name under it and the
// mark of the skin in use at the picture's lower right corner.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class PNAvatarView;
class QLabel;
namespace platform {
class ImageView;
}

struct ChangeSkin_CellData {
    quint64 style = 0;
    bool selected = false;
};

class ChangeSkin_Cell : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSelectedImage = QStringLiteral("skin_selected.png");
    static constexpr double kLabelSpace = 25;

    explicit ChangeSkin_Cell(const QRectF& frame, QWidget* parent = nullptr);

    std::shared_ptr<ChangeSkin_CellData> data() const { return data_; }
    void setData(std::shared_ptr<ChangeSkin_CellData> data);
    bool selectedCell() const { return selectedCell_; }
    void setSelectedCell(bool on);
    void setSelectedAction(std::function<void(ChangeSkin_Cell*)> action) { selectedAction_ = std::move(action); }

    PNAvatarView* button() const { return button_; }
    QLabel* label() const { return label_; }
    QWidget* selectedIcon() const;
    void _handleSelectAction();
    // Our own drawing of the mark, registered once.
    static void registerImages();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutSubviews();

    std::shared_ptr<ChangeSkin_CellData> data_;
    bool selectedCell_ = false;
    std::function<void(ChangeSkin_Cell*)> selectedAction_;
    PNAvatarView* button_ = nullptr;
    QLabel* label_ = nullptr;
    platform::ImageView* selectedIcon_ = nullptr;
};
