#include "uikit/AlertView_Choose.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Alive.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNObjectExtension.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNViewExtensions.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"
#include "ui/TableViewCell.h"

namespace {

constexpr double kTitleFontSize = 18;
constexpr double kDescribeFontSize = 16;
constexpr double kTitleIconSize = 25;
constexpr double kUnreadDotSide = 8;
constexpr double kUnreadGap = 2;

std::function<QWidget*(const QVariant&)>& unreadMaker() {
    static std::function<QWidget*(const QVariant&)> maker;
    return maker;
}

class RedDot : public QWidget {
public:
    RedDot() { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(QRectF(rect()));
    }
};

QColor theme(const QString& hex) { return PNString::color(hex); }

}  // namespace

AlertView_Choose::AlertView_Choose(const QString& title, const QStringList& items, QWidget* parent)
    : AlertView_Base(parent) {
    build(title, QString(), 0, items);
}

AlertView_Choose::AlertView_Choose(const QString& title, const QString& describe, const QStringList& items,
                                   QWidget* parent)
    : AlertView_Base(parent) {
    build(title, describe, 0, items);
}

AlertView_Choose::AlertView_Choose(const QString& title, int titleIconType, const QStringList& items,
                                   QWidget* parent)
    : AlertView_Base(parent) {
    build(title, QString(), titleIconType, items);
}

AlertView_Choose* AlertView_Choose::alertWithTitle(const QString& title, const QStringList& items) {
    auto* a = new AlertView_Choose(title, items);
    a->show();
    return a;
}

AlertView_Choose* AlertView_Choose::alertWithTitle(const QString& title, const QString& describe,
                                                   const QStringList& items) {
    auto* a = new AlertView_Choose(title, describe, items);
    a->show();
    return a;
}

AlertView_Choose* AlertView_Choose::alertWithTitleIconType(const QString& title, int titleIconType,
                                                           const QStringList& items) {
    auto* a = new AlertView_Choose(title, titleIconType, items);
    a->show();
    return a;
}

AlertView_Choose* AlertView_Choose::alertWithTitle(const QString& title, const AlertActions& items,
                                                   const QObject* owner) {
    auto* a = new AlertView_Choose(title, alertActionTexts(items));
    a->setActions(items, owner);
    a->show();
    return a;
}

AlertView_Choose* AlertView_Choose::alertWithTitle(const QString& title, const QString& describe,
                                                   const AlertActions& items,
                                                   const QObject* owner) {
    auto* a = new AlertView_Choose(title, describe, alertActionTexts(items));
    a->setActions(items, owner);
    a->show();
    return a;
}

AlertView_Choose* AlertView_Choose::alertWithTitleIconType(const QString& title, int titleIconType,
                                                           const AlertActions& items,
                                                           const QObject* owner) {
    auto* a = new AlertView_Choose(title, titleIconType, alertActionTexts(items));
    a->setActions(items, owner);
    a->show();
    return a;
}

void AlertView_Choose::setTitleIconHandler(std::function<void()> handler, const QObject* owner) {
    titleIconHandler_ = alertHandlerFor(owner, std::move(handler));
}

void AlertView_Choose::build(const QString& title, const QString& describe, int titleIconType,
                             const QStringList& items) {
    setTopLevel(true);
    title_ = title;
    describe_ = describe;
    const auto colors = PNColor::c();
    const QSizeF size = itemSize();

    if (!title.isNull()) {
        auto* bar = new QWidget;
        QFont f;
        f.setPointSizeF(kTitleFontSize);
        f.setBold(true);
        QLabel* label = makeTitleLabel(title, f);
        if (titleIconType == kTitleIconTypeCall) {
            // The text keeps clear of the icon button on the right (and as far from the left to
            // stay centred); the bar grows by what the narrower text needs more.
            const int before = label->heightForWidth(label->width());
            label->setContentsMargins(int(size.height()), 0, int(size.height()), 0);
            PNView::setHeight(label, PNView::height(label) + std::max(0, label->heightForWidth(label->width()) - before));
        }
        PNView::setFrame(bar, QRectF(0, 0, size.width(), PNView::height(label)));
        label->setParent(bar);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::Window, theme(colors->pn_common()));
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        if (titleIconType == kTitleIconTypeCall) {
            titleIcon_ = new platform::Button(platform::Button::Type::Custom, bar);
            PNView::setFrame(titleIcon_, QRectF(0, 0, size.height(), size.height()));
            PNView::setPosition_1_m(titleIcon_, QPointF(PNView::rightSide(label), PNView::heightHalf(label)));
            titleIcon_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
                PNIconCodes::E817, colors->pn_navbar_icon_n(), kTitleIconSize)));
            titleIcon_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
                                     PNIconCodes::E817, colors->pn_navbar_icon_p(), kTitleIconSize)),
                                 platform::ControlStateFlag::Highlighted);
            PNButton::setBackgroundColorActive(titleIcon_, QColor::fromRgbF(0, 0, 0, 0.06));
            titleIcon_->onTouchUpInside([this] { onTitleIcon(); });
        }
        addItemView(bar);
    }

    if (!describe.isNull()) {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        QFont f;
        f.setPointSizeF(kDescribeFontSize);
        label->setFont(f);
        label->setText(describe);
        double h = PNString::heightWithFont(describe, f, size.width() - 20);
        h += title.isNull() ? 35 : 20;
        auto* holder = new QWidget;
        PNView::setFrame(holder, QRectF(0, 0, size.width(), h));
        label->setParent(holder);
        PNView::setFrame(label, QRectF(10, 0, size.width() - 20, h));
        PNView::attachTableViewLine(holder, QPointF(0, h), size.width(), theme(colors->pn_cell_line()));
        addItemView(holder);
    }

    if (items.size() <= kMaxStackedItems) {
        for (int i = 0; i < items.size(); ++i) addItemView(makeItemButton(items[i], i));
    } else {
        tableItems_ = items;
        tableView_ = new platform::TableView(platform::TableView::Style::Plain);
        PNView::setFrame(tableView_, QRectF(0, 0, size.width(), kMaxStackedItems * size.height()));
        tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        tableView_->reloadData();
        addItemView(tableView_);
    }
}

platform::Button* AlertView_Choose::makeItemButton(const QString& item, int index) {
    const auto colors = PNColor::c();
    auto* b = new platform::Button(platform::Button::Type::Custom);
    PNView::setFrame(b, QRectF(QPointF(0, 0), itemSize()));
    b->setTitle(item);
    b->setTitle(item, platform::ControlStateFlag::Highlighted);
    b->setTitleColor(Qt::black);
    b->setTitleColor(theme(colors->pn_btngray_n()), platform::ControlStateFlag::Highlighted);
    PNButton::setBackgroundColorActive(b, theme(colors->pn_cell_bg_p()));
    PNView::attachTableViewLine(b, QPointF(0, PNView::height(b)), PNView::width(b));
    PNObject::setUserObj(b, index);
    b->onTouchUpInside([this, b] { onItem(b); });
    return b;
}

void AlertView_Choose::onItem(platform::Button* button) {
    const QString title = button->title(platform::ControlStateFlag::Normal);
    const platform::Alive alive(this);
    if (delegate()) delegate()->alertView(this, title);
    if (!alive) return;
    selectedIdx_ = PNObject::userObj(button).toInt();
    executeCallBackWithValue(title);
    if (alive) executeAutoHide();
}

void AlertView_Choose::onTitleIcon() {
    if (isHiding()) return;
    const platform::Alive alive(this);
    if (delegate()) delegate()->alertView(this, kEventNameTitleIcon);
    if (!alive) return;
    executeCallBackWithValue(kEventNameTitleIcon);
    if (!alive) return;
    if (titleIconHandler_) {
        // A copy: the handler may release the alert.
        const std::function<void()> handler = titleIconHandler_;
        handler();
        if (!alive) return;
    }
    executeAutoHide();
}

QList<platform::Button*> AlertView_Choose::stackedButtons() const {
    QList<platform::Button*> out;
    for (QWidget* v : itemViews())
        if (auto* b = qobject_cast<platform::Button*>(v)) out << b;
    return out;
}

platform::Button* AlertView_Choose::itemButtonWithItem(const QString& item) const {
    for (auto* b : stackedButtons())
        if (b->title(platform::ControlStateFlag::Normal) == item) return b;
    return nullptr;
}

void AlertView_Choose::setItemTextColorWithNormColor(const QColor& norm, const QColor& active) {
    for (auto* b : stackedButtons()) {
        if (norm.isValid()) b->setTitleColor(norm);
        if (active.isValid()) b->setTitleColor(active, platform::ControlStateFlag::Highlighted);
    }
}

void AlertView_Choose::setItemTextColorWithItem(const QString& item, const QColor& norm, const QColor& active) {
    for (auto* b : stackedButtons()) {
        if (b->title(platform::ControlStateFlag::Normal) != item) continue;
        if (norm.isValid()) b->setTitleColor(norm);
        if (active.isValid()) b->setTitleColor(active, platform::ControlStateFlag::Highlighted);
    }
}

void AlertView_Choose::attachUnreadWithItem(const QString& item, const QVariant& unreadObj) {
    platform::Button* b = itemButtonWithItem(item);
    if (!b) return;
    QWidget* dot = unreadMaker() ? unreadMaker()(unreadObj) : nullptr;
    if (!dot) {
        dot = new RedDot;
        PNView::setFrame(dot, QRectF(0, 0, kUnreadDotSide, kUnreadDotSide));
    }
    dot->setParent(b);
    const double textWidth = PNString::sizeNormalWithFont(item, b->titleFont()).width();
    PNView::setPosition_0_m(dot, QPointF(textWidth / 2 + PNView::width(b) / 2 + kUnreadGap, PNView::heightHalf(b)));
    dot->show();
}

void AlertView_Choose::setUnreadViewMaker(std::function<QWidget*(const QVariant&)> maker) {
    unreadMaker() = std::move(maker);
}

int AlertView_Choose::numberOfRows(platform::TableView*, int) { return int(tableItems_.size()); }

platform::TableViewCell* AlertView_Choose::cellForRow(platform::TableView*, const platform::IndexPath& ip) {
    // A fresh cell per row (no reuse identifier): each holds its own item button.
    auto* cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QString());
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    platform::Button* b = makeItemButton(tableItems_.value(ip.row), ip.row);
    b->setParent(cell->contentView());
    b->show();
    return cell;
}

qreal AlertView_Choose::heightForRow(platform::TableView*, const platform::IndexPath&) { return itemSize().height(); }
