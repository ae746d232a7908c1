/*
 * Runs the form that creates a qun from a typed name and then leads on to adding people.
 * viewDidLoad builds the name field and the done button; each proposed edit is put to textField,
 * and a changed text reaches textFieldValueDidChange, which switches done. Done calls createQun,
 * whose reply either shows the refusal and stays here or pushes AddUserViewController for the new
 * qun.
 */
#include "CreateQunViewController.h"

#include <QtCore/QPointer>

#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Contacts/AddUserViewController.h"
#include "stores/CD_Qun.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"

CreateQunViewController::CreateQunViewController(QObject* parent) : BaseViewController(parent) {}

void CreateQunViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("创建群组"));
    attachLeftBackButton();
    doneButton_ = attachRightDoneButtonWithTarget(platform::guard(this, [this] {
        createQun();
    }));
    qunAvatarBtn_ = new platform::Button(view());
    qunAvatarBtn_->setGeometry(11, 13, 73, 68);
    qunAvatarBtn_->setBackgroundImage(platform::Images::named(QStringLiteral("qun_pic.png")));
    qunAvatarBtn_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    qunNameText_ = new UITextFieldEx(view());
    // The field starts 5 right of the picture, at x = 89, and ends 15 short of the right edge: a
    // view 320 wide gives a width of 320 - 84 - 20 = 216, so it ends at 305.
    qunNameText_->setGeometry(11 + 73 + 5, 13, int(viewWidth()) - (11 + 73) - 20, 40);
    qunNameText_->setClearButtonEnabled(true);
    qunNameText_->setPlaceholderText(QStringLiteral("请输入群名称(%1字以内)").arg(kNameMaxLength));
    qunNameText_->limitInputLenght(kNameMaxLength, false);
    qunNameText_->setDelegate(this);
    QObject::connect(qunNameText_, &QLineEdit::textChanged, this, platform::guard(this, [this] {
        textFieldValueDidChange();
    }));
}

void CreateQunViewController::textFieldValueDidChange() {
    if (doneButton_) doneButton_->setEnabled(!qunNameText_->text().isEmpty());
}

// The field rules on its own edits with the limit set in viewDidLoad; this delegate only passes
// the question back to it.
bool CreateQunViewController::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    return field->shouldChangeCharactersInRange(location, length, replacement);
}

bool CreateQunViewController::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

void CreateQunViewController::createQun() {
    const QString typed = qunNameText_->text();
    // Trimming serves the blank test only. A name such as " ab " passes and is sent with its
    // spaces.
    if (typed.trimmed().isEmpty()) {
        GetDataHooks::current().showAlertBy(kEmptyNameText);
        return;
    }
    // Done stays off until the reply, so a second tap cannot create a second qun.
    if (doneButton_) doneButton_->setEnabled(false);
    GetData::data().createQunAndInviteUsersToQunByName(typed, {}, platform::guard(this, [this](const RtData& outcome) {
        if (doneButton_) doneButton_->setEnabled(true);
        if (!outcome.status()) {
            GetDataHooks::current().alertWithRtdata(outcome);
            return;
        }
        // The new qun's people are added next; once the menu shows, this screen leaves the
        // stack beneath it, so that going back leads to whoever opened the creation.
        const auto qun = outcome.data().value<std::shared_ptr<CD_Qun>>();
        auto* menu = new AddUserViewController;
        menu->nowCommunicateType = AddUserViewController::kQun;
        // The type and the id must be set before the push, as they tell the menu which qun the
        // picked people join.
        menu->belongId = qun ? qun->qid() : QString();
        menu->setPushFinish([](BaseViewController*) {
            PNNavigationController::removeBackViewControllerByClass<CreateQunViewController>(
                BaseViewController::rootNavController());
        });
        BaseViewController::pushViewController(menu, true);
    }));
}
