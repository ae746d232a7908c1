/*
 * Builds the ready-sized widgets an announcement is made of: linked emoticon text, pictures, video
 * boxes, icon glyphs and voice buttons. Most are plain factories that create a child of the given
 * parent, wire its taps to a preview or a callback, and return it for the caller to place.
 * Pictures and video boxes first register the announcement images, since their placeholder and
 * play mark are looked up by name. The only state kept between calls is the cache of drawn glyphs.
 */
#include "features/Announcement/AnnouncementContentParts.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtGui/QMouseEvent>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Announcement/AnnouncementImages.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Voice/AudioButton.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageCache.h"
#include "ui/Images.h"
#include "ui/ImageView.h"

namespace AnnouncementContentParts {

PNEmotionView* text(QWidget* parent, const QString& text, const QFont& font, double width, int lines,
                    const QColor& color) {
    PNEmotionView* v = PNEmotionView::emotionLinkViewWithText(text, font, width, lines, color, parent);
    // An announcement's addresses open only after the member has seen them.
    v->setConfirmsEveryLink(true);
    v->show();
    return v;
}

QColor colourOf(const QString& code, const QString& fallbackHex) {
    // The two strings go through different parsers: the fallback is read as a hex colour, the code
    // by the description colour lookup.
    return code.isEmpty() ? PNString::color(fallbackHex) : ShareMethodsCore::descriptionColorByColorString(code);
}

PNAvatarView* picture(QWidget* parent, const QString& url, const QString& fullUrl, double limit, double k,
                      std::function<void()> loaded) {
    AnnouncementImages::registerImages();
    QImage thumb = url.isEmpty() ? QImage() : PNImageCache::shared().imageFromDisk(url);
    // An empty address or a picture not yet on disk falls back to the placeholder, which then also
    // decides the size the view is laid out at.
    if (thumb.isNull()) thumb = platform::Images::named(QString::fromLatin1(PicturePreviewView::kDefaultPicture)).toImage();
    QSizeF size = thumb.isNull() ? QSizeF() : QSizeF(thumb.deviceIndependentSize());
    size = AnnouncementListRules::fitPictureSize(size, limit, k);
    auto* view = new PNAvatarView(QRectF(QPointF(0, 0), size), parent);
    view->setCornerRadius(0);
    view->setContentMode(platform::ImageView::ContentMode::AspectFit);
    view->setAvatarImage(thumb);
    // The handler is set before the address, so a load that finishes during setAvatarPath is still
    // reported.
    if (loaded) view->setAvatarPathLoaded([loaded](PNAvatarView*) { loaded(); });
    view->setAvatarPath(url);
    QPointer<PNAvatarView> weak(view);
    // The image is taken from the view at the moment of the tap, so a download that has arrived
    // since is what the preview starts from.
    view->setTouchNotify([weak, fullUrl](PNAvatarView*) {
        if (!weak) return;
        PicturePreviewView::showPicture(weak->avatarImage(), weak, fullUrl, {});
    });
    view->show();
    return view;
}

QWidget* videoBox(QWidget* parent, const QString& coverUrl, double width, std::function<void()> tapped) {
    AnnouncementImages::registerImages();
    auto* box = new PNAvatarView(QRectF(0, 0, width, width * 9 / 16), parent);
    box->setObjectName(QStringLiteral("videoBox"));
    box->setCornerRadius(0);
    box->setContentMode(platform::ImageView::ContentMode::AspectFit);
    if (coverUrl.isEmpty())
        box->setAvatarPath(QStringLiteral("video_Zelta.png"));
    else
        box->setAvatarPath(coverUrl);
    auto* play = new platform::ImageView(platform::Images::named(QStringLiteral("video_link_pic.png")), box);
    // Without this the mark would take the press itself and a tap on the middle of the box would
    // not reach its handler.
    play->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSizeF mark = AnnouncementImages::kPlayMarkSize;
    // Centres the mark in the 16:9 box: at width 320 the box is 180 high, so a 40 by 40 mark would
    // sit at 140, 70.
    play->setGeometry(QRectF((width - mark.width()) / 2, (width * 9 / 16 - mark.height()) / 2, mark.width(),
                             mark.height())
                          .toRect());
    box->setTouchNotify([tapped](PNAvatarView*) {
        if (tapped) tapped();
    });
    box->show();
    return box;
}

void openVideoLink(const QString& url) {
    PNEmotionLinkPair link;
    link.linkName = url;
    link.linkUrl = url;
    // The named-link path: the full address is shown first, and only a web address opens.
    PNEmotionView opener;
    opener.openLink(link);
}

QLabel* glyph(QWidget* parent, const QString& code, const QString& hexColor, double size) {
    // Cards show the same few glyphs many times over: each is drawn once.
    static QHash<QString, QPixmap> drawn;
    // The separators keep different triples from running together into one key, and the size is
    // part of it because a pixmap is drawn for one size.
    const QString key = code + u'|' + hexColor + u'|' + QString::number(size);
    auto it = drawn.find(key);
    if (it == drawn.end()) it = drawn.insert(key, QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, hexColor, size)));
    auto* label = new QLabel(parent);
    label->setPixmap(*it);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Measured in points, not pixels: a pixmap 40 pixels wide at a device ratio of 2 gives a label
    // 20 wide.
    const QSizeF points = it->deviceIndependentSize();
    label->resize(qRound(points.width()), qRound(points.height()));
    return label;
}

QWidget* voice(QWidget* parent, const QString& url, double seconds) {
    AudioButton* button = AudioButton::initWithFileUrl(url, parent);
    if (seconds > 0) button->setDuration(seconds);
    button->show();
    return button;
}

}  // namespace AnnouncementContentParts
