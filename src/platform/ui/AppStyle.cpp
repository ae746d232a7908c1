#include "AppStyle.h"

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>

#include <functional>
#include <memory>

namespace platform {

namespace {

// An icon made the first time anything asks for its pictures or sizes.
class AppStyleDeferredIcon : public QIconEngine {
public:
    explicit AppStyleDeferredIcon(std::function<QIcon()> make)
        : made_(std::make_shared<Made>()) {
        made_->make = std::move(make);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // `size` is in device pixels here.
        return icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("pellion.deferred"); }
    // Copies share what was made, so a copy made before the first drawing does not read again.
    QIconEngine* clone() const override { return new AppStyleDeferredIcon(made_); }

private:
    struct Made {
        std::function<QIcon()> make;
        QIcon icon;
    };
    explicit AppStyleDeferredIcon(std::shared_ptr<Made> made) : made_(std::move(made)) {}

    const QIcon& icon() {
        if (made_->make) {
            made_->icon = made_->make();
            made_->make = nullptr;
        }
        return made_->icon;
    }

    std::shared_ptr<Made> made_;
};

class AppStyleProxy : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        if (which != SP_LineEditClearButton) return QProxyStyle::standardIcon(which, option, widget);
        QStyleOption kept;
        if (option) kept = *option;
        const bool hasOption = option != nullptr;
        QPointer<QWidget> field(const_cast<QWidget*>(widget));
        QPointer<QStyle> base(baseStyle());
        return QIcon(new AppStyleDeferredIcon([base, kept, hasOption, field] {
            return base ? base->standardIcon(SP_LineEditClearButton, hasOption ? &kept : nullptr, field.data())
                        : QIcon();
        }));
    }
};

}  // namespace

QStyle* makeAppStyle(QStyle* base) { return new AppStyleProxy(base); }

void installAppStyle() {
    QApplication::setStyle(makeAppStyle());
    // Text is set in DejaVu Sans, Chinese coming from fontconfig's fallback (WenQuanYi), as
    // before when the default font asked for the generic "Sans Serif": that name is no family
    // of Qt's database, so every text size loaded an engine for the name, another for the face
    // behind it and one for the fallback (29 before the home screen painted, 15 now, drawing
    // the same pixels).
    QFont text = QApplication::font();
    text.setFamily(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(text);
}

}  // namespace platform
