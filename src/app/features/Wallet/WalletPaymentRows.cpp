#include "WalletPaymentRows.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Window.h"

namespace WalletPaymentRows {

QLabel* plainLabel(const QString& text, double fontSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(fontSize);
    label->setFont(f);
    label->setText(text);
    label->adjustSize();
    return label;
}

UITableViewCellEx* targetRow(const QString& reuseId, const QString& title, const QString& name, double width,
                             double height) {
    auto* row = new UITableViewCellEx(platform::TableViewCell::Style::Value1, reuseId);
    row->resize(int(width), int(height));
    row->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    row->textLabel()->setText(title);
    row->detailTextLabel()->setTextFormat(Qt::PlainText);
    row->detailTextLabel()->setText(name);
    row->detailTextLabel()->setStyleSheet(
        QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_text_gray1()).name()));
    return row;
}

void placeField(QLineEdit* field, QWidget* row, double x, double width, double height, const QString& colorHex) {
    field->setParent(row);
    field->setGeometry(int(x), 0, int(width), int(height));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNString::color(colorHex).name()));
}

UITableViewCellEx* amountRow(const QString& reuseId, const QString& title, QLineEdit* field, const QString& colorHex,
                             double width, double height) {
    auto* row = new UITableViewCellEx(platform::TableViewCell::Style::Default, reuseId);
    row->resize(int(width), int(height));
    row->textLabel()->setText(title);
    auto* yuan = plainLabel(QStringLiteral("元"), 17, row);
    yuan->move(int(width - 15 - yuan->width()), int((height - yuan->height()) / 2));
    const double fieldWidth = width * 0.7;
    placeField(field, row, yuan->x() - 3 - fieldWidth, fieldWidth, height, colorHex);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return row;
}

}  // namespace WalletPaymentRows

WalletWaitingView::~WalletWaitingView() {
    *alive_ = false;
    if (timeout_) timeout_->invalidate();
    if (view_) view_->removeFromSuperview();
}

void WalletWaitingView::show(const QString& text) {
    if (view_) {
        view_->textLabel()->setText(text);
        return;
    }
    view_ = new SDProgressView(QRectF(platform::ScreenMetrics::applicationFrame()), text);
    if (platform::Window* window = platform::Window::mainWindow()) window->addOverlay(view_);
    view_->show();
    if (timeout_) timeout_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    timeout_ = platform::runOnMainAfter(timeoutMs_, [this, alive] {
        if (alive.lock()) hide();
    });
}

void WalletWaitingView::hide() {
    if (timeout_) timeout_->invalidate();
    timeout_.reset();
    if (view_) view_->removeFromSuperview();
    view_ = nullptr;
}
