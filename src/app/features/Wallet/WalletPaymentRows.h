#pragma once
// What the charge and transfer forms share: their rows (the wallet or person the money goes
// to, the amount with its "元") and the waiting view shown while a payment is under way, with a
// time-out of its own.
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

#include "uikit/SDProgressView.h"
#include "uikit/UIStaticTableView.h"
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
// The empty strip above the rows, 10 points high.
QWidget* topSpacer(double width);
// A row's tap that puts the focus in its field (nothing once the field is gone).
StaticCellOBJ::Callback focusOnTap(QLineEdit* field);

// The amount fields' rule, as both forms hold it. Whether the text is made only of digits and
// points.
bool isAmountText(const QString& text);
// Whether the text keeps within an amount's size: at most two decimals after the first point
// and no longer than the amount's bound.
bool amountFits(const QString& text);
// The field after an edit: "." gets a leading "0", one leading zero before a digit goes.
QString amountAfterEdit(const QString& text);
// Rewrites the field's text by amountAfterEdit; true when it did (its change comes again).
bool rewriteAmount(QLineEdit* field);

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
    // Runs when a view leaves by its time-out (not when hidden before).
    void setTimedOut(std::function<void()> timedOut) { timedOut_ = std::move(timedOut); }

private:
    qint64 timeoutMs_;
    QPointer<SDProgressView> view_;
    platform::TimerPtr timeout_;
    std::function<void()> timedOut_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
