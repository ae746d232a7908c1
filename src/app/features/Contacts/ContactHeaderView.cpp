/*
 * Builds the clickable bar above a section of people and keeps its parts fitted to each other. The
 * name, count and icon setters only store their value until ensureBuilt has made the widgets,
 * which then take up what was stored. Layout runs from right to left: the count and chat button
 * give the right area its width, that frame change sizes the left area, and the left area's change
 * refits the name and its icons. People are read through users(), which first runs a waiting
 * loader and then a waiting sort, so a plain read can do real work.
 */
#include "ContactHeaderView.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "Logic/UserHelper.h"
#include "stores/CD_User_Protocol.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/Window.h"

namespace {

const QString kHeaderArrowColor = QStringLiteral("#a9a9a9");
constexpr double kHeaderArrowLeft = 5;
constexpr double kHeaderContentGap = 5;

QPixmap headerArrowImage(bool opened) {
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        opened ? ContactHeaderView::kOpenedGlyph : ContactHeaderView::kClosedGlyph, kHeaderArrowColor,
        ContactHeaderView::kArrowSize));
}

QWidget* headerLineView(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    return line;
}

// One line of plain text, cut back to the width.
void headerFitOneLine(QLabel* label, const QString& text, double maxWidth) {
    const QFontMetricsF metrics(label->font());
    const QString shown =
        maxWidth > 0 ? metrics.elidedText(text, Qt::ElideRight, maxWidth) : text;
    label->setText(shown);
    label->setToolTip(text);
    // With no room left (maxWidth zero or less) the text is not elided, but the width is held at
    // 0, so nothing shows. Otherwise the label is one unit wider than its text, up to the limit:
    // text 60 wide with 100 available gives 61.
    PNView::setSize(label, QSizeF(std::min(metrics.horizontalAdvance(shown) + 1, std::max(0.0, maxWidth)),
                                  metrics.height()));
}

}  // namespace

// --- ContactHViewContent ---

void ContactHViewContent::setFrame(const QRectF& frame) {
    PNView::setFrame(this, frame);
    // Called even when the frame is the same as before; the handlers compare it with the last one
    // themselves. They move the view with PNView::setFrame and not with this method, which would
    // call them again without end.
    if (frameChanged) frameChanged(this);
}

// --- ContactHeaderView ---

ContactHeaderView::ContactHeaderView(const QSizeF& size, QWidget* parent) : QWidget(parent), size_(size) {
    PNView::setFrame(this, QRectF(QPointF(0, 0), size));
}

void ContactHeaderView::setVisible(bool visible) {
    if (visible) ensureBuilt();
    QWidget::setVisible(visible);
}

void ContactHeaderView::ensureBuilt() {
    if (built_) return;
    // Set before any widget is made, because rightView() and leftView() below call ensureBuilt()
    // again and would otherwise recurse.
    built_ = true;
    const QSizeF size = size_;
    setAttribute(Qt::WA_StyledBackground, true);
    // The type selector also matches subclasses of the header but keeps the colour off its child
    // labels and views.
    setStyleSheet(QStringLiteral("ContactHeaderView { background-color: %1; }")
                      .arg(PNString::color(PNColor::c()->pn_tongxunlu_header_bg()).name()));
    arrowView_ = new QLabel(this);
    arrowView_->setPixmap(headerArrowImage(opened_));
    PNView::setSize(arrowView_, QSizeF(kArrowSize, kArrowSize));
    PNView::setPosition_0_m(arrowView_, QPointF(kHeaderArrowLeft, size.height() / 2));
    // The arrow has to be in place by now, since leftView() starts at its right side.
    rightView();
    leftView();
    auto* tap = new platform::TapGestureRecognizer(this, [this](platform::GestureRecognizer&) { _onHeaderTap(); });
    Q_UNUSED(tap);
    new platform::LongPressGestureRecognizer(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began) _onHeaderLongTouched();
    });
    QWidget* top = headerLineView(this);
    PNView::setFrame(top, QRectF(0, 0, size.width(), 0.5));
    bottomLine_ = headerLineView(this);
    PNView::setFrame(bottomLine_, QRectF(0, size.height() - 0.5, size.width(), 0.5));
    bottomLine_->hide();
    // opened_ is tested first, so for a closed header this line does not read the people and does
    // not start a loader.
    updateBottomLine(opened_ && !users().isEmpty());
    // Comes last because the kinds put their own widgets into the left and right views made above.
    buildContent();
}

void ContactHeaderView::sortIfPending() const {
    if (loadUsers_) {
        const auto load = std::move(loadUsers_);
        // Emptied before the call, so that a loader which itself reads users() gets the list as it
        // stands instead of starting a second load.
        loadUsers_ = nullptr;
        users_ = load();
    }
    if (!sortPending_) return;
    // Cleared before sorting for the same reason: a sortRows override may read users() without
    // coming back into the sort. A person added later stays at the end until itemsSort() is called
    // again.
    sortPending_ = false;
    sortRows(users_);
}

void ContactHeaderView::sortRows(Rows& rows) const { UserHelper::sortUsersWithUsers(rows, UserHelper::kSortAll); }

ContactHViewContent* ContactHeaderView::rightView() {
    ensureBuilt();
    if (rightView_) return rightView_;
    rightView_ = new ContactHViewContent(this);
    const double w = PNView::width(this), h = PNView::height(this);
    PNView::setFrame(rightView_, QRectF(w, 0, 0, h));
    rightView_->frameChanged = [this](ContactHViewContent* v) {
        QRectF f = PNView::frame(v);
        // The caller's size is kept but its position is not: the right edge is pinned to the
        // header's and the height is centred. In a header 360 wide, content 62 wide ends up at x
        // 298.
        f.moveRight(PNView::width(this));
        f.moveTop(PNView::height(this) / 2 - f.height() / 2);
        PNView::setFrame(v, f);
        // The left area is laid out again only when the pinned frame really differs from the last
        // one.
        if (f != rightFrame_) {
            rightFrame_ = f;
            onRightViewFrameChanged();
        }
    };
    return rightView_;
}

ContactHViewContent* ContactHeaderView::leftView() {
    ensureBuilt();
    if (leftView_) return leftView_;
    leftView_ = new ContactHViewContent(this);
    const double left = PNView::rightSide(arrowView_) + kHeaderContentGap;
    PNView::setFrame(leftView_, QRectF(left, 0, PNView::width(this), PNView::height(this)));
    leftView_->frameChanged = [this](ContactHViewContent* v) {
        QRectF f = PNView::frame(v);
        f.moveLeft(PNView::rightSide(arrowView_) + kHeaderContentGap);
        f.moveTop(PNView::height(this) / 2 - f.height() / 2);
        PNView::setFrame(v, f);
        if (f != leftFrame_) {
            // Both callbacks run before leftFrame_ takes the new value, so they should only
            // arrange what is inside the left view; calling setFrame on the view from there would
            // lead straight back here.
            onLeftViewFrameChanged();
            if (leftFrameChanged) leftFrameChanged(v);
            leftFrame_ = f;
        }
    };
    return leftView_;
}

void ContactHeaderView::onRightViewFrameChanged() {
    const double arrowRight = PNView::rightSide(arrowView_);
    // Leaves one gap after the arrow and one before the right area. With the arrow ending at 17
    // and the right area starting at 298, the left area gets 298 - 17 - 10 = 271, from 22 to 293.
    const double width = PNView::leftSide(rightView_) - arrowRight - 2 * kHeaderContentGap;
    leftView()->setFrame(QRectF(arrowRight + kHeaderContentGap, 0, std::max(0.0, width), PNView::height(this)));
}

void ContactHeaderView::updateBottomLine(bool openingWithPeople) {
    if (!bottomLine_) return;
    // The line closes off the list, so it is drawn only under the last header and only while no
    // rows follow it.
    bottomLine_->setVisible(isLastHeaderView_ && !openingWithPeople);
}

void ContactHeaderView::setOpened(bool opened) {
    // Done before the early return, so that a repeated call still corrects the line after the
    // people have changed. Opening reads users() here even if the header has no widgets yet.
    updateBottomLine(opened && !users().isEmpty());
    if (opened == opened_) return;
    if (arrowView_) arrowView_->setPixmap(headerArrowImage(opened));
    opened_ = opened;
}

void ContactHeaderView::setIsLastHeaderView(bool last) {
    isLastHeaderView_ = last;
    updateBottomLine(opened_ && !users().isEmpty());
}

void ContactHeaderView::_onHeaderTap() {
    // The state changes first, so the delegate already sees the new opened(). Only a tap informs
    // the delegate; a direct call of setOpened() does not.
    setOpened(!opened_);
    if (!delegate_) return;
    if (opened_) {
        delegate_->contactHeaderViewOpened(this, section_);
    } else {
        delegate_->contactHeaderViewClosed(this, section_);
    }
}

void ContactHeaderView::_onHeaderLongTouched() {
    if (delegate_) delegate_->contactHeaderViewLongTouched(this, section_);
}

bool ContactHeaderView::event(QEvent* e) {
    // A right click is the desktop's long press.
    if (e->type() == QEvent::ContextMenu) {
        _onHeaderLongTouched();
        // An accepted context menu event is not passed on by Qt to the parent widget.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// --- ContactHView_Base ---

ContactHView_Base::ContactHView_Base(const QString& name, const QString& onlineCount,
                                     std::function<void()> chatAction, QWidget* parent)
    : ContactHeaderView(QSizeF(platform::ScreenMetrics::applicationFrame().width(), kHeaderHeight),
                        parent),
      name_(name),
      onlineCount_(onlineCount),
      chatAction_(std::move(chatAction)) {}

void ContactHView_Base::buildContent() {
    const auto theme = PNColor::c();
    iconsView_ = new QWidget(leftView());
    PNView::setSize(iconsView_, QSizeF(0, 0));
    nameLbl_ = new QLabel(leftView());
    // Names are shown literally; without this QLabel would treat text that looks like markup as
    // rich text.
    nameLbl_->setTextFormat(Qt::PlainText);
    nameLbl_->setFont(PNFont::font().pn_middle());
    nameLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(theme->pn_tongxunlu_header_text()).name()));
    countLbl_ = new QLabel(rightView());
    countLbl_->setTextFormat(Qt::PlainText);
    countLbl_->setFont(PNFont::font().pn_small());
    countLbl_->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(theme->pn_tongxunlu_header_count()).name()));
    // This takes the single leftFrameChanged slot: a handler set before the build is replaced, and
    // one set afterwards stops the name from being refitted.
    leftFrameChanged = [this](ContactHViewContent*) { layoutName(); };
    if (chatAction_) {
        chatBtn_ = new platform::Button(rightView());
        chatBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(kChatGlyph, theme->pn_common(), 20)));
        chatBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(kChatGlyph, theme->pn_iconbtn_p(), 20)),
                           platform::ControlStateFlag::Highlighted);
        PNView::setSize(chatBtn_, QSizeF(40, kHeaderHeight));
        chatBtn_->onTouchUpInside(chatAction_);
    }
    if (!iconImages_.isEmpty()) applyIconImages();
    // A count asked for before the build is worked out now and replaces the stored text. The chat
    // button must exist already, as the count's layout measures it.
    if (statusPending_) {
        applyUserStatus();
    } else {
        applyOnlineCount();
    }
    applyName();
}

void ContactHView_Base::layoutName() {
    // Icons have priority over the name: with 271 available and icons 34 wide, the name is cut to
    // 232 and the icons follow directly after it.
    const double room = PNView::width(leftView()) - PNView::width(iconsView_) - 5;
    headerFitOneLine(nameLbl_, name_, room);
    PNView::setPosition_0_m(nameLbl_, QPointF(0, PNView::height(leftView()) / 2));
    PNView::setPosition_0_1(iconsView_, QPointF(PNView::rightSide(nameLbl_) + 2, PNView::bottomSide(nameLbl_)));
}

void ContactHView_Base::setName(const QString& name) {
    name_ = name;
    if (isBuilt()) applyName();
}

void ContactHView_Base::applyName() { layoutName(); }

void ContactHView_Base::setOnlineCount(const QString& text) {
    onlineCount_ = text;
    // Text given explicitly wins over a count still waiting for the build, which would otherwise
    // overwrite it.
    statusPending_ = false;
    if (isBuilt()) applyOnlineCount();
}

void ContactHView_Base::applyOnlineCount() {
    headerFitOneLine(countLbl_, onlineCount_, PNView::width(this));
    const double h = PNView::height(this);
    PNView::setPosition_0_m(countLbl_, QPointF(0, h / 2));
    double width = PNView::rightSide(countLbl_) + 10;
    if (chatBtn_) {
        // The button's box overlaps the count's by 8. A count 30 wide puts the button at 22 and,
        // at 40 wide, makes the right area 62; without a button it would be 30 + 10 = 40.
        PNView::setPosition_0_m(chatBtn_, QPointF(PNView::rightSide(countLbl_) - 8, PNView::center(countLbl_).y()));
        width = PNView::rightSide(chatBtn_);
    }
    QRectF f = PNView::frame(rightView());
    f.setWidth(width);
    f.setHeight(h);
    // Has to go through the content's own setFrame, as that starts the chain that pins this area
    // and resizes the left one.
    rightView()->setFrame(f);
}

void ContactHView_Base::setIconImages(const QList<QImage>& images) {
    if (images.isEmpty() && iconImages_.isEmpty()) return;
    iconImages_ = images;
    if (isBuilt()) applyIconImages();
}

void ContactHView_Base::applyIconImages() {
    for (QObject* child : iconsView_->children()) delete child;
    PNView::setWidth(iconsView_, 0);
    double height = 0;
    // Heights are in logical units, so an image 32 pixels high with a ratio of 2 counts as 16. The
    // tallest sets the row, and all icons stand on its bottom edge.
    for (const QImage& image : iconImages_) height = std::max(height, image.height() / image.devicePixelRatio());
    PNView::setHeight(iconsView_, height);
    for (const QImage& image : iconImages_) {
        auto* view = new QLabel(iconsView_);
        const QPixmap pixmap = QPixmap::fromImage(image);
        view->setPixmap(pixmap);
        PNView::setSize(view, pixmap.deviceIndependentSize());
        PNView::setPosition_0_1(view, QPointF(PNView::width(iconsView_) + 1, PNView::height(iconsView_)));
        // A child added to a parent that is already visible stays hidden until it is shown.
        view->show();
        // The width grows with each icon and places the next: two icons 16 wide take 1 to 17 and
        // 18 to 34.
        PNView::setWidth(iconsView_, PNView::rightSide(view));
    }
    layoutName();
}

// The count needs every person's online flag: a header not yet made works it out when made.
void ContactHView_Base::updateUserStatus() {
    itemsSort();
    statusPending_ = true;
    // On a built header the count reads the people at once, so a waiting loader and the sort run
    // here.
    if (isBuilt()) applyUserStatus();
}

qsizetype ContactHView_Base::onlineUsers() const {
    qsizetype online = 0;
    for (const auto& row : users()) {
        // An empty row is not online but still counts in the total: ten rows, one of them empty
        // and three online, give "3/10".
        if (row && row->online()) ++online;
    }
    return online;
}

void ContactHView_Base::applyUserStatus() {
    onlineCount_ = QStringLiteral("%1/%2").arg(onlineUsers()).arg(users().size());
    statusPending_ = false;
    applyOnlineCount();
}

QWidget* contactTitleHeader(const QString& text) {
    const auto theme = PNColor::c();
    // Made without a parent, so the caller has to place it in one or delete it. The label keeps
    // its fixed 300 by 30 box, and longer text is cut off.
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_header_bg()).name()));
    auto* label = new QLabel(text, header);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_small());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(theme->pn_header_text()).name()));
    label->setGeometry(15, 0, 300, 30);
    return header;
}
