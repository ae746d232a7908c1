/*
 * Lists the editable parts of a published announcement and runs the flow its editors share. A
 * tapped row's title selects the editor in openEditor(), which gives it a copy of annModel and a
 * callback. The editor calls confirmAndModify(), which asks, sends one request and on success runs
 * that callback and then closes the editor. The callback reloads annModel from the store, so the
 * next editor opened starts from the stored state.
 */
#include "AnnmentEdit_VC.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>

#include "foundation/Guard.h"
#include "AnnmentEditAddNote_VC.h"
#include "AnnmentEditReVideo_VC.h"
#include "AnnmentEditText_VC.h"
#include "AnnmentEditTitle_VC.h"
#include "AnnmentEditVideo_VC.h"
#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITextViewEx.h"
#include "ui/Button.h"

namespace {

constexpr double kEditRowHeight = 56;

// A line break typed into an edit field closes the keyboard.
class EditFieldReturnFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key, so no break is inserted; other events pass through. Only
    // key presses are checked, so this filter does not stop line breaks in pasted text.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (auto* w = qobject_cast<QWidget*>(watched)) w->clearFocus();
        return true;
    }
};

}  // namespace

UITextViewEx* AnnmentEdit_VC::makeEditField(QWidget* parent, const QRectF& frame, const QString& text,
                                            const QString& placeholder) {
    auto* field = new UITextViewEx(parent);
    field->setAcceptRichText(false);
    field->setGeometry(frame.toRect());
    field->setStyleSheet(QStringLiteral("QTextEdit { border: 0.5px solid #bfbfbf; border-radius: 3px; "
                                        "background-color: rgb(252, 255, 253); color: %1; }")
                             .arg(PNColor::c()->pn_text_black()));
    field->setPlaceholderText(placeholder);
    field->setText(text);
    // The filter is a child of the field and is deleted with it.
    field->installEventFilter(new EditFieldReturnFilter(field));
    field->show();
    return field;
}

// Each title is also the key that openEditor() compares, so a row added here needs a branch there.
QStringList AnnmentEdit_VC::rowTitles(int kind) {
    if (kind == AnnouncementModel::kVideo) return {kEditTitle, kEditText, kEditVideo, kEditReplay, kEditNote};
    return {kEditTitle, kEditText, kEditNote};
}

AnnmentEdit_VC::AnnmentEdit_VC(QObject* parent) : BaseViewController(parent) {}

void AnnmentEdit_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNColor::c()->pn_page_dark_bg()));
    tableView_ = new UIDynamicTableView(viewFrame(), platform::TableView::Style::Grouped, view());
    tableView_->addHeaderViewWithSpace(10, Qt::transparent);
    // The kind must be known by now: rows are built once, and a later reload of annModel does not
    // rebuild them.
    for (const QString& title : rowTitles(annModel.type))
        tableView_->addCellWithModel(
            title,
            [](UIDynamicCellOBJ*, const QVariant& m) -> platform::TableViewCell* {
                return SNTableViewCell::newCellWithTitle(m.toString(), QString(), kEditRowHeight);
            },
            platform::guard(this, [this](UIDynamicCellOBJ* cell, platform::TableViewCell*) {
                openEditor(cell->model.toString());
            }));
    tableView_->reloadData();
    tableView_->show();
}

BaseViewController* AnnmentEdit_VC::openEditor(const QString& title) {
    // The generic parameter lets one callback fit the differently typed modifyAction of all five
    // editors.
    const auto told = platform::guard(this, [this](auto*) {
        handleModifyAction();
    });
    BaseViewController* editor = nullptr;
    if (title == kEditTitle) {
        auto* e = new AnnmentEditTitle_VC;
        // Set before the push, because the editor's viewDidLoad reads annModel; the video and
        // replay editors take it in their constructors.
        e->annModel = annModel;
        e->modifyAction = told;
        editor = e;
    } else if (title == kEditText) {
        auto* e = new AnnmentEditText_VC;
        e->annModel = annModel;
        e->modifyAction = told;
        editor = e;
    } else if (title == kEditNote) {
        auto* e = new AnnmentEditAddNote_VC;
        e->annModel = annModel;
        e->modifyAction = told;
        editor = e;
    } else if (title == kEditVideo) {
        auto* e = new AnnmentEditVideo_VC(annModel);
        e->modifyAction = told;
        editor = e;
    } else if (title == kEditReplay) {
        auto* e = new AnnmentEditReVideo_VC(annModel);
        e->modifyAction = told;
        editor = e;
    }
    if (editor) pushViewController(editor, title);
    // Null for a title that matches no branch; nothing is pushed then.
    return editor;
}

void AnnmentEdit_VC::handleModifyAction() {
    // With no stored record the old copy stays. annModel is refreshed before the opener is told,
    // so that a callback reading it sees the stored values.
    if (auto stored = AnnouncementChatManager::getModelByID(annModel.org_notice_board_id, annModel.to_org_id))
        annModel = *stored;
    if (modifyAction) modifyAction(this);
}

void AnnmentEdit_VC::confirmAndModify(BaseViewController* editor, platform::Button* doneButton,
                                      const AnnouncementModel& model, AnnmentSubmitData data,
                                      std::function<void()> succeeded) {
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), kConfirm);
    if (!alert) return;
    data.msgType = quint64(model.type);
    data.oid = model.to_org_id;
    QPointer<BaseViewController> weak(editor);
    QPointer<platform::Button> done(doneButton);
    // The handler may run after this function has returned, so it copies the id instead of holding
    // the model reference.
    alert->setConfirmHandler([weak, done, id = model.org_notice_board_id, data, succeeded] {
        if (!weak) return;
        // One request at a time: a second confirmation would send the change twice.
        if (done) done->setEnabled(false);
        AnnouncementManager::shareInstance().modifyAnnouncementByAnnId(id, data, [weak, done, succeeded](const RtData& r) {
            if (done) done->setEnabled(true);
            // succeeded holds a bare pointer to the editor, so it may run only while the editor
            // exists. The button is enabled before the status is checked, so that a failed edit
            // can be tried again.
            if (!weak) return;
            if (!r.status()) return UINotify::notifyBottomWithText(r.msg());
            if (succeeded) succeeded();
            weak->back();
        });
    });
}
