#pragma once
// One row of a TableView. Subclass it for custom rows (add widgets to contentView() and lay
// them out in layoutSubviews()), or use a ready style:
//   Default   image, title on the left
//   Value1    image, title on the left, detail right-aligned in grey
//   Value2    small blue title column, detail beside it
//   Subtitle  image, title above a smaller grey detail
// The table sizes the cell to its row; its width is the table's.
//
// Reuse: the table hands cells that scrolled away back through
// TableView::dequeueReusableCell(reuseIdentifier), after prepareForReuse(). Cells with an
// empty identifier are deleted instead.
#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <QtWidgets/QLabel>

#include "ImageView.h"

namespace platform {

class Button;

class TableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class AccessoryType { None, DisclosureIndicator, Checkmark };
    enum class SelectionStyle { None, Gray };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    ~TableViewCell() override;

    QString reuseIdentifier() const { return reuseId_; }
    Style style() const { return style_; }

    // The area that holds the row's widgets (inside the accessory).
    QWidget* contentView() const { return content_; }
    // Made on first use.
    QLabel* textLabel();
    QLabel* detailTextLabel();
    ImageView* imageView();

    void setAccessoryType(AccessoryType t);
    AccessoryType accessoryType() const { return accessory_; }
    // A widget in place of the accessory (owned by the cell).
    void setAccessoryView(QWidget* w);
    QWidget* accessoryView() const { return accessoryView_; }

    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return background_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    // Shown behind the content while selected or highlighted (owned by the cell); without it
    // the selected colour is drawn.
    void setSelectedBackgroundView(QWidget* w);
    QWidget* selectedBackgroundView() const { return selectedBackground_; }
    // The fill drawn while selected or highlighted when no view is set (default grey): a
    // plain colour costs no widget per row.
    void setSelectedBackgroundColor(const QColor& c);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on, bool animated = false);

    // The separator's left and right insets (default 15, 0).
    void setSeparatorInset(const QMargins& m);
    QMargins separatorInset() const { return separatorInset_; }

    // Resets per-row state before the cell is handed out again; call the base when overriding.
    virtual void prepareForReuse();

    // Set by the table: the separator at the bottom edge and its colour.
    void setSeparator(bool visible, const QColor& color, bool fullWidth);
    // Set by the table while the row is swiped open: content moves left by `offset`, revealing
    // the delete button.
    void setSwipeOffset(int offset);
    int swipeOffset() const { return swipeOffset_; }
    Button* deleteButton();

protected:
    // Lays out the ready parts; runs on every resize. Call the base when overriding.
    virtual void layoutSubviews();
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void updateSelectionLook();

    Style style_;
    QString reuseId_;
    QWidget* content_;
    QLabel* text_ = nullptr;
    QLabel* detail_ = nullptr;
    ImageView* image_ = nullptr;
    AccessoryType accessory_ = AccessoryType::None;
    QPointer<QWidget> accessoryView_;
    QWidget* accessoryGlyph_ = nullptr;
    QPointer<QWidget> selectedBackground_;
    // Made when first shown: most rows of most tables never show one.
    QWidget* separator_ = nullptr;
    QColor separatorColor_;
    Button* delete_ = nullptr;
    QColor background_{Qt::white};
    QColor selectedColor_{217, 217, 217};
    SelectionStyle selectionStyle_ = SelectionStyle::Gray;
    QMargins separatorInset_{15, 0, 0, 0};
    bool separatorFull_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    int swipeOffset_ = 0;
};

}  // namespace platform
