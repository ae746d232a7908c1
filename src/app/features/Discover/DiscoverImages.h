#pragma once
// The discover screens' own pictures, drawn once under their file names.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

namespace DiscoverImages {

inline constexpr double kAppIconSide = 80;
inline constexpr double kAppIconGlyph = 44;

// An application icon drawn from the icon font: its file name, glyph code and field colour.
struct AppIcon {
    QString name;
    QString code;
    QColor fill;
};
const QList<AppIcon>& appIcons();

void registerDrawnImages();

// Our own drawing of an icon picture at the scale dpr: a glyph of the icon font (a code of
// PNIconCodes) `glyphPixels` high, in `ink`, centred on a field of `fill` with corners of
// `radius`.
QPixmap glyphField(qreal dpr, const QSize& size, const QColor& fill, double radius, const QString& code,
                   const QColor& ink, int glyphPixels);

// The picture of a promoted activity that has none of its own (the banner and the activity
// list): its title in white on a field of the skin's colour, at the screen's scale.
QPixmap activityCard(const QString& title, const QSize& size);

}  // namespace DiscoverImages
