#include "features/InputBar/PNEmotionView.h"

#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>

#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <cmath>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNEmotionText.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/PNColor.h"
#include "uikit/UINotify.h"
#include "ui/Application.h"

namespace {

// The platform's system blue.
const QColor kEmotionLinkBlue(0, 122, 255);

}  // namespace

PNEmotionView::PNEmotionView(QWidget* parent) : QWidget(parent), doc_(newDocument()) {
    font_ = font();
    textColor_ = Qt::black;
    // A label takes no touches until a factory or the host turns them on.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

PNEmotionView::~PNEmotionView() = default;

std::unique_ptr<QTextDocument> PNEmotionView::newDocument() {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    PNEmotionTextAttachment::registerOn(doc.get());
    PNEmotionHelper::registerPictures();
    return doc;
}

PNEmotionView* PNEmotionView::emotionLinkViewWithText(const QString& text, const QFont& font, double width,
                                                      int lines, QWidget* parent) {
    return emotionLinkViewWithText(text, font, width, lines, PNString::color(PNColor::c()->pn_text_black()), parent);
}

PNEmotionView* PNEmotionView::emotionLinkViewWithText(const QString& text, const QFont& font, double width,
                                                      int lines, const QColor& color, QWidget* parent) {
    auto* v = new PNEmotionView(parent);
    v->setMatchLink(true);
    PNView::setWidth(v, width);
    // Set without their setters: the document is built once, by the text, not at every setting.
    v->font_ = font;
    v->textColor_ = color;
    v->lines_ = std::max(0, lines);
    v->charWrap_ = true;
    v->setTouchesEnabled(true);
    v->setText(text);
    v->sizeToFit();
    if (lines == 1 && PNView::width(v) > width) PNView::setWidth(v, width);
    return v;
}

PNEmotionView* PNEmotionView::emotionLinkViewWithText(const QString& text, const QFont& font, double width,
                                                      QWidget* parent) {
    return emotionLinkViewWithText(text, font, width, 0, parent);
}

PNEmotionView* PNEmotionView::emotionViewWithText(const QString& text, const QFont& font, double width, int lines,
                                                  QWidget* parent) {
    auto* v = new PNEmotionView(parent);
    v->setMatchLink(false);
    PNView::setWidth(v, width);
    v->font_ = font;
    v->textColor_ = PNString::color(PNColor::c()->pn_text_black());
    v->lines_ = std::max(0, lines);
    v->setText(text);
    v->sizeToFit();
    if (lines == 1 && PNView::width(v) > width) PNView::setWidth(v, width);
    return v;
}

void PNEmotionView::setText(const QString& text) {
    text_ = text.isNull() ? QStringLiteral("") : text;
    execute();
}

void PNEmotionView::execute() {
    PNMarkup::Options o;
    o.mentions = atTextColor_.isValid();
    o.bareLinks = matchLink_;
    parsed_ = PNMarkup::parse(text_, o);
    selected_ = -1;
    rebuildDocument();
}

void PNEmotionView::setFont(const QFont& font) {
    font_ = font;
    rebuildDocument();
}

void PNEmotionView::setTextColor(const QColor& color) {
    textColor_ = color;
    // Links and mentions keep their own colours: the runs are styled again from their ranges.
    rebuildDocument();
}

void PNEmotionView::setNumberOfLines(int lines) {
    lines_ = std::max(0, lines);
    update();
}

void PNEmotionView::setCharWrapping(bool on) {
    charWrap_ = on;
    rebuildDocument();
}

void PNEmotionView::setTouchesEnabled(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, !on); }

void PNEmotionView::rebuildDocument() {
    fillDocument(*doc_, parsed_, font_, textColor_, atTextColor_, charWrap_, selected_, leadLength_, leadColor_);
    relayout();
}

namespace {

// A document that has gathered this many formats is cleared instead of emptied, so that a label
// reused for many texts and colours does not keep every format it ever drew.
constexpr int kEmotionKeptFormats = 256;

// The plain run's format of a font and colour: a bubble cell fills its label with the same font
// and colour text after text, and setting a font on a format is not cheap. Kept per thread and
// never destroyed, so that no font outlives the application at exit.
struct EmotionPlainFormat {
    QFont font;
    QColor color;
    QTextCharFormat format;
    bool made = false;
};

const QTextCharFormat& emotionPlainFormat(const QFont& font, const QColor& color) {
    thread_local EmotionPlainFormat* const last = new EmotionPlainFormat;
    if (!last->made || last->color != color || last->font != font ||
        last->font.resolveMask() != font.resolveMask()) {
        last->font = font;
        last->color = color;
        last->format = QTextCharFormat();
        last->format.setFont(font);
        last->format.setForeground(color);
        last->made = true;
    }
    return last->format;
}

}  // namespace

void PNEmotionView::fillDocument(QTextDocument& doc, const PNMarkup::Result& parsed, const QFont& font,
                                 const QColor& textColor, const QColor& mention, bool charWrap, int selected,
                                 int leadLength, const QColor& leadColor) {
    const bool crowded = doc.allFormats().size() > kEmotionKeptFormats;
    if (crowded) doc.clear();
    QTextCursor c(&doc);
    c.beginEditBlock();
    if (!crowded && !doc.isEmpty()) {
        // Emptied rather than cleared: clearing makes the root frame and the formats again and
        // lays the empty document out, all of which the new text then replaces.
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(QTextCharFormat());
    }
    // Each of these lays the whole document out again, even unchanged: set only what changes.
    if (doc.defaultFont() != font || doc.defaultFont().resolveMask() != font.resolveMask()) doc.setDefaultFont(font);
    QTextOption opt = doc.defaultTextOption();
    const auto wrap = charWrap ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (opt.wrapMode() != wrap) {
        opt.setWrapMode(wrap);
        doc.setDefaultTextOption(opt);
    }

    const QString& s = parsed.shown;
    // Per position: the link (only links that may open are styled) and the mention it is in.
    QList<int> linkAt(s.size(), -1), mentionAt(s.size(), -1);
    for (int k = 0; k < parsed.links.size(); ++k) {
        const PNEmotionLinkPair& l = parsed.links[k];
        if (l.range.length <= 0 || !PNMarkup::openableUrl(l).isValid()) continue;
        for (qsizetype p = l.range.location; p < l.range.end() && p < s.size(); ++p)
            if (linkAt[p] < 0) linkAt[p] = k;
    }
    for (int k = 0; k < parsed.mentions.size(); ++k) {
        const PNEmotionAtPair& m = parsed.mentions[k];
        for (qsizetype p = m.range.location; p < m.range.end() && p < s.size(); ++p) mentionAt[p] = k;
    }

    // A run's format follows from four marks (mention, lead, link, selected link): each of the
    // sixteen is built at most once per text.
    const QTextCharFormat& plain = emotionPlainFormat(font, textColor);
    std::optional<QTextCharFormat> formats[16];
    std::optional<double> faceSizes[16];
    auto formatAt = [&](qsizetype p) -> int {
        const bool inMention = mentionAt[p] >= 0 && mention.isValid();
        const bool inLead = p < leadLength && leadColor.isValid();
        const bool inLink = linkAt[p] >= 0;
        const bool isSelected = inLink && linkAt[p] == selected;
        const int key = int(inMention) | int(inLead) << 1 | int(inLink) << 2 | int(isSelected) << 3;
        if (!formats[key]) {
            QTextCharFormat f = plain;
            if (inMention) f.setForeground(mention);
            if (inLead) f.setForeground(leadColor);
            if (inLink) {
                f.setForeground(kEmotionLinkBlue);
                f.setFontUnderline(true);
                if (isSelected) f.setBackground(PNString::color(PNColor::c()->pn_cell_bg_p()));
            }
            formats[key] = std::move(f);
        }
        return key;
    };
    // A face is as high as its line's font: measured once per format here, not by the layout
    // for every face it places.
    auto faceFormatAt = [&](qsizetype p, int face) {
        const int key = formatAt(p);
        if (!faceSizes[key]) faceSizes[key] = QFontMetricsF(formats[key]->font()).height();
        return PNEmotionTextAttachment::faceFormat(QString(), face, *formats[key], *faceSizes[key]);
    };

    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart) c.insertText(s.mid(runStart, end - runStart), *formats[formatAt(runStart)]);
        runStart = end;
    };
    for (qsizetype p = 0; p < s.size(); ++p) {
        const int face = parsed.faceIndex.value(p, -1);
        if (face >= 0) {
            flush(p);
            c.insertText(QString(QChar(PNMarkup::kObjectChar)), faceFormatAt(p, face));
            runStart = p + 1;
        } else if (p > runStart &&
                   (linkAt[p] != linkAt[p - 1] || mentionAt[p] != mentionAt[p - 1] || p == leadLength)) {
            flush(p);
        }
    }
    flush(s.size());
    c.endEditBlock();
}

void PNEmotionView::relayout() {
    layoutForWidth(PNView::width(this));
    updateGeometry();
    update();
}

void PNEmotionView::layoutForWidth(double width) {
    // Laying a document out again is most of a label's cost; a width that keeps every line as it
    // is (between the widest line and the width laid out for) needs none.
    const double laidOut = doc_->textWidth();
    if (lines_ == 1) {
        if (laidOut != -1) doc_->setTextWidth(-1);
        return;
    }
    const double w = std::max(1.0, width);
    if (laidOut > 0 && w <= laidOut && w >= std::ceil(doc_->idealWidth())) return;
    doc_->setTextWidth(w);
}

double PNEmotionView::textHeight() const { return documentHeight(*doc_, lines_); }

double PNEmotionView::documentHeight(const QTextDocument& doc, int lines) {
    double bottom = 0;
    int count = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (lines > 0 && count >= lines) return bottom;
            const QTextLine line = layout->lineAt(i);
            bottom = layout->position().y() + line.y() + line.height();
            ++count;
        }
    }
    return bottom;
}

double PNEmotionView::verticalOffset() const { return std::max(0.0, (PNView::height(this) - textHeight()) / 2); }

void PNEmotionView::sizeToFit() {
    const double width = PNView::width(this);
    if (lines_ != 1 && doc_->textWidth() != std::max(1.0, width)) doc_->setTextWidth(std::max(1.0, width));
    layoutForWidth(width);
    const double fitted = lines_ == 1 ? std::ceil(doc_->idealWidth()) : std::min(width, std::ceil(doc_->idealWidth()));
    PNView::setSize(this, QSizeF(fitted, std::ceil(textHeight())));
    relayout();
}

QSize PNEmotionView::sizeHint() const { return QSize(int(std::ceil(doc_->idealWidth())), int(std::ceil(textHeight()))); }

void PNEmotionView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void PNEmotionView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double dy = verticalOffset();
    p.translate(0, dy);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, textColor_);
    // Lines past the limit are not drawn.
    ctx.clip = QRectF(0, 0, std::max(PNView::width(this), doc_->idealWidth()), textHeight());
    p.setClipRect(ctx.clip);
    doc_->documentLayout()->draw(&p, ctx);
}

std::optional<PNEmotionLinkPair> PNEmotionView::emotionLinkAtPoint(const QPointF& point) const {
    return linkInDocument(*doc_, parsed_, QPointF(point.x(), point.y() - verticalOffset()), lines_);
}

std::optional<PNEmotionLinkPair> PNEmotionView::linkInDocument(const QTextDocument& doc, const PNMarkup::Result& parsed,
                                                               const QPointF& pt, int lines) {
    if (parsed.links.isEmpty()) return std::nullopt;
    int count = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i, ++count) {
            if (lines > 0 && count >= lines) return std::nullopt;
            const QTextLine line = layout->lineAt(i);
            // Only the used part of the line: beside its last glyph is outside.
            QRectF used = line.naturalTextRect().translated(origin);
            used.setTop(origin.y() + line.y());
            used.setHeight(line.height());
            if (!used.contains(pt)) continue;
            const int cursor = line.xToCursor(pt.x() - origin.x(), QTextLine::CursorOnCharacter);
            const int index = b.position() + std::clamp(cursor, line.textStart(),
                                                        line.textStart() + std::max(0, line.textLength() - 1));
            for (const PNEmotionLinkPair& l : parsed.links)
                if (l.range.location <= index && index < l.range.end() && PNMarkup::openableUrl(l).isValid()) return l;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QRectF PNEmotionView::boundingRectForCharacterRange(int location, int length) const {
    QRectF out;
    const double dy = verticalOffset();
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int ls = b.position() + line.textStart();
            const int le = ls + line.textLength();
            const int s = std::max(location, ls), e = std::min(location + length, le);
            if (s >= e) continue;
            const double x1 = line.cursorToX(s - b.position());
            const double x2 = line.cursorToX(e - b.position());
            const QRectF r(QPointF(std::min(x1, x2) + origin.x(), origin.y() + line.y() + dy),
                           QSizeF(std::abs(x2 - x1), line.height()));
            out = out.isNull() ? r : out.united(r);
        }
    }
    return out;
}

void PNEmotionView::setSelectedLink(int index) {
    if (index == selected_) return;
    selected_ = index;
    rebuildDocument();
}

void PNEmotionView::openLink(const PNEmotionLinkPair& link, bool confirm) {
    const QUrl url = PNMarkup::openableUrl(link);
    const auto open = [url] {
        if (!url.isValid()) {
            UINotify::notifyBottomWithText(QString::fromUtf8(kInvalidLinkToast));
            return;
        }
        if (platform::Application::shared().openURL(url)) return;
        // A good address that no program on this computer took (no browser): say so, and
        // offer the address to paste elsewhere.
        const QString address = url.toString(QUrl::FullyEncoded);
        AlertView_Alert* none = AlertView_Alert::alertWithTitle(
            QString::fromUtf8(kNoOpenerTitle), QString::fromUtf8(kNoOpenerText) + address,
            QString::fromUtf8(kCopyLinkButton), QStringLiteral("取消"));
        if (none)
            none->setConfirmHandler([address] { QGuiApplication::clipboard()->setText(address); });
    };
    if ((link.isOtherLink && !confirm) || !url.isValid()) {
        open();
        return;
    }
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(QString::fromUtf8(kOpenLinkTitle),
                                                                     url.toString(QUrl::FullyEncoded));
    if (alert) alert->setConfirmHandler(open);
}

void PNEmotionView::mousePressEvent(QMouseEvent* e) {
    const auto link = emotionLinkAtPoint(e->position());
    if (!link) {
        e->ignore();
        return;
    }
    for (int k = 0; k < parsed_.links.size(); ++k)
        if (parsed_.links[k].range == link->range) setSelectedLink(k);
    e->accept();
}

void PNEmotionView::mouseReleaseEvent(QMouseEvent* e) {
    const auto link = emotionLinkAtPoint(e->position());
    setSelectedLink(-1);
    if (!link || link->linkUrl.isEmpty()) {
        e->ignore();
        return;
    }
    e->accept();
    openLink(*link);
}
