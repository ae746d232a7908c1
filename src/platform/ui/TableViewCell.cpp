/*
 * Builds a table row from child widgets, most of them created only when first needed, and places
 * them by arithmetic instead of a Qt layout. Methods that add a part or change its space store the
 * new state and call layoutSubviews(), which settles the accessory first, then the content area,
 * then the image and the labels of the chosen style. Selection and highlight share one look:
 * updateSelectionLook() shows or hides the optional view, and paintEvent() fills the plain colour
 * when there is no such view. Labels and image are children of content_, so a swipe moves them
 * together by moving that one widget.
 */
#include "TableViewCell.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>

#include "Button.h"
#include "ImageView.h"
#include "LabelElision.h"

namespace platform {

namespace {

// The disclosure chevron or the check mark, drawn.
class AccessoryGlyph : public QWidget {
public:
    // Each size holds its path plus half of the 2-pixel pen: the check mark reaches x = 13, so its
    // stroke ends at 14. Changing the points in paintEvent() means changing the size here too.
    AccessoryGlyph(TableViewCell::AccessoryType t, QWidget* parent) : QWidget(parent), type_(t) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(t == TableViewCell::AccessoryType::Checkmark ? QSize(14, 12) : QSize(8, 13));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (type_ == TableViewCell::AccessoryType::Checkmark) {
            p.setPen(QPen(QColor(0, 122, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            path.moveTo(1, 6);
            path.lineTo(5, 10.5);
            path.lineTo(13, 1);
        } else {
            p.setPen(QPen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            path.moveTo(1.5, 1.5);
            path.lineTo(6.5, 6.5);
            path.lineTo(1.5, 11.5);
        }
        p.drawPath(path);
    }

private:
    TableViewCell::AccessoryType type_;
};

QLabel* makeLabel(QWidget* parent, int px, const QColor& color) {
    auto* l = new QLabel(parent);
    // Without this QLabel guesses the format, and a row's text that looks like markup would be
    // rendered instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    elideWhenLong(l);
    return l;
}

}  // namespace

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), style_(style), reuseId_(reuseIdentifier) {
    // layoutSubviews() uses content_ without a null check, so it must exist before anything can
    // trigger a layout.
    content_ = new QWidget(this);
    resize(320, 44);
}

TableViewCell::~TableViewCell() = default;

QLabel* TableViewCell::textLabel() {
    if (!text_) {
        // Value2 swaps the emphasis: the title is the small blue part, right-aligned so that it
        // ends next to the detail column.
        const bool v2 = style_ == Style::Value2;
        text_ = makeLabel(content_, v2 ? 12 : 17, v2 ? QColor(0, 122, 255) : QColor(Qt::black));
        if (v2) text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layoutSubviews();
    }
    return text_;
}

QLabel* TableViewCell::detailTextLabel() {
    if (!detail_) {
        const bool sub = style_ == Style::Subtitle;
        detail_ = makeLabel(content_, sub ? 12 : (style_ == Style::Value2 ? 15 : 17),
                            style_ == Style::Value2 ? QColor(Qt::black) : QColor(142, 142, 147));
        if (style_ == Style::Value1) detail_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layoutSubviews();
    }
    return detail_;
}

ImageView* TableViewCell::imageView() {
    if (!image_) {
        image_ = new ImageView(content_);
        image_->setContentMode(ImageView::ContentMode::AspectFit);
        // The new view has no image yet, and layoutSubviews() reserves room only for a non-null
        // one, so the title does not move at this point.
        layoutSubviews();
    }
    return image_;
}

void TableViewCell::setAccessoryType(AccessoryType t) {
    accessory_ = t;
    // The glyph's type is fixed at construction, so a change replaces the widget. The pointer is
    // cleared at once because layoutSubviews() reads it even when the new type is None.
    delete accessoryGlyph_;
    accessoryGlyph_ = nullptr;
    if (t != AccessoryType::None) {
        accessoryGlyph_ = new AccessoryGlyph(t, this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        accessoryGlyph_->show();
    }
    layoutSubviews();
}

void TableViewCell::setAccessoryView(QWidget* w) {
    // Setting the same view again must stop here, or the next line would delete the widget that is
    // about to be stored.
    if (accessoryView_ == w) return;
    // The QPointer is null if the old view was already destroyed elsewhere, so it is not deleted
    // twice. Passing null removes the view and lets the glyph take its place in the layout again.
    delete accessoryView_.data();
    accessoryView_ = w;
    if (w) {
        w->setParent(this);
        w->show();
    }
    layoutSubviews();
}

void TableViewCell::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

void TableViewCell::setSelectedBackgroundView(QWidget* w) {
    if (selectedBackground_ == w) return;
    delete selectedBackground_.data();
    selectedBackground_ = w;
    if (w) {
        w->setParent(this);
        // Puts the view beneath its siblings, so content, accessory and separator stay visible
        // over it. It still covers what the cell paints itself.
        w->lower();
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // setParent() hides a widget, so the view becomes visible only if the cell is lit at this
    // moment.
    updateSelectionLook();
}

// The animation flag is ignored here; the look changes at once. An override that animates should
// still call the base to keep the state right.
void TableViewCell::setSelected(bool on, bool) {
    if (selected_ == on) return;
    selected_ = on;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool on, bool) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    updateSelectionLook();
}

void TableViewCell::updateSelectionLook() {
    // Either flag is enough, so a row that loses its highlight while selected stays lit.
    // paintEvent() repeats this test and the two must agree.
    const bool lit = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
    if (selectedBackground_) {
        selectedBackground_->setGeometry(rect());
        selectedBackground_->setVisible(lit);
    }
    update();
}

void TableViewCell::setSeparatorInset(const QMargins& m) {
    separatorInset_ = m;
    layoutSubviews();
}

void TableViewCell::setSelectedBackgroundColor(const QColor& c) {
    selectedColor_ = c;
    update();
}

void TableViewCell::setSeparator(bool visible, const QColor& color, bool fullWidth) {
    separatorFull_ = fullWidth;
    if (!separator_) {
        // Hiding a separator that was never made creates no widget, but the full-width flag above
        // is already stored.
        if (!visible) return;
        separator_ = new QWidget(this);
        separator_->setAttribute(Qt::WA_TransparentForMouseEvents);
        separator_->setAutoFillBackground(true);
    }
    // The colour is remembered only when the line is visible. The comparison also makes the call
    // from resizeEvent() cheap, since it passes the stored colour back and skips the palette work.
    if (visible && color != separatorColor_) {
        separatorColor_ = color;
        QPalette pal = separator_->palette();
        pal.setColor(QPalette::Window, color);
        separator_->setPalette(pal);
    }
    separator_->setVisible(visible);
    const int l = fullWidth ? 0 : separatorInset_.left();
    const int r = fullWidth ? 0 : separatorInset_.right();
    // One pixel high on the bottom edge. With a width of 320 and the default insets of 15 and 0 it
    // starts at 15 and is 305 wide.
    separator_->setGeometry(l, height() - 1, std::max(0, width() - l - r), 1);
    separator_->raise();
}

void TableViewCell::prepareForReuse() {
    // Goes through the virtual setters, so subclass overrides see the reset too. Texts, image and
    // accessory keep the previous row's values, and whoever fills the cell has to set them again.
    setSelected(false);
    setHighlighted(false);
    setSwipeOffset(0);
}

Button* TableViewCell::deleteButton() {
    if (!delete_) {
        delete_ = new Button(this);
        delete_->setBackgroundColor(QColor(255, 59, 48));
        delete_->setTitleColor(Qt::white);
        QFont f = delete_->font();
        f.setPixelSize(15);
        delete_->setTitleFont(f);
        // Stays hidden until setSwipeOffset() gets a positive offset, so the button can be fetched
        // and configured beforehand.
        delete_->hide();
    }
    return delete_;
}

void TableViewCell::setSwipeOffset(int offset) {
    // Negative offsets count as closed; there is no upper limit here.
    swipeOffset_ = std::max(0, offset);
    if (swipeOffset_ > 0) {
        Button* b = deleteButton();
        // The button fills exactly the uncovered strip: at width 320 and offset 80 it starts at
        // 240 and is 80 wide.
        b->setGeometry(width() - swipeOffset_, 0, swipeOffset_, height());
        b->show();
        b->raise();
    } else if (delete_) {
        delete_->hide();
    }
    layoutSubviews();
}

void TableViewCell::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutSubviews();
    if (selectedBackground_) selectedBackground_->setGeometry(rect());
    // isVisibleTo() tells whether the line would show if the cell did. isVisible() would be false
    // while the cell itself is hidden, and a resize then would switch the separator off.
    if (separator_) setSeparator(separator_->isVisibleTo(this), separatorColor_, separatorFull_);
    // The button hangs on the right edge, so a new width has to move it; the offset itself is
    // unchanged.
    if (swipeOffset_ > 0) setSwipeOffset(swipeOffset_);
}

void TableViewCell::layoutSubviews() {
    const int w = width(), h = height();
    int right = w;
    // A custom view wins over the glyph.
    QWidget* acc = accessoryView_ ? accessoryView_.data() : accessoryGlyph_;
    if (acc) {
        // A view that was never given a size falls back to its size hint.
        const QSize s = acc->size().isEmpty() ? acc->sizeHint() : acc->size();
        acc->setGeometry(w - 15 - s.width() - swipeOffset_, (h - s.height()) / 2, s.width(), s.height());
        // At width 320 with the 8-wide chevron the glyph starts at 297 and the content is 287
        // wide. At swipe offset 80 they are at 217 and 207, and adding the offset back below gives
        // 287 again, so the labels are not squeezed by a swipe.
        right = acc->x() - 10;
    } else {
        right = w - swipeOffset_;
    }
    // The content slides left with the swipe; its own coordinates do not change.
    content_->setGeometry(-swipeOffset_, 0, std::max(0, right + swipeOffset_), h);
    const int cw = content_->width();
    int x = 15;
    if (image_ && !image_->image().isNull()) {
        // Limits width and height separately, leaving 4 pixels above and below a full-height
        // image. In a 44-high row a 100 by 20 image gets a 36 by 20 frame, and AspectFit keeps its
        // proportions inside it.
        QSize is = image_->image().deviceIndependentSize().toSize().boundedTo(QSize(h - 8, h - 8));
        image_->setGeometry(x, (h - is.height()) / 2, is.width(), is.height());
        x += is.width() + 15;
    }
    const int pad = 15;
    // With an accessory the content area already ends 10 pixels before it, so the right padding is
    // dropped.
    const int avail = std::max(0, cw - x - (acc ? 0 : pad));
    switch (style_) {
    case Style::Default:
        if (text_) text_->setGeometry(x, 0, avail, h);
        break;
    case Style::Value1: {
        // The detail gets its natural width but at most half the space. At width 320 without image
        // or accessory, 290 is available: a long detail takes 145 from x = 160, and the title gets
        // 137, ending 8 pixels before it.
        const int dw = detail_ ? std::min(detail_->sizeHint().width(), avail / 2) : 0;
        if (detail_) detail_->setGeometry(cw - (acc ? 0 : pad) - dw, 0, dw, h);
        if (text_) text_->setGeometry(x, 0, std::max(0, avail - dw - 8), h);
        break;
    }
    case Style::Value2: {
        const int tw = 76;
        if (text_) text_->setGeometry(x, 0, tw, h);
        if (detail_) detail_->setGeometry(x + tw + 6, 0, std::max(0, avail - tw - 6), h);
        break;
    }
    case Style::Subtitle: {
        const int th = text_ ? text_->sizeHint().height() : 0;
        const int dh = detail_ ? detail_->sizeHint().height() : 0;
        // Centres both lines and their 2-pixel gap as one block: heights 20 and 14 in a 44-high
        // row give top 4 and the detail at 26.
        const int top = (h - th - dh - 2) / 2;
        if (text_) text_->setGeometry(x, top, avail, th);
        if (detail_) detail_->setGeometry(x, top + th + 2, avail, dh);
        break;
    }
    }
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The selection colour goes on afterwards, so an opaque one hides the row's own background
    // while lit.
    if (background_.isValid() && background_.alpha() > 0) p.fillRect(rect(), background_);
    const bool lit = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
    if (lit && !selectedBackground_) p.fillRect(rect(), selectedColor_);
}

}  // namespace platform
