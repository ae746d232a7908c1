/*
 * Builds the hour panel and turns its buttons into results for the callback. The constructor
 * places the two wheels first, because the words are measured from their edges, then adds one of
 * two button sets. The panel is the data source of both wheels and tells them apart by pointer in
 * didSelectRow, where moving one wheel may push the other. Every button ends in close, which runs
 * the callback and then removes the parent widget.
 */
#include "uikit/PNTimeSelector.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QLabel>

#include <mutex>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/PNFont.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"
#include "ui/Images.h"

namespace {

const QColor kLineGrey = QColor::fromRgbF(0.839f, 0.839f, 0.839f);
// Space between a word and its wheel, and between the notice and the dividers beside it.
constexpr double kWordGap = 4;
// The notice starts at this font size and shrinks pixel by pixel, at most down to
// kNoticeMinPixels.
constexpr int kNoticePixels = 15;
constexpr int kNoticeMinPixels = 11;

QLabel* centredLabel(const QString& text, QWidget* parent, const QSizeF& size) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setSize(l, size);
    return l;
}

// The rectangle only carries the size; the position comes from setCenter.
void lineAt(QWidget* parent, const QSizeF& size, const QPointF& centre) {
    QWidget* line = PNView::attachLine(parent, QRectF(QPointF(), size), kLineGrey);
    PNView::setCenter(line, centre);
}

// Our own cancel and confirm pictures, unless the resources hold files of these names.
void registerButtonImages() {
    static std::once_flag once;
    // Runs once per process, however many panels are built.
    std::call_once(once, [] {
        const struct {
            const char* name;
            char32_t glyph;
            QColor color;
        } images[] = {{"mapAttentionTimerCancel.png", 0xF00D, QColor(150, 150, 150)},
                      {"mapAttentionTimerCancelLight.png", 0xF00D, QColor(200, 200, 200)},
                      {"mapAttentionTimerSure.png", 0xF00C, QColor(66, 166, 26)},
                      {"mapAttentionTimerSureLight.png", 0xF00C, QColor(140, 210, 110)}};
        for (const auto& i : images) {
            const QString name = QString::fromLatin1(i.name);
            if (!platform::Images::named(name).isNull()) continue;
            const char32_t glyph = i.glyph;
            const QColor color = i.color;
            // Glyph and colour are captured by value, because the drawing function may outlive the
            // local array.
            platform::Images::registerDrawn(name, [glyph, color](qreal) {
                return platform::Images::glyph(glyph, color, 20);
            });
        }
    });
}

}  // namespace

// The hours are used directly as row numbers, 0 to 23, so hour 8 is row 8.
PNTimeSelector::PNTimeSelector(const QRectF& frame, int fromHour, int toHour, bool isOtherStyle,
                               QWidget* parent)
    : QWidget(parent) {
    PNView::setFrame(this, frame);
    const double w = frame.width(), h = frame.height();
    container_ = new QWidget(this);
    PNView::setFrame(container_, QRectF(0, 5, w, h));
    auto wheel = [this](int hour, double cx, double cy) {
        auto* pv = new platform::PickerView(container_);
        PNView::setSize(pv, QSizeF(55, 60));
        PNView::setCenter(pv, QPointF(cx, cy));
        // The rows come from the data source, so it is set and loaded before a row is selected.
        pv->setDataSource(this);
        pv->reloadAllComponents();
        pv->selectRow(hour, 0, false);
        return pv;
    };
    // For a panel of 300 by 200 the wheels are centred at x 90 and 210, y 70 within the container.
    // Being 55 wide, the first reaches from 62.5 to 117.5.
    from_ = wheel(fromHour, w / 2 - 60, 0.35 * h);
    to_ = wheel(toHour, w / 2 + 60, 0.35 * h);
    // "从 [from] 时 到 [to] 时": each word set beside its wheel, so that the words line up
    // with the wheels whatever the font.
    const double mid = 0.35 * h;
    // The edge is a side of a wheel in container coordinates. For a left edge at 62.5 the word is
    // anchored 4 before it, at 58.5; for a right edge at 117.5 it is anchored at 121.5.
    const auto word = [this, mid](const QString& text, double edge, bool leftOfEdge) {
        QLabel* l = PNLabel::label1LineWithText(text, PNFont::font().pn_middle());
        l->setParent(container_);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (leftOfEdge) PNView::setPosition_1_m(l, QPointF(edge - kWordGap, mid));
        else PNView::setPosition_0_m(l, QPointF(edge + kWordGap, mid));
        words_ << l;
    };
    word(QStringLiteral("从"), PNView::leftSide(from_), true);
    word(QStringLiteral("时"), PNView::rightSide(from_), false);
    word(QStringLiteral("到"), PNView::leftSide(to_), true);
    word(QStringLiteral("时"), PNView::rightSide(to_), false);
    if (isOtherStyle) buildOtherButtons(w, h);
    else buildButtons(w, h);
    // A plain child widget lets its parent show through, so Qt is told to fill it with the
    // palette's Window colour, set to white below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// Bottom strip with cancel at the left, confirm at the right and the notice between them. This
// style has no clear button, so clearButton() stays null.
void PNTimeSelector::buildButtons(double w, double h) {
    // Must come before the lookups by name below, which rely on the pictures being registered.
    registerButtonImages();
    cancel_ = new platform::Button(this);
    PNView::setFrame(cancel_, QRectF(0, h - 28, 35, 28));
    cancel_->setImage(platform::Images::named(QStringLiteral("mapAttentionTimerCancel.png")));
    cancel_->setImage(platform::Images::named(QStringLiteral("mapAttentionTimerCancelLight.png")),
                      platform::ControlStateFlag::Highlighted);
    cancel_->onTouchUpInside([this] { clickCancel(); });
    sure_ = new platform::Button(this);
    PNView::setFrame(sure_, QRectF(w - 35, h - 28, 35, 28));
    sure_->setImage(platform::Images::named(QStringLiteral("mapAttentionTimerSure.png")));
    sure_->setImage(platform::Images::named(QStringLiteral("mapAttentionTimerSureLight.png")),
                    platform::ControlStateFlag::Highlighted);
    sure_->onTouchUpInside([this] { clickSure(); });
    lineAt(this, QSizeF(w + 12, 0.5), QPointF(w / 2, h - 35));
    lineAt(this, QSizeF(0.5, 40), QPointF(50, h - 12));
    lineAt(this, QSizeF(0.5, 40), QPointF(w - 50, h - 12));
    // The notice stands between the two dividers and under the line; a narrow panel gets a
    // smaller font rather than a divider through the text.
    const QRectF between(50 + kWordGap, h - 35, std::max(0.0, w - 100 - 2 * kWordGap), 35);
    notice_ = centredLabel(QStringLiteral("请选择关注的时间段"), this, between.size());
    QFont font = notice_->font();
    font.setPixelSize(kNoticePixels);
    // Captures the font by reference, so each call measures the size the loop has just set. The
    // loop stops at the first size that fits or at the minimum, and the last check then decides on
    // word wrap.
    const auto fits = [&font, &between, this] {
        return QFontMetricsF(font).horizontalAdvance(notice_->text()) <= between.width();
    };
    while (font.pixelSize() > kNoticeMinPixels && !fits()) font.setPixelSize(font.pixelSize() - 1);
    notice_->setFont(font);
    notice_->setWordWrap(!fits());  // two lines in the strip rather than a cut text
    PNView::setFrame(notice_, between);
}

// Puts the notice at the top and two text buttons at the bottom. There is no cancel button here,
// so cancelButton() stays null.
void PNTimeSelector::buildOtherButtons(double w, double h) {
    notice_ = centredLabel(QStringLiteral("请选择时间段"), this, QSizeF(250, 50));
    notice_->setFont(PNFont::font().pn_middle());
    PNView::setCenter(notice_, QPointF(w / 2, 20));
    // Makes room for the notice; the words are children of the container and move down with the
    // wheels.
    PNView::setPositiony(container_, 30);
    // Each button is half the panel wide and they meet at w / 2. The grey value fills all three
    // channels of the pressed title colour, so 83 gives rgb(83, 83, 83).
    auto textButton = [this, w, h](const QString& title, double grey, bool left) {
        auto* b = new platform::Button(this);
        PNView::setSize(b, QSizeF(w / 2, 55));
        if (left) PNView::setPosition_1_m(b, QPointF(w / 2, h - 20));
        else PNView::setPosition_0_m(b, QPointF(w / 2, h - 20));
        b->setTitle(title);
        b->setTitleFont(PNFont::font().pn_middle());
        b->setTitleColor(QColor(66, 166, 26));
        b->setTitleColor(QColor(int(grey), int(grey), int(grey)), platform::ControlStateFlag::Highlighted);
        return b;
    };
    sure_ = textButton(QStringLiteral("确定"), 83, true);
    sure_->onTouchUpInside([this] { clickSure(); });
    clear_ = textButton(QStringLiteral("清空"), 53, false);
    clear_->onTouchUpInside([this] { clickClear(); });
    lineAt(this, QSizeF(w, 0.5), QPointF(w / 2, h - 40));
    lineAt(this, QSizeF(0.5, 40), QPointF(w / 2, h - 20));
    setStyleSheet(QStringLiteral("PNTimeSelector { border: 1px solid rgb(214,214,214); border-radius: 6px; }"));
}

// The wheel just turned wins and the other follows. With 9 to 17, turning from to 20 moves to up
// to 20; turning to down to 5 instead moves from to 5.
void PNTimeSelector::didSelectRow(platform::PickerView* pv, int row, int) {
    // The from hour never passes the to hour; equal hours are allowed.
    if (pv == from_ && to_->selectedRow(0) < row) to_->selectRow(row, 0, true);
    else if (pv == to_ && from_->selectedRow(0) > row) from_->selectRow(row, 0, true);
}

// The parent is fetched first and guarded, because the callback may delete it and this panel with
// it; after the callback only the local pointer is used. Without a parent only the callback runs.
void PNTimeSelector::close(const QVariant& result) {
    // The owner's layer goes away after the callback has run.
    QPointer<QWidget> layer = parentWidget();
    if (callback_) callback_(result);
    if (layer) {
        layer->hide();
        // Deferred, because this runs inside the click handler of a button that lives within the
        // layer.
        layer->deleteLater();
    }
}

void PNTimeSelector::clickSure() {
    close(QVariantMap{{QStringLiteral("from"), from_->selectedRow(0)},
                      {QStringLiteral("to"), to_->selectedRow(0)},
                      {QStringLiteral("type"), QStringLiteral("sure")}});
}

// The wheels are not read. Only the type tells this result from a confirmed 0 to 0.
void PNTimeSelector::clickClear() {
    close(QVariantMap{{QStringLiteral("from"), 0}, {QStringLiteral("to"), 0},
                      {QStringLiteral("type"), QStringLiteral("clear")}});
}

// The callback still runs on cancel and can recognise it by isValid() being false.
void PNTimeSelector::clickCancel() { close(QVariant()); }
