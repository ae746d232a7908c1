#include "Button.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace platform {

Button::Button(QWidget* parent) : Button(Type::Custom, parent) {}

Button::Button(Type type, QWidget* parent) : Control(parent), type_(type) {
    QFont f = font();
    f.setPixelSize(15);
    setFont(f);
    setAttribute(Qt::WA_Hover, false);
}

template <typename T>
T Button::pick(const QHash<unsigned, T>& map) const {
    const ControlState s = state();
    auto it = map.constFind(s.toInt());
    if (it != map.constEnd()) return *it;
    if (s & ControlStateFlag::Selected) {
        it = map.constFind(unsigned(ControlStateFlag::Selected));
        if (it != map.constEnd()) return *it;
    }
    return map.value(unsigned(ControlStateFlag::Normal));
}

void Button::setTitle(const QString& title, ControlState state) {
    titles_.insert(state.toInt(), title);
    update();
    updateGeometry();
}

void Button::setTitleColor(const QColor& color, ControlState state) {
    titleColors_.insert(state.toInt(), color);
    update();
}

void Button::setImage(const QPixmap& image, ControlState state) {
    images_.insert(state.toInt(), image);
    update();
    updateGeometry();
}

void Button::setBackgroundImage(const QPixmap& image, ControlState state) {
    backgrounds_.insert(state.toInt(), image);
    update();
}

QString Button::currentTitle() const { return pick(titles_); }

QColor Button::currentTitleColor() const {
    QColor c = pick(titleColors_);
    if (!c.isValid()) c = type_ == Type::System ? tint_ : QColor(Qt::white);
    if (type_ == Type::System) {
        if (isHighlighted()) c.setAlphaF(c.alphaF() * 0.3);
        if (!isEnabled() && !titleColors_.contains(unsigned(ControlStateFlag::Disabled))) c = QColor(0x99, 0x99, 0x99);
    }
    return c;
}

QPixmap Button::currentImage() const { return pick(images_); }
QPixmap Button::currentBackgroundImage() const { return pick(backgrounds_); }

void Button::setBackgroundColor(const QColor& c) { background_ = c; update(); }
void Button::setCornerRadius(qreal r) { radius_ = r; update(); }
void Button::setBorder(qreal width, const QColor& color) { borderWidth_ = width; borderColor_ = color; update(); }
void Button::setTitleFont(const QFont& f) { setFont(f); update(); updateGeometry(); }
void Button::setContentEdgeInsets(const QMargins& m) { contentInsets_ = m; update(); updateGeometry(); }
void Button::setImageEdgeInsets(const QMargins& m) { imageInsets_ = m; update(); }
void Button::setTitleEdgeInsets(const QMargins& m) { titleInsets_ = m; update(); }
void Button::setContentHorizontalAlignment(Qt::Alignment a) { hAlign_ = a; update(); }
void Button::setTintColor(const QColor& c) { tint_ = c; update(); }

static QSize logicalSize(const QPixmap& p) {
    return p.isNull() ? QSize() : (p.deviceIndependentSize().toSize());
}

QSize Button::sizeHint() const {
    const QSize img = logicalSize(currentImage());
    const QString t = currentTitle();
    const QFontMetrics fm(font());
    const int tw = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    const int th = t.isEmpty() ? 0 : fm.height();
    int w = img.width() + tw + contentInsets_.left() + contentInsets_.right();
    int h = std::max(img.height(), th) + contentInsets_.top() + contentInsets_.bottom();
    if (w == 0 && h == 0) {
        const QSize bg = logicalSize(currentBackgroundImage());
        if (bg.isValid()) return bg;
    }
    return QSize(w, h);
}

void Button::sizeToFit() { resize(sizeHint()); }

// A part's insets shrink (or, negative, grow) the area it is placed in, as on the phone: along
// a centred axis the part moves by half the difference of the two sides, along an aligned one
// by the inset of its own side. (Moving it by the whole difference put an image stacked above
// its title, as the qun managers' 删除 is, half outside the button.)
static QPoint buttonInsetShift(const QMargins& m, Qt::Alignment hAlign) {
    int dx = (m.left() - m.right()) / 2;
    if (hAlign & Qt::AlignLeft) dx = m.left();
    else if (hAlign & Qt::AlignRight) dx = -m.right();
    return QPoint(dx, (m.top() - m.bottom()) / 2);
}

QColor Button::solidBackground(const QPixmap& picture) const {
    // Larger pictures are drawn as they are: scanning them would cost what it saves.
    constexpr qint64 kMostPixels = 4096;
    if (picture.cacheKey() == solidKey_) return solid_;
    solidKey_ = picture.cacheKey();
    solid_ = QColor();
    if (picture.isNull() || qint64(picture.width()) * picture.height() > kMostPixels) return solid_;
    const QImage image = picture.toImage();
    const QRgb first = image.pixel(0, 0);
    if (qAlpha(first) != 255) return solid_;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return solid_;
    return solid_ = QColor::fromRgb(first);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    QPainterPath clip;
    if (radius_ > 0) {
        clip.addRoundedRect(bounds, radius_, radius_);
        p.setClipPath(clip);
    }
    if (background_.isValid() && background_.alpha() > 0) p.fillRect(bounds, background_);
    const QPixmap bg = currentBackgroundImage();
    if (!bg.isNull()) {
        // A disabled button without a picture of its own for that state shows its picture
        // lighter, as it does its image: a button that does nothing must look it.
        const bool dim = !isEnabled() && adjustDisabled_ && !backgrounds_.contains(unsigned(ControlStateFlag::Disabled));
        p.setOpacity(dim ? 0.4 : 1.0);
        // A picture of one opaque colour is that colour over the whole button: filled with it
        // rather than scaled, which Qt's raster engine spreads over a pool of threads, started
        // for it, that the first paint of a screen waited for.
        if (const QColor solid = dim ? QColor() : solidBackground(bg); solid.isValid()) p.fillRect(bounds, solid);
        else p.drawPixmap(rect(), bg);
        p.setOpacity(1.0);
        if (isHighlighted() && adjustHighlighted_ && !backgrounds_.contains(unsigned(ControlStateFlag::Highlighted)))
            p.fillRect(bounds, QColor(0, 0, 0, 60));
    }

    const QRect content = rect().marginsRemoved(contentInsets_);
    const QPixmap img = currentImage();
    const QSize is = logicalSize(img);
    const QString title = currentTitle();
    const QFontMetrics fm(font());
    int tw = title.isEmpty() ? 0 : fm.horizontalAdvance(title);
    const int th = title.isEmpty() ? 0 : fm.height();
    // The title shrinks (and is elided) when image and title do not fit.
    tw = std::min(tw, std::max(0, content.width() - is.width()));
    const int groupW = is.width() + tw;
    int x = content.left();
    if (hAlign_ & Qt::AlignHCenter) x = content.left() + (content.width() - groupW) / 2;
    else if (hAlign_ & Qt::AlignRight) x = content.right() + 1 - groupW;

    if (!img.isNull()) {
        QRect ir(QPoint(x, content.top() + (content.height() - is.height()) / 2), is);
        ir.translate(buttonInsetShift(imageInsets_, hAlign_));
        double opacity = 1.0;
        if (!isEnabled() && adjustDisabled_ && !images_.contains(unsigned(ControlStateFlag::Disabled))) opacity = 0.4;
        p.setOpacity(opacity);
        p.drawPixmap(ir, img);
        p.setOpacity(1.0);
        if (isHighlighted() && adjustHighlighted_ && type_ == Type::Custom &&
            !images_.contains(unsigned(ControlStateFlag::Highlighted))) {
            // Darken only the image's own pixels.
            QPixmap dark(img.size());
            dark.setDevicePixelRatio(img.devicePixelRatio());
            dark.fill(Qt::transparent);
            QPainter dp(&dark);
            dp.drawPixmap(0, 0, img);
            dp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            dp.fillRect(dark.rect(), QColor(0, 0, 0, 90));
            dp.end();
            p.drawPixmap(ir, dark);
        }
    }
    if (!title.isEmpty()) {
        QRect tr(x + is.width(), content.top() + (content.height() - th) / 2, tw, th);
        tr.translate(buttonInsetShift(titleInsets_, hAlign_));
        p.setPen(currentTitleColor());
        p.setFont(font());
        p.drawText(tr, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(title, Qt::ElideRight, tr.width() + 1));
    }
    if (borderWidth_ > 0) {
        p.setClipping(false);
        p.setPen(QPen(borderColor_, borderWidth_));
        p.setBrush(Qt::NoBrush);
        const qreal h = borderWidth_ / 2;
        p.drawRoundedRect(bounds.adjusted(h, h, -h, -h), radius_, radius_);
    }
}

}  // namespace platform
