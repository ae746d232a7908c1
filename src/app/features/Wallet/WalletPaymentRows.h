#pragma once
// What the charge and transfer forms share: their rows (the wallet or person the money goes
// to, the amount with its "元") and the waiting view shown while a payment is under way, with a
// time-out of its own.
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

#include "uikit/SDProgressView.h"
#include "foundation/Dispatch.h"

class QLabel;
class QLineEdit;
class QWidget;
class UITableViewCellEx;

namespace WalletPaymentRows {

// A label of our own text, never read as markup, sized to it.
QLabel* plainLabel(const QString& text, double fontSize, QWidget* parent);
// The row naming where the money goes: the title on the left, the name in grey on the right
// (plain text: a name comes from outside). Not selectable.
UITableViewCellEx* targetRow(const QString& reuseId, const QString& title, const QString& name, double width,
                             double height);
// The amount row: the title on the left, "元" on the right and the field, made a child of the
// row, right-aligned and frameless before it in the colour given (its width 70% of the row's).
UITableViewCellEx* amountRow(const QString& reuseId, const QString& title, QLineEdit* field, const QString& colorHex,
                             double width, double height);
// Places a frameless, right-aligned field of that text colour in a row.
void placeField(QLineEdit* field, QWidget* row, double x, double width, double height, const QString& colorHex);

}  // namespace WalletPaymentRows

// The window-wide waiting view of a payment: one at a time; a new text replaces the shown one's;
// each view leaves after its own time-out unless hidden before, and an earlier time-out never
// removes a later view.
class WalletWaitingView {
public:
    explicit WalletWaitingView(qint64 timeoutMs) : timeoutMs_(timeoutMs) {}
    ~WalletWaitingView();
    WalletWaitingView(const WalletWaitingView&) = delete;
    WalletWaitingView& operator=(const WalletWaitingView&) = delete;

    void show(const QString& text);
    void hide();
    SDProgressView* view() const { return view_; }

private:
    qint64 timeoutMs_;
    QPointer<SDProgressView> view_;
    platform::TimerPtr timeout_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
