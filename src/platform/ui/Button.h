#pragma once
// A button with a title, title colour, image and background image per control state, laid
// out as the phone platform lays its buttons out: the image left of the title, the pair
// centred (or aligned) inside the content insets.
//
// Per-state values fall back the platform's way: the exact state, then Selected for any
// selected state, then Normal. Without a highlighted image a highlighted custom button draws
// its image darkened (adjustsImageWhenHighlighted), and a disabled one draws it faded.
//
//   auto* b = new Button(parent);
//   b->setTitle("发送");
//   b->setTitleColor(Qt::white);
//   b->setBackgroundColor(QColor("#45c01a"));
//   b->onTouchUpInside([this] { send(); });
#include <QtCore/QHash>
#include <QtCore/QMargins>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

#include "Control.h"

namespace platform {

class Button : public Control {
    Q_OBJECT
public:
    enum class Type {
        Custom,  // nothing drawn but what is set; the app's usual kind
        System,  // a text button in the tint colour, fading when highlighted
    };

    explicit Button(QWidget* parent = nullptr);
    explicit Button(Type type, QWidget* parent = nullptr);

    Type buttonType() const { return type_; }

    void setTitle(const QString& title, ControlState state = ControlStateFlag::Normal);
    void setTitleColor(const QColor& color, ControlState state = ControlStateFlag::Normal);
    void setImage(const QPixmap& image, ControlState state = ControlStateFlag::Normal);
    void setBackgroundImage(const QPixmap& image, ControlState state = ControlStateFlag::Normal);

    // The value set for exactly this state (no fall-back); empty when unset.
    QString title(ControlState state) const { return titles_.value(state.toInt()); }
    QColor titleColor(ControlState state) const { return titleColors_.value(state.toInt()); }
    QPixmap image(ControlState state) const { return images_.value(state.toInt()); }
    QPixmap backgroundImage(ControlState state) const { return backgrounds_.value(state.toInt()); }

    // What is shown now, after the fall-back rules.
    QString currentTitle() const;
    QColor currentTitleColor() const;
    QPixmap currentImage() const;
    QPixmap currentBackgroundImage() const;

    // The fill behind everything (none by default), and rounded corners for it.
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return background_; }
    void setCornerRadius(qreal r);
    void setBorder(qreal width, const QColor& color);

    void setTitleFont(const QFont& f);
    QFont titleFont() const { return font(); }
    void setContentEdgeInsets(const QMargins& m);
    void setImageEdgeInsets(const QMargins& m);
    void setTitleEdgeInsets(const QMargins& m);
    // Qt::AlignLeft, AlignHCenter or AlignRight for the image-and-title group.
    void setContentHorizontalAlignment(Qt::Alignment a);
    void setAdjustsImageWhenHighlighted(bool on) { adjustHighlighted_ = on; }
    void setAdjustsImageWhenDisabled(bool on) { adjustDisabled_ = on; }
    // Tint of a System button's title when no colour is set.
    void setTintColor(const QColor& c);

    // The content's natural size: image plus title plus insets.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    // Resizes to sizeHint(), keeping the origin.
    void sizeToFit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    template <typename T>
    T pick(const QHash<unsigned, T>& map) const;
    // The colour of a background picture that is one opaque colour throughout (a colour made a
    // picture), else an invalid colour; worked out once per picture.
    QColor solidBackground(const QPixmap& picture) const;

    Type type_;
    QHash<unsigned, QString> titles_;
    QHash<unsigned, QColor> titleColors_;
    QHash<unsigned, QPixmap> images_;
    QHash<unsigned, QPixmap> backgrounds_;
    mutable qint64 solidKey_ = 0;  // the picture solid_ was worked out for
    mutable QColor solid_;
    QColor background_;
    QColor tint_{0, 122, 255};
    QColor borderColor_;
    qreal borderWidth_ = 0;
    qreal radius_ = 0;
    QMargins contentInsets_, imageInsets_, titleInsets_;
    Qt::Alignment hAlign_ = Qt::AlignHCenter;
    bool adjustHighlighted_ = true;
    bool adjustDisabled_ = true;
};

}  // namespace platform
