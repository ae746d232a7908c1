#pragma once
// What a person looks for in a rendered control, as checks: where ink lies in a picture, how
// much of it there is, whether every text under a widget is drawn whole inside the part of
// its widget that shows, and whether it reads against what is behind it.
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>
#include <QtWidgets/QStyle>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ui/Button.h"
#include "ui/ScrollView.h"

namespace rendercheck {

// A pixel is ink when some channel differs from the background by more than `tolerance`.
inline bool isInk(const QColor& pixel, const QColor& background, int tolerance) {
    return std::abs(pixel.red() - background.red()) > tolerance ||
           std::abs(pixel.green() - background.green()) > tolerance ||
           std::abs(pixel.blue() - background.blue()) > tolerance;
}

// The smallest rectangle holding every ink pixel of `area` (an empty rectangle when none).
inline QRect inkBounds(const QImage& image, const QRect& area, const QColor& background, int tolerance = 48) {
    QRect bounds;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (isInk(image.pixelColor(x, y), background, tolerance)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline int inkCount(const QImage& image, const QRect& area, const QColor& background, int tolerance = 48) {
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (isInk(image.pixelColor(x, y), background, tolerance)) ++n;
    return n;
}

// The number of different colours in an image, up to `enough`: a blank picture has one.
inline int distinctColours(const QImage& image, int enough = 8) {
    QList<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (!seen.contains(c)) {
                seen << c;
                if (seen.size() >= enough) return enough;
            }
        }
    return int(seen.size());
}

// Mean brightness (0 to 255) of an area.
inline double meanBrightness(const QImage& image, const QRect& area) {
    double sum = 0;
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
            ++n;
        }
    return n ? sum / n : 0;
}

// Where a label draws its text, in its own coordinates (rich text measured as laid out).
inline QRectF labelTextRect(const QLabel* label) {
    const QRect cr = label->contentsRect();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(label->font());
        doc.setHtml(label->text());
        if (label->wordWrap()) doc.setTextWidth(cr.width());
        const QSizeF size(label->wordWrap() ? doc.idealWidth() : doc.size().width(), doc.size().height());
        return QStyle::alignedRect(Qt::LeftToRight, label->alignment(), size.toSize(), cr);
    }
    int flags = int(label->alignment());
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    return QFontMetricsF(label->font()).boundingRect(QRectF(cr), flags, label->text());
}

// Where a button draws its title (with its image beside it), in its own coordinates.
inline QRectF buttonTitleRect(const platform::Button* button) {
    const QSizeF need = button->sizeHint();
    const QRectF r = button->rect();
    return QRectF(r.center().x() - need.width() / 2, r.center().y() - QFontMetricsF(button->font()).height() / 2,
                  need.width(), QFontMetricsF(button->font()).height());
}

inline bool insideScrolling(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const platform::ScrollView*>(p) || qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

// Every shown text under `root` (labels and button titles) whose drawn rectangle does not lie
// inside the part of its widget that shows; each entry names the text and the two rectangles.
inline QStringList clippedTexts(QWidget* root) {
    QStringList out;
    const auto check = [&out](QWidget* w, const QString& text, const QRectF& textRect) {
        if (text.trimmed().isEmpty() || !w->isVisibleTo(w->window())) return;
        const QRegion shown = w->visibleRegion();
        // A text wholly out of sight is cut away, unless a scrolling view has moved it away.
        if (shown.isEmpty() && insideScrolling(w)) return;
        const QRectF inside = QRectF(shown.boundingRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
        if (shown.isEmpty()) {
            out << QStringLiteral("%1 in %2: out of sight").arg(text, QString::fromLatin1(w->metaObject()->className()));
            return;
        }
        if (!inside.contains(textRect))
            out << QStringLiteral("%1 in %2: text %3,%4 %5x%6 shows in %7,%8 %9x%10")
                       .arg(text, QString::fromLatin1(w->metaObject()->className()))
                       .arg(textRect.x()).arg(textRect.y()).arg(textRect.width()).arg(textRect.height())
                       .arg(inside.x()).arg(inside.y()).arg(inside.width()).arg(inside.height());
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* label = qobject_cast<QLabel*>(w)) check(label, label->text(), labelTextRect(label));
        else if (auto* button = qobject_cast<platform::Button*>(w))
            check(button, button->currentTitle(), buttonTitleRect(button));
    }
    return out;
}

// How well a text reads on what is behind it, as a person judges it: the relative luminance of a
// colour and the contrast ratio of two (1 for the same colour, 21 for black on white).
inline double relativeLuminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of an area shows (what a text stands on) and the one of its pixels that
// differs most from it (the text's ink).
inline std::pair<QColor, QColor> backgroundAndInk(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    QRgb ink = background;
    double farthest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor(background), QColor(it.key()));
        if (ratio > farthest) farthest = ratio, ink = it.key();
    }
    return {QColor(background), QColor(ink)};
}

// Every shown label text under `root` whose ink, in `shot` (a picture of root's window at
// `scale` pixels a point), contrasts with the colour behind it by less than `minimum`; each
// entry names the text and the two colours.
inline QStringList faintTexts(QWidget* root, const QImage& shot, double scale, double minimum) {
    QStringList out;
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(root)) labels.prepend(self);
    for (QLabel* label : labels) {
        if (label->text().trimmed().isEmpty() || !label->isVisibleTo(label->window())) continue;
        const QRegion shown = label->visibleRegion();
        if (shown.isEmpty()) continue;
        const QRectF text = labelTextRect(label).intersected(QRectF(shown.boundingRect()));
        if (text.isEmpty()) continue;
        const QPointF at = label->mapTo(label->window(), text.topLeft());
        const QRect inShot = QRectF(at * scale, text.size() * scale).toAlignedRect();
        const auto [background, ink] = backgroundAndInk(shot, inShot);
        const double ratio = contrastRatio(background, ink);
        if (ratio < minimum)
            out << QStringLiteral("%1 (%2): %3 on %4, contrast %5")
                       .arg(label->text().left(20), QString::fromLatin1(label->metaObject()->className()), ink.name(),
                            background.name())
                       .arg(ratio, 0, 'f', 2);
    }
    return out;
}

}  // namespace rendercheck
