#pragma once
// The pieces of an announcement that its card and its detail both show: emoticon text,
// pictures fitted to a width, the voice button, the video box and the file view. Each is made
// as a child of `parent` at the origin, sized; the caller places it.
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class AnnouncementModel;
class PNAvatarView;
class PNEmotionView;
class QFont;
class QLabel;
class QWidget;

namespace AnnouncementContentParts {

// Emoticon text with tappable links, `lines` at most (0: any number).
PNEmotionView* text(QWidget* parent, const QString& text, const QFont& font, double width, int lines,
                    const QColor& color);
// The colour of a colour code, or `fallback` (a theme colour's hex) when there is none.
QColor colourOf(const QString& code, const QString& fallbackHex);

// A picture by address: laid out at the size of the cached thumbnail (or of the placeholder
// picture) fitted into width `limit` by factor k; a tap opens the full picture `fullUrl`;
// `loaded` runs when the downloaded image arrives.
PNAvatarView* picture(QWidget* parent, const QString& url, const QString& fullUrl, double limit, double k,
                      std::function<void()> loaded);
// The video box `width` wide and 9/16 of it high: the cover (or the stand-in cover) with the
// play mark over it; a tap runs `tapped`.
QWidget* videoBox(QWidget* parent, const QString& coverUrl, double width, std::function<void()> tapped);
// What a tap on a video box does when no video screen is installed: the address is shown
// and opened only when the member confirms it and it is a web address.
void openVideoLink(const QString& url);
// A glyph of the icon font as a label of `size` points, drawn once per code, colour and size.
QLabel* glyph(QWidget* parent, const QString& code, const QString& hexColor, double size);
// The voice button of a recording (a duration of 0 shows none).
QWidget* voice(QWidget* parent, const QString& url, double seconds);

}  // namespace AnnouncementContentParts
