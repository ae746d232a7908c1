/*
 * Lets the user mark quns from a list and hands the result to chosenAction. The tempSelected flag
 * on each shared CD_Qun is the only record of a choice: viewDidLoad sets it from the presets,
 * didSelectRow changes it, cells draw it and chooseQids reads it back. The opener must therefore
 * fill the presets, filterQids and mutiChoose before the view loads, since later changes to the
 * presets or the filter are not applied to the list.
 */
#include "QunChoose_VC.h"

#include <QtCore/QPointer>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "uikit/AlertView_Alert.h"
#include <QtWidgets/QLabel>

#include "uikit/PNAvatarView.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"

namespace {
const QString kChooseCellId = QStringLiteral("cell");
constexpr double kChooseMarkWidth = 50;
constexpr double kChooseMarkSize = 25;
}  // namespace

QunChoose_Cell::QunChoose_Cell(const QString& reuseIdentifier, QWidget* parent)
    : ContactCell_User(Style::Default, reuseIdentifier, parent) {
    if (avatarView()) avatarView()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto* mark = new platform::Button;
    mark->setFixedSize(int(kChooseMarkWidth), int(kRowHeight));
    // The mark only shows state. With mouse events passing through it, a tap there counts as a tap
    // on the row.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setRightView(mark);
    setFixedHeight(int(kRowHeight));
    // No qun is attached yet, so this draws the empty mark without touching a record.
    setChosen(false);
}

void QunChoose_Cell::setChosen(bool chosen) {
    chosen_ = chosen;
    const auto theme = PNColor::c();
    const QColor color = PNString::color(chosen ? theme->pn_common() : theme->pn_btngray_n());
    if (auto* mark = qobject_cast<platform::Button*>(rightView())) {
        mark->setImage(QPixmap::fromImage(
            PNIcon::imageWithCode(chosen ? kChosenGlyph : kNotChosenGlyph, color, kChooseMarkSize)));
        mark->setObjectName(chosen ? QStringLiteral("chosen") : QStringLiteral("notChosen"));
    }
    // The flag is written through to the record, so setting a cell's mark changes what chooseQids
    // answers.
    if (qun_) qun_->setTempSelected(chosen);
}

void QunChoose_Cell::setQun(const std::shared_ptr<CD_Qun>& qun) {
    // The new qun must be in place before setChosen below, which writes to qun_; otherwise a
    // reused cell would put this qun's mark on the one it showed before.
    qun_ = qun;
    if (!qun) return;
    if (auto* avatar = avatarView()) {
        // The local picture is set first and is replaced when the qun also has an avatar path of
        // its own.
        avatar->setAvatarPath(qun->avatar_local_url());
        if (!qun->avatar().isEmpty()) avatar->setAvatarPath(qun->avatar());
    }
    nameLbl()->setText(qun->qun_name());
    setChosen(qun->tempSelected());
}

QunChoose_VC::QunChoose_VC(QObject* parent) : BaseTable_ViewController(platform::TableView::Style::Grouped, parent) {}

void QunChoose_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    attachRightDoneButtonWithTarget(platform::guard(this, [this] {
        _handleRightDone();
    }));
    quns_ = CD_QunManager::getAllQuns();
    // An empty preset list gives an empty string here, which the test below refuses to match. With
    // presets "7" and "9" and a single choice, only "7" is marked.
    const QString first = presetQids_.value(0);
    for (const auto& qun : quns_) {
        // Both outcomes are written, so a mark left on the record by an earlier opening is
        // cleared.
        qun->setTempSelected(mutiChoose ? presetQids_.contains(qun->qid()) : (!first.isEmpty() && qun->qid() == first));
    }
    // A left-out qun is never listed, and so never chosen.
    for (const QString& qid : filterQids) {
        for (qsizetype i = 0; i < quns_.size(); ++i) {
            if (quns_[i]->qid() == qid) {
                quns_[i]->setTempSelected(false);
                quns_.removeAt(i);
                // Leaving the inner loop at once matters, as removeAt has shifted the later
                // indexes. One entry is removed for each filtered id.
                break;
            }
        }
    }
    reloadData();
}

QStringList QunChoose_VC::chooseQids() const {
    QStringList out;
    for (const auto& qun : quns_) {
        if (qun->tempSelected()) out << qun->qid();
    }
    return out;
}

int QunChoose_VC::numberOfRows(platform::TableView*, int) { return int(quns_.size()); }

qreal QunChoose_VC::heightForRow(platform::TableView*, const platform::IndexPath&) { return QunChoose_Cell::kRowHeight; }

platform::TableViewCell* QunChoose_VC::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<QunChoose_Cell*>(tv->dequeueReusableCell(kChooseCellId));
    if (!cell) cell = new QunChoose_Cell(kChooseCellId);
    cell->setQun(quns_.value(ip.row));
    return cell;
}

void QunChoose_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    const auto tapped = quns_.value(ip.row);
    if (!tapped) return;
    if (mutiChoose) {
        tapped->setTempSelected(!tapped->tempSelected());
    } else {
        // Clearing all marks first keeps a single choice single; tapping the marked row again
        // leaves it marked.
        for (const auto& qun : quns_) qun->setTempSelected(false);
        tapped->setTempSelected(true);
    }
    reloadData();
}

void QunChoose_VC::_handleRightDone() {
    if (chooseQids().isEmpty()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kNothingChosenText);
        return;
    }
    // The opener reads chooseQids from the passed controller. The screen does not close itself
    // here.
    if (chosenAction) chosenAction(this);
}
