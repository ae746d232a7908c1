/*
 * Puts faces and mentions into a text document as single object characters whose formats carry all
 * their data. Inserting one registers a shared handler on the document, which the layout then asks
 * for the size and the drawing of each object. After an insertion the whole text is restyled and
 * the selection restored. Going the other way, textForChat walks the document and replaces each
 * object character by the text held in its format.
 */
#include "uikit/PNEmotionText.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTextEdit>

#include "foundation/PNStringExtension.h"
#include "foundation/PNEmotionHelper.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "ui/Images.h"

namespace {

PNEmotionTextAttachment* sharedAttachmentHandler() {
    // One handler serves all documents. It keeps no state of its own, as everything it needs
    // arrives with the format, and it is never deleted, so no layout loses it.
    static auto* handler = new PNEmotionTextAttachment;
    return handler;
}

}  // namespace

void PNEmotionTextAttachment::registerOn(QTextDocument* doc) {
    if (!doc || doc->property("pnEmotionHandler").toBool()) return;
    // The mark is kept on the document itself, so it lasts exactly as long as the document.
    doc->setProperty("pnEmotionHandler", true);
    doc->documentLayout()->registerHandler(kFaceObjectType, sharedAttachmentHandler());
    doc->documentLayout()->registerHandler(kAtObjectType, sharedAttachmentHandler());
}

QTextCharFormat PNEmotionTextAttachment::faceFormat(const QString& word, int pictureIndex,
                                                    const QTextCharFormat& base, double emotionSize) {
    QTextCharFormat f = base;
    f.setObjectType(kFaceObjectType);
    f.setProperty(kEmotionProperty, word);
    f.setProperty(kPictureProperty, pictureIndex);
    // Without a size the property stays unset; intrinsicSize then reads 0 and falls back to the
    // line height.
    if (emotionSize > 0) f.setProperty(kEmotionSizeProperty, emotionSize);
    return f;
}

QSizeF PNEmotionTextAttachment::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
    const QTextCharFormat cf = format.toCharFormat();
    if (format.objectType() == kAtObjectType) {
        const QImage img = format.property(kAtImageProperty).value<QImage>();
        // The mention picture is drawn at double scale, so half its pixels is its size in the
        // text, less 1 in height: 120 x 40 pixels take 60 x 19.
        return QSizeF(img.width() / 2.0, img.height() / 2.0 - 1);
    }
    const double explicitSize = format.doubleProperty(kEmotionSizeProperty);
    if (explicitSize > 0) return QSizeF(explicitSize, explicitSize);
    // A format that names neither family nor point size says nothing about the text around it, so
    // the document's default font gives the height.
    const QFont font = cf.hasProperty(QTextFormat::FontFamilies) || cf.hasProperty(QTextFormat::FontPointSize)
                           ? cf.font()
                           : doc->defaultFont();
    const double h = QFontMetricsF(font).height();
    return QSizeF(h, h);
}

void PNEmotionTextAttachment::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                         const QTextFormat& format) {
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (format.objectType() == kAtObjectType) {
        // The image is scaled into the reserved rectangle, which halves it again, and is shifted
        // down by 2.
        painter->drawImage(rect.translated(0, 2), format.property(kAtImageProperty).value<QImage>());
    } else {
        const int i = format.intProperty(kPictureProperty);
        PNEmotionHelper::registerPictures();
        const QPixmap pic = platform::Images::named(PNEmotionHelper::imageNameForIndex(i));
        // A face without a picture draws nothing but still takes up its square in the line.
        if (!pic.isNull()) painter->drawPixmap(rect.translated(0, kBaselineDrop), pic, QRectF(pic.rect()));
    }
    painter->restore();
}

namespace PNChatText {
namespace {

// Merging changes only the properties set in f, so object types, face words and mention pictures
// survive. The merged font is also what intrinsicSize then measures for faces without a size of
// their own.
void restyleWholeText(QTextEdit* view) {
    QTextCursor all(view->document());
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFont(view->font());
    f.setForeground(view->palette().color(QPalette::Text));
    all.mergeCharFormat(f);
}

void insertObjectAtSelectionStart(QTextEdit* view, const QTextCharFormat& format) {
    PNEmotionTextAttachment::registerOn(view->document());
    QTextCursor sel = view->textCursor();
    // Both numbers are taken before the insertion shifts the text. The selected text is kept, not
    // replaced: with 3 to 5 selected, the object lands at 3 and the selection becomes 4 to 6.
    const int start = sel.selectionStart();
    const int length = sel.selectionEnd() - start;
    QTextCursor at(view->document());
    at.setPosition(start);
    at.insertText(QString(QChar(PNMarkup::kObjectChar)), format);
    restyleWholeText(view);
    // The cursor is built anew from the saved numbers; the anchor goes to the start and the moving
    // end to the end. With nothing selected this is a plain caret behind the new object.
    QTextCursor moved(view->document());
    moved.setPosition(start + 1);
    moved.setPosition(start + 1 + length, QTextCursor::KeepAnchor);
    view->setTextCursor(moved);
}

}  // namespace

void inputEmotionText(QTextEdit* view, const QString& word) {
    if (!view) return;
    // The index is resolved once here and stored in the format, so drawing needs no lookup by
    // word.
    const int i = PNEmotionHelper::shared().pictureIndexForKey(word);
    insertObjectAtSelectionStart(view, PNEmotionTextAttachment::faceFormat(word, i, QTextCharFormat()));
}

void inputAtText(QTextEdit* view, const QString& atText) {
    if (!view) return;
    QTextCharFormat f;
    f.setObjectType(PNEmotionTextAttachment::kAtObjectType);
    f.setProperty(PNEmotionTextAttachment::kAtTextProperty, atText);
    f.setProperty(PNEmotionTextAttachment::kAtImageProperty, watermarkImageWithText(view, atText));
    insertObjectAtSelectionStart(view, f);
}

QString textForChat(const QTextDocument* doc) {
    // Walking the characters and writing each attachment's text in place is the running-shift
    // walk: every later attachment lands after what the earlier ones grew the text by.
    QString out;
    if (!doc) return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // Blocks are paragraphs; the line break goes between them, so there is none before the
        // first or after the last.
        if (b != doc->begin()) out.append(QLatin1Char('\n'));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const QString t = frag.text();
            if (f.objectType() == PNEmotionTextAttachment::kFaceObjectType) {
                // Neighbouring characters of equal format share a fragment. The same face entered
                // twice in a row can arrive as one fragment of two object characters, and each
                // must write its word.
                for (qsizetype k = 0; k < t.size(); ++k)
                    out.append(t[k] == QChar(PNMarkup::kObjectChar)
                                   ? f.stringProperty(PNEmotionTextAttachment::kEmotionProperty)
                                   : QString(t[k]));
            } else if (f.objectType() == PNEmotionTextAttachment::kAtObjectType) {
                // A mention text of "@name" is written as "[@name@]".
                for (qsizetype k = 0; k < t.size(); ++k)
                    out.append(t[k] == QChar(PNMarkup::kObjectChar)
                                   ? QStringLiteral("[%1@]").arg(
                                         f.stringProperty(PNEmotionTextAttachment::kAtTextProperty))
                                   : QString(t[k]));
            } else {
                out.append(t);
            }
        }
    }
    return out;
}

QImage watermarkImageWithText(QTextEdit* view, const QString& text) {
    const QSizeF size = PNString::sizeNormalWithFont(text, view->font());
    // Rounding up keeps the text from being cut, and the minimum of 1 keeps the image valid for
    // empty text. A measured 30.2 x 16 gives 61 x 32 pixels.
    const QSize px(std::max(1, int(std::ceil(size.width() * 2))), std::max(1, int(std::ceil(size.height() * 2))));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(view->viewport()->palette().color(QPalette::Base));
    QPainter p(&img);
    // The font is doubled to match the doubled picture, which intrinsicSize halves again.
    p.setFont(PNFont::fontWithSize(PNFontExtension::pointSize(view->font()) * 2));
    p.setPen(PNString::color(PNColor::c()->pn_common()));
    p.drawText(QRectF(QPointF(0, 0), QSizeF(px)), Qt::AlignCenter, text);
    return img;
}

}  // namespace PNChatText
