#pragma once
// Face and mention pictures inside a text document, and the text-view operations that put them
// in and turn them back into message text.
//
// A face is one U+FFFC object character whose format names the face word; it is drawn as a
// square picture as high as its line (or emotionSize when set) whose bottom sits 4 points
// below the baseline. A mention is an object character carrying its mention text ("@name")
// and a picture of that text.
#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <QtGui/QTextFormat>
#include <QtGui/QTextObjectInterface>

class QTextCursor;
class QTextDocument;
class QTextEdit;

class PNEmotionTextAttachment : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kFaceObjectType = QTextFormat::UserObject + 27;
    static constexpr int kAtObjectType = QTextFormat::UserObject + 28;
    // Format properties.
    static constexpr int kEmotionProperty = QTextFormat::UserProperty + 270;     // QString face word
    static constexpr int kPictureProperty = QTextFormat::UserProperty + 271;     // int picture index
    static constexpr int kEmotionSizeProperty = QTextFormat::UserProperty + 272; // double, 0: line height
    static constexpr int kAtTextProperty = QTextFormat::UserProperty + 273;      // QString "@name"
    static constexpr int kAtImageProperty = QTextFormat::UserProperty + 274;     // QImage
    // The picture's bottom lies this far below the baseline.
    static constexpr double kBaselineDrop = 4;

    // Makes documents draw faces and mentions; once per document, later calls do nothing.
    static void registerOn(QTextDocument* doc);
    // The format of one face character over `base` (font and colour are kept).
    static QTextCharFormat faceFormat(const QString& word, int pictureIndex, const QTextCharFormat& base,
                                      double emotionSize = 0);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;
};

// What the chat input adds to a text view.
namespace PNChatText {

// Inserts a face picture at the start of the selection, restyles the whole text in the view's
// font and colour, and moves the selection start one character on.
void inputEmotionText(QTextEdit* view, const QString& word);
// The same with a mention picture of `atText` ("@name").
void inputAtText(QTextEdit* view, const QString& atText);
// The text to send: faces back as their words, mentions as "[" + mention text + "@]".
QString textForChat(const QTextDocument* doc);
// The mention text drawn at twice the view's font size in the accent colour over the view's
// background, in a picture of twice its measured size.
QImage watermarkImageWithText(QTextEdit* view, const QString& text);

}  // namespace PNChatText
