#pragma once
// Image names and bubble text colours that depend on the current skin.
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

class PNStyleImageHelper {
public:
    // "ad_bg_<style>.png", or "ad_bg_0.png" when the skin has none.
    static QImage ad_bg_image();
    // The same picture as the images keep it, for a view that shows it as it is (no copy).
    static QPixmap ad_bg_pixmap();
    // Starts painting that picture on a worker, for a launch whose first screen shows it.
    static void prepare_ad_bg();
    // "skin_bg_<style>.png": the preview picture of a skin (a null image when missing).
    static QImage skin_bg_imageWithStyle(quint64 style);
    static QString bubbleMineImageName();
    static QString bubbleMineAudioImageName();
    // One frame of the own voice-playing animation.
    static QString bubbleMineAudioImageName(qint64 frame);
    // White in skin 2, else the grey 13/255; the message is not examined.
    static QColor bubbleMineTextColor();
    // The text colour of a chat bubble, from the message's content type and whether it is
    // the user's own; an own message that is not an SMS (type 5) takes bubbleMineTextColor.
    static QColor bubbleTextColor(qint64 contentType, bool isMyMessage);

    // The app's image of that resource name (a null image when there is none).
    static QImage imageNamed(const QString& name);
};
