/*
 * Turns a review into a row and acts on the taps in it. layoutReview measures everything first and
 * returns a Layout that is constant from then on; setReviewModel passes it, or lets one be made,
 * to _reload, which builds the picture, voice or video control and hands the rest to the content
 * widget. That widget paints from the layout and tests taps against the same rectangles, so what
 * is drawn and what reacts cannot drift apart. Avatar taps go back to the cell, while link taps
 * open from the widget itself. A reused cell drops the former review's control, press state and
 * avatar download before it shows the next.
 */
#include "TagReview_OptReviewCell.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "client/GetData/FieldLimits.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Video/VideoLinkPlayer_VC.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Voice/AudioButton.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNFrameTransform.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/Window.h"
#include "features/Chat/ChatBubbleImages.h"

namespace {

constexpr double kOptReviewAvatarRadius = 5;
// The row's bottom line, as the lists' cell lines are drawn.
constexpr double kOptReviewLineThickness = 0.5;

// The placeholder avatar, converted once rather than for every row.
const QImage& optReviewPlaceholderAvatar() {
    // Made at the first call and kept until the program ends, so a placeholder changed later would
    // not show here.
    static const QImage image = PNAvatarView::placeholderImage();
    return image;
}

// The size in layout units, not pixels: an image of 120 x 80 pixels with a ratio of 2 takes 60 x
// 40 in the row.
QSizeF optReviewVideoSize() {
    const QPixmap image = ChatBubbleImages::pixmap(QStringLiteral("video_link.png"));
    return QSizeF(image.size()) / image.devicePixelRatio();
}

}  // namespace

// The measured row, in the content box's coordinates. Cells hold it through a pointer to const and
// may share it, so everything in it has to be settled in layoutReview.
class TagReview_OptReviewCell::Layout {
public:
    double width = 0;
    double height = 0;
    // The one fixed box, from which the rest is placed: its right edge is 60 and its bottom 55, so
    // the content starts at x = 65 and no row is lower than 60.
    QRectF avatar{10, 5, 50, 50};
    QString name;  // elided to its room
    QRectF nameRect;
    QFont nameFont;
    QColor nameColor;
    QString time;
    QRectF timeRect;
    QFont timeFont;
    QColor timeColor;
    // Stays a null rectangle for a text review and for an unknown kind.
    QRectF media;  // the picture, voice or video control's frame
    QString text;  // as given (its markup unparsed)
    QRectF textRect;
    QColor textColor;
    // Kept beside the document because finding the link under a point needs both.
    PNMarkup::Result parsed;
    // A text with faces or links that open is laid out in a document of the emotion view's;
    // any other in a plain text layout, which costs far less.
    std::unique_ptr<QTextDocument> document;
    // At most one of document and plain is set, and both stay null without a text; paintEvent
    // picks its way of drawing by which one is there.
    std::unique_ptr<QTextLayout> plain;
    QColor lineColor;
};

// The row's one widget: draws the avatar, the name, the time, the review's text and the line
// from the layout, and takes the taps on the avatar and on the text's links.
class TagReviewOptContent : public QWidget {
public:
    using Layout = TagReview_OptReviewCell::Layout;

    TagReviewOptContent(TagReview_OptReviewCell* cell, QWidget* parent) : QWidget(parent), cell_(cell) {}
    // The downloader knows the request by this widget's address, so it has to be withdrawn before
    // the address goes.
    ~TagReviewOptContent() override { PNImageDownloader::shared().cancelForView(this); }

    const Layout* layout() const { return layout_.get(); }
    bool avatarTakesTaps() const { return avatarTaps_; }

    // Swaps in another review. The press state is cleared with it, so a press begun on the former
    // review cannot end as a tap on the new one.
    void display(TagReview_OptReviewCell::LayoutPtr layout, bool avatarTaps, const QString& avatarUrl) {
        layout_ = std::move(layout);
        avatarTaps_ = avatarTaps;
        pressedAvatar_ = false;
        pressedLink_.reset();
        // Whatever was on its way for an earlier review must not land over this one.
        PNImageDownloader::shared().cancelForView(this);
        // The placeholder goes in first: it shows while a download runs and stays when the
        // download fails or there is no usable address.
        avatar_ = optReviewPlaceholderAvatar();
        // avatarTaps is false for an anonymous review, so the author's picture is neither looked
        // up nor fetched and the placeholder remains. The prefix test lets both http and https
        // through.
        if (avatarTaps && avatarUrl.startsWith(QLatin1String("http"))) {
            const QImage cached = PNImageCache::shared().imageFromCache(avatarUrl);
            if (!cached.isNull()) {
                avatar_ = cached;
            } else {
                PNImageDownloader::shared().downloadImageForView(
                    this, QUrl(avatarUrl), platform::guard(this, [this, avatarUrl](const QImage& image, const QString& error) {
                        // A failed download leaves the placeholder standing.
                        if (image.isNull() || !error.isEmpty()) return;
                        avatar_ = image;
                        // Only the avatar's box is repainted, with its edges rounded outward so
                        // that a fractional border is covered.
                        update(layout_ ? layout_->avatar.toAlignedRect() : QRect());
                    }));
            }
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!layout_) return;
        const Layout& l = *layout_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath avatar;
        avatar.addRoundedRect(l.avatar, kOptReviewAvatarRadius, kOptReviewAvatarRadius);
        if (!avatar_.isNull()) {
            p.save();
            p.setClipPath(avatar);
            // Filled, the picture's middle kept.
            const QSizeF s = l.avatar.size().scaled(QSizeF(avatar_.size()), Qt::KeepAspectRatio);
            // The part taken from the picture is the largest one with the box's proportions. For a
            // 200 x 100 picture and the 50 x 50 box that is 100 x 100, starting at x = 50, so
            // nothing is stretched.
            p.drawImage(l.avatar, avatar_,
                        QRectF(QPointF((avatar_.width() - s.width()) / 2, (avatar_.height() - s.height()) / 2), s));
            p.restore();
        }
        if (pressedAvatar_) p.fillPath(avatar, QColor(0, 0, 0, int(0.3 * 255)));
        p.setFont(l.timeFont);
        p.setPen(l.timeColor);
        p.drawText(l.timeRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.time);
        p.setFont(l.nameFont);
        p.setPen(l.nameColor);
        p.drawText(l.nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.name);
        if (l.plain) {
            p.setPen(l.textColor);
            // The lines were positioned from the text's own origin, so the corner of textRect is
            // all that has to be added. A plain layout takes its colour from the pen, a document
            // from the palette below.
            l.plain->draw(&p, l.textRect.topLeft());
        } else if (l.document) {
            p.save();
            p.translate(l.textRect.topLeft());
            // The highlight is filled before the document is drawn, or it would cover the glyphs.
            // It comes after the translate because linkBox answers in the text's coordinates.
            if (pressedLink_) {
                const QRectF under = linkBox(*pressedLink_);
                p.fillRect(under, PNString::color(PNColor::c()->pn_cell_bg_p()));
            }
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette = palette();
            ctx.palette.setColor(QPalette::Text, l.textColor);
            ctx.clip = QRectF(QPointF(0, 0), l.textRect.size());
            p.setClipRect(ctx.clip);
            l.document->documentLayout()->draw(&p, ctx);
            p.restore();
        }
        // The line sits just above the row's lower edge: in a row 60 high it runs from 58.5 to 59,
        // inset by 5 on both sides.
        p.fillRect(QRectF(5, l.height - 1 - kOptReviewLineThickness, double(float(l.width - 10)), kOptReviewLineThickness),
                   l.lineColor);
    }

    // The avatar is tried before the links. A press on neither is ignored, which lets Qt offer it
    // to the parent widget instead of ending it here.
    void mousePressEvent(QMouseEvent* e) override {
        pressedAvatar_ = false;
        pressedLink_.reset();
        if (e->button() == Qt::LeftButton && layout_) {
            if (avatarTaps_ && layout_->avatar.contains(e->position())) {
                pressedAvatar_ = true;
            } else {
                pressedLink_ = linkAt(e->position());
            }
        }
        if (!pressedAvatar_ && !pressedLink_) {
            e->ignore();
            return;
        }
        e->accept();
        update();
    }

    // The press state is copied and cleared before anything is opened, so the row is already at
    // rest if the handler leads to another screen or to a new review in this cell.
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool avatar = pressedAvatar_;
        const std::optional<PNEmotionLinkPair> link = pressedLink_;
        pressedAvatar_ = false;
        pressedLink_.reset();
        if (!avatar && !link) {
            e->ignore();
            return;
        }
        e->accept();
        update();
        // A finger that slid off the avatar before lifting opens nothing.
        if (avatar && layout_ && layout_->avatar.contains(e->position())) {
            cell_->_handleTouchThumEvent();
        } else if (link) {
            const std::optional<PNEmotionLinkPair> released = linkAt(e->position());
            // The release must hit the link that was pressed, compared by its range in the text;
            // pressing one link and lifting on another opens neither.
            if (released && released->range == link->range && !link->linkUrl.isEmpty()) PNEmotionView::openLink(*link, false);
        }
    }

private:
    // A text laid out plainly has no link that opens, so only a document is searched. The point is
    // moved into the text's coordinates first.
    std::optional<PNEmotionLinkPair> linkAt(const QPointF& point) const {
        if (!layout_ || !layout_->document || !layout_->textRect.contains(point)) return std::nullopt;
        return PNEmotionView::linkInDocument(*layout_->document, layout_->parsed, point - layout_->textRect.topLeft(), 0);
    }
    // The glyphs of a link, in the text's coordinates.
    QRectF linkBox(const PNEmotionLinkPair& link) const {
        // Grows to hold every line the link touches: a link wrapped over two lines gives one
        // rectangle around both pieces.
        QRectF out;
        const QTextDocument& doc = *layout_->document;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QTextLayout* tl = b.layout();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine line = tl->lineAt(i);
                const int ls = b.position() + line.textStart();
                // The link's range is clipped to the line, in document positions. With a block at
                // 20 and a line starting 10 into it with 15 characters, the line spans 30 to 45; a
                // link from 25 to 35 leaves 30 to 35 here.
                const int s = std::max(int(link.range.location), ls);
                const int e = std::min(int(link.range.end()), ls + line.textLength());
                if (s >= e) continue;
                // cursorToX counts from the start of the block, hence the subtraction. In
                // right-to-left text the end lies left of the start, which the min and abs below
                // take care of.
                const double x1 = line.cursorToX(s - b.position()), x2 = line.cursorToX(e - b.position());
                const QRectF r(QPointF(std::min(x1, x2), line.y()) + tl->position(), QSizeF(std::abs(x2 - x1), line.height()));
                out = out.isNull() ? r : out.united(r);
            }
        }
        return out;
    }

    TagReview_OptReviewCell* cell_;
    TagReview_OptReviewCell::LayoutPtr layout_;
    QImage avatar_;
    bool avatarTaps_ = false;
    bool pressedAvatar_ = false;
    std::optional<PNEmotionLinkPair> pressedLink_;
};

// The content widget gets its width here but no height; the first _reload gives it one.
TagReview_OptReviewCell::TagReview_OptReviewCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    view_ = new TagReviewOptContent(this, contentView());
    view_->resize(int(platform::ScreenMetrics::applicationFrame().width()), 0);
    view_->show();
}

TagReview_OptReviewCell::~TagReview_OptReviewCell() = default;

QSizeF TagReview_OptReviewCell::fittedPictureSize(const QSizeF& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return QSizeF(kPictureWidth, kPictureHeight);
    // The tighter side decides: 320 x 140 gives a scale of 2 and becomes 160 x 70, while 100 x 50
    // gives 0.625 and is returned as it is. A picture without a size was given the full box above.
    const double scale = std::max(picture.width() / kPictureWidth, picture.height() / kPictureHeight);
    if (scale <= 1) return picture;
    return QSizeF(std::round(picture.width() / scale), std::round(picture.height() / scale));
}

// Works from top to bottom with y as the lower edge of what is placed so far: name, then the media
// control, then the text, each 5 below the last. For a picture it reads the stored thumbnail to
// learn its size, so a call is not cheap and its result is worth keeping.
TagReview_OptReviewCell::LayoutPtr TagReview_OptReviewCell::layoutReview(const TagReviewModelBase& r) {
    auto l = std::make_shared<Layout>();
    const double W = platform::ScreenMetrics::applicationFrame().width();
    l->width = W;
    const double contentX = l->avatar.right() + 5;
    // On a frame 375 wide, 300 remain between x = 65 and the right margin of 10.
    const double contentWidth = W - contentX - 10;

    l->timeFont = PNFont::font().pn_small();
    l->timeColor = PNString::color(PNColor::c()->pn_text_gray0());
    // fReviewTime is in seconds, with fractions kept down to the millisecond; the result is in
    // local time and shows no year.
    l->time = QDateTime::fromMSecsSinceEpoch(qint64(r.fReviewTime * 1000)).toString(QStringLiteral("MM-dd HH:mm"));
    const QFontMetricsF timeMetrics(l->timeFont);
    const QSizeF timeSize(std::ceil(timeMetrics.horizontalAdvance(l->time)), std::ceil(timeMetrics.height()));
    // The time is placed first, against the right margin, because the name gets whatever is left.
    l->timeRect = QRectF(QPointF(int(W - 10 - timeSize.width()), 5), timeSize);

    // The name takes the room left of the time, shortened with "…" when it is longer.
    l->nameFont = PNFont::font().pn_middle();
    l->nameColor = PNString::color(PNColor::c()->pn_text_gray1());
    const QFontMetricsF nameMetrics(l->nameFont);
    // Clamped at zero, so a very narrow frame gives an empty name instead of a negative width.
    const double nameRoom = std::max(0.0, double(int(l->timeRect.x() - contentX)));
    l->name = nameMetrics.elidedText(r.bReviewIsAnonymity ? kAnonymousName : r.strReviewNickname, Qt::ElideRight,
                                     nameRoom);
    l->nameRect = QRectF(int(contentX), 5, nameRoom, std::ceil(nameMetrics.height()));

    double y = l->nameRect.bottom();
    switch (r.reviewType) {
    case TagReviewModelBase::Picture: {
        QSizeF size(kPictureWidth, kPictureHeight);
        const QImage cached = PNImageCache::shared().imageFromDisk(r.strBreviaryImgUrl);
        // A picture that is not stored yet keeps the full 160 x 140 box. The layout is not remade
        // when it arrives, so the row keeps that height.
        if (!cached.isNull()) size = fittedPictureSize(cached.deviceIndependentSize());
        l->media = QRectF(QPointF(contentX, y + 5), size);
        break;
    }
    case TagReviewModelBase::Voice:
        l->media = QRectF(QPointF(int(contentX), int(y + 5)), QSizeF(AudioButton::kWidth, AudioButton::kHeight));
        break;
    case TagReviewModelBase::Video:
        l->media = QRectF(QPointF(int(contentX), int(y + 5)), optReviewVideoSize().toSize());
        break;
    default: break;
    }
    const bool media = r.reviewType == TagReviewModelBase::Picture || r.reviewType == TagReviewModelBase::Voice ||
                       r.reviewType == TagReviewModelBase::Video;
    if (media) y = l->media.bottom();
    // A review of an unknown kind shows its avatar, name and time, and no text.
    const bool known = media || r.reviewType == TagReviewModelBase::Text;
    if (known && !r.strReviewTextContent.isEmpty()) {
        l->text = r.strReviewTextContent.left(FieldLimits::kReviewText);
        l->textColor = ShareMethodsCore::descriptionColorByColorString(r.reviewTextContentColor);
        PNMarkup::Options o;
        o.bareLinks = true;
        l->parsed = PNMarkup::parse(l->text, o);
        const QFont font = PNFont::font().pn_middle();
        // A link whose address cannot be opened does not count, so a text with only such links
        // still takes the cheaper way.
        const bool opens = std::any_of(l->parsed.links.cbegin(), l->parsed.links.cend(), [](const PNEmotionLinkPair& k) {
            return PNMarkup::openableUrl(k).isValid();
        });
        double width = 0, height = 0;
        if (l->parsed.faces.isEmpty() && !opens) {
            // Line breaks of the text break its lines, as they start new paragraphs in a document.
            QString shown = l->parsed.shown;
            shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
            l->plain = std::make_unique<QTextLayout>(shown, font);
            QTextOption option;
            // Breaking at any character keeps a long unbroken run, such as an address, within the
            // width.
            option.setWrapMode(QTextOption::WrapAnywhere);
            l->plain->setTextOption(option);
            l->plain->setCacheEnabled(true);
            l->plain->beginLayout();
            // createLine gives an invalid line once the text is used up. Each line needs its width
            // before the next is created, since that width decides where the next one starts;
            // height is the sum of the lines so far.
            for (QTextLine line = l->plain->createLine(); line.isValid(); line = l->plain->createLine()) {
                line.setLineWidth(std::max(1.0, contentWidth));
                line.setPosition(QPointF(0, height));
                height += line.height();
                width = std::max(width, line.naturalTextWidth());
            }
            l->plain->endLayout();
        } else {
            l->document = PNEmotionView::newDocument();
            PNEmotionView::fillDocument(*l->document, l->parsed, font, l->textColor, QColor(), true, -1);
            // The width has to be set before the two measurements below, which depend on where the
            // lines break.
            l->document->setTextWidth(std::max(1.0, contentWidth));
            width = l->document->idealWidth();
            height = PNEmotionView::documentHeight(*l->document, 0);
        }
        // Narrowed to the text actually laid out, so a tap to the right of a short text finds no
        // link.
        l->textRect = QRectF(int(contentX), int(y + 5), std::min(contentWidth, std::ceil(width)), std::ceil(height));
        y = l->textRect.bottom();
    }
    // The avatar sets the least height. With a name 20 high, y is 25; a single line of text from
    // 30 to 48 stays above the avatar's 55 and the row is 60, while a full picture from 30 to 170
    // makes it 175.
    l->height = std::max(l->avatar.bottom(), y) + 5;
    l->lineColor = PNString::color(PNColor::c()->pn_cell_line());
    return l;
}

// Cut to whole units just as _reload does for the cell, so the height the list reserves is the
// height the cell takes.
double TagReview_OptReviewCell::heightOf(const Layout& layout) { return int(layout.height); }

void TagReview_OptReviewCell::setReviewModel(const ReviewPtr& review, LayoutPtr layout) {
    // Compared by pointer, not by content: a review edited in place is not drawn again, a new
    // object is.
    if (!review || review == reviewModel_) return;
    reviewModel_ = review;
    _reload(std::move(layout));
}

QString TagReview_OptReviewCell::nameText() const { return view_->layout() ? view_->layout()->name : QString(); }
QString TagReview_OptReviewCell::timeText() const { return view_->layout() ? view_->layout()->time : QString(); }
QString TagReview_OptReviewCell::reviewText() const { return view_->layout() ? view_->layout()->text : QString(); }

QRect TagReview_OptReviewCell::reviewTextRect() const {
    return view_->layout() ? view_->layout()->textRect.toAlignedRect() : QRect();
}

QRect TagReview_OptReviewCell::avatarRect() const {
    return view_->layout() ? view_->layout()->avatar.toAlignedRect() : QRect();
}

bool TagReview_OptReviewCell::avatarTakesTaps() const { return view_->avatarTakesTaps(); }

QWidget* TagReview_OptReviewCell::contentBox() const { return view_; }

// Needs reviewModel_ to be set already. The media control is rebuilt from nothing each time, even
// when the kind stays the same.
void TagReview_OptReviewCell::_reload(LayoutPtr layout) {
    if (mediaView_) {
        // An audio button hosts its length beside it, in the content box.
        for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hidden at once because the deletion waits for the event loop; deleting later also
            // allows for a call that comes from one of these controls.
            child->hide();
            child->deleteLater();
        }
    }
    pictureView_ = nullptr;
    mediaView_ = nullptr;
    const TagReviewModelBase& r = *reviewModel_;
    // Without a layout from the caller the review is measured here, at the cost of doing so while
    // the row is being shown.
    if (!layout) layout = layoutReview(r);
    const Layout& l = *layout;

    switch (r.reviewType) {
    case TagReviewModelBase::Picture: {
        pictureView_ = new PNAvatarView(view_);
        // Keeps the whole picture visible in the box that layoutReview made from its proportions.
        pictureView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
        pictureView_->setAvatarAdapter(SDAvatarAdapter::newChatAvatarAdapter());
        const QImage cached = PNImageCache::shared().imageFromDisk(r.strBreviaryImgUrl);
        if (!cached.isNull()) pictureView_->setAvatarImage(cached);
        pictureView_->setAvatarPath(r.strBreviaryImgUrl);
        pictureView_->setFrame(l.media);
        pictureView_->addTarget(platform::ControlEventFlag::TouchUpInside,
                                [this](platform::Control*) { _handleTouchPictureEvent(); });
        pictureView_->show();
        mediaView_ = pictureView_;
        break;
    }
    case TagReviewModelBase::Voice: {
        auto* audio = AudioButton::initWithFileUrl(r.strReviewUrl, view_);
        audio->move(l.media.topLeft().toPoint());
        audio->setDuration(r.fVoiceLength);
        audio->show();
        mediaView_ = audio;
        break;
    }
    case TagReviewModelBase::Video: {
        auto* video = new platform::Button(view_);
        video->setImage(ChatBubbleImages::pixmap(QStringLiteral("video_link.png")));
        video->setGeometry(l.media.toRect());
        video->onTouchUpInside([this] { _onVideoButtonClickEvent(); });
        video->show();
        mediaView_ = video;
        break;
    }
    default: break;
    }
    // Both sizes are read before the layout is moved into the content widget.
    const int W = int(l.width);
    const int bottom = int(l.height);
    view_->resize(W, bottom);
    view_->display(std::move(layout), !r.bReviewIsAnonymity, r.strReviewThumbnailAvatarUrl);
    resize(W, bottom);
}

void TagReview_OptReviewCell::_handleTouchThumEvent() {
    // Anonymity is checked here as well as in the widget, because this method is public and can be
    // called without a tap.
    if (!reviewModel_ || reviewModel_->bReviewIsAnonymity || reviewModel_->strReviewUid.isEmpty()) return;
    // The linked tag entry decides the kind; the review's own field serves when no entry is
    // linked.
    const qint64 type = reviewModel_->tagModel ? reviewModel_->tagModel->tagType : reviewModel_->tagType;
    UserDetail_VC::open(reviewModel_->strReviewUid, nullptr,
                        TagManagerHandler::shared().enterInfoWithTagType(type, isVolunteerMode_));
}

void TagReview_OptReviewCell::_handleTouchPictureEvent() {
    if (!pictureView_ || !reviewModel_) return;
    // The row shows strBreviaryImgUrl, while the preview gets strReviewUrl along with the image
    // already on screen.
    PicturePreviewView::showPicture(pictureView_->avatarImage(), pictureView_, reviewModel_->strReviewUrl, nullptr);
}

void TagReview_OptReviewCell::_onVideoButtonClickEvent() {
    if (!reviewModel_) return;
    VideoLinkPlayer_VC::videoLinkTapped(reviewModel_->strReviewUrl, reviewModel_->strReviewTextContent);
}
