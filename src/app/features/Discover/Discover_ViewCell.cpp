/*
 * Lays out one row of the discover tab: icon, title of one line, description of at most two, and a
 * mark while the position is being uploaded. setModel() discards the former views, measures the
 * texts against the screen's width and sets the cell's height from them, so the row's size is
 * known once it returns. The views live in a container that follows the cell's size, and
 * hasUploadMark() finds the mark there by its tag.
 */
#include "Discover_ViewCell.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "DiscoverImages.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNIconCodes.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Window.h"
#include "ui/Images.h"

namespace {

constexpr double kDiscoverIconSide = 38;
constexpr double kDiscoverIconX = 15;
constexpr double kDiscoverIconY = 8;
constexpr double kDiscoverMarkSize = 25;
const QString& kDiscoverMarkGlyph = PNIconCodes::E846;

double discoverScreenWidth() { return platform::ScreenMetrics::applicationFrame().width(); }

QLabel* discoverLabel(QWidget* parent, const QFont& font, const QString& colorHex) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNString::color(colorHex).name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

Discover_ViewCell::Discover_ViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    container_ = new QWidget(this);
    // Qt applies this to the container's children too, so a press on icon or text reaches the cell
    // and selects the row.
    container_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Discover_ViewCell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    // The container always fills the cell.
    container_->setGeometry(0, 0, width(), height());
}

void Discover_ViewCell::setModel(const DiscoverModel& model) {
    model_ = model;
    PNView::removeAllSubviews(container_);
    const double screenW = discoverScreenWidth();
    const auto theme = PNColor::c();

    avatarView_ = new PNAvatarView(QRectF(kDiscoverIconX, kDiscoverIconY, kDiscoverIconSide, kDiscoverIconSide), container_);
    // Must come before the lookup by name, which could not find the drawn icons otherwise.
    DiscoverImages::registerDrawnImages();  // the applications' pictures are ours, drawn on first use
    const QPixmap placeholder = platform::Images::named(model.imageName);
    if (!placeholder.isNull()) avatarView_->setAvatarImage(placeholder.toImage());
    if (!model.imageUrl.isEmpty()) avatarView_->setAvatarPath(model.imageUrl);
    const double iconRight = kDiscoverIconX + kDiscoverIconSide;

    titleLbl_ = discoverLabel(container_, PNFont::font().pn_middle(), theme->pn_cell_title());
    const double titleX = iconRight + 10;
    // On a screen 375 wide the icon ends at 53 and the title starts at 63 with at most 375 - 53 -
    // 20 = 302, which stops 10 short of the edge. Longer titles are cut with an ellipsis.
    const double titleMax = std::max(0.0, screenW - iconRight - 20);
    titleLbl_->setText(titleLbl_->fontMetrics().elidedText(model.titleName, Qt::ElideRight, int(titleMax)));
    const double titleH = titleLbl_->fontMetrics().height();
    PNView::setFrame(titleLbl_, QRectF(titleX, 5, std::min<double>(titleMax, titleLbl_->sizeHint().width()), titleH));

    descLbl_ = discoverLabel(container_, PNFont::font().pn_small(), theme->pn_cell_desc());
    // Leaves 30 free at the right: with the title at 63 on a screen 375 wide, the description gets
    // 282 and ends at 345.
    const double descW = std::max(0.0, screenW - titleX - 30);
    // A blank keeps the row one description line high when there is no text.
    const QString desc = model.describe.isEmpty() ? QStringLiteral(" ") : model.describe;
    descLbl_->setWordWrap(true);
    // At most two lines, the second cut with an ellipsis.
    const QFontMetrics fm = descLbl_->fontMetrics();
    QString shown = desc;
    const QRect two = fm.boundingRect(QRect(0, 0, int(descW), 10000), Qt::TextWordWrap, desc);
    const int lineH = fm.lineSpacing();
    // Rounds up, so a text even slightly higher than two lines counts as three and is cut.
    int lines = std::max(1, (two.height() + lineH - 1) / lineH);
    if (lines > 2) {
        // Two average characters less than two full lines, since word wrap can leave the first
        // line partly unused.
        shown = fm.elidedText(desc, Qt::ElideRight, int(descW) * 2 - fm.averageCharWidth() * 2);
        lines = 2;
    }
    descLbl_->setText(shown);
    const double descY = 5 + titleH + 4;
    const double descH = lines * lineH;
    PNView::setFrame(descLbl_, QRectF(titleX, descY, descW, descH));

    // With a title 20 high and one line of 17 the description starts at 29 and the height is 29 +
    // 17 + 5 = 51; the icon then moves from its provisional 8 to (51 - 38) / 2 = 6.5.
    const double height = descY + descH + 5;
    resize(int(screenW), int(std::ceil(height)));
    // Set directly as well, because Qt holds back the resize event of a widget that is not yet
    // visible.
    container_->setGeometry(0, 0, int(screenW), int(std::ceil(height)));
    PNView::setFrame(avatarView_, QRectF(kDiscoverIconX, (height - kDiscoverIconSide) / 2, kDiscoverIconSide, kDiscoverIconSide));

    // Of the three texts of Discover_VC::mapAttentionText() only the uploading one passes. The
    // entry is recognised by its title, so an application stored under another title gets no mark.
    if (model.titleName == kMapAttentionTitle && model.describe != kMapAttentionWelcome &&
        !model.describe.contains(QStringLiteral("暂停"))) {
        QLabel* mark = PNIcon::imageViewWithCode(kDiscoverMarkGlyph, PNString::color(theme->pn_common()), kDiscoverMarkSize);
        mark->setParent(container_);
        mark->adjustSize();
        PNView::setTag(mark, kUploadMarkTag);
        PNView::setFrame(mark, QRectF(screenW - 30 - mark->width(), (height - mark->height()) / 2, mark->width(), mark->height()));
        mark->show();
    }
    // Children added while the cell is on screen stay hidden until shown explicitly.
    for (QWidget* w : container_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->show();
}

// False before the first setModel(), when the container is still empty.
bool Discover_ViewCell::hasUploadMark() const { return PNView::viewWithTag(container_, kUploadMarkTag) != nullptr; }
