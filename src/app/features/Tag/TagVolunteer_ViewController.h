#pragma once
// "防打扰设置" in volunteer mode: one switch, "当志愿者", that makes the signed-in user a volunteer
// whom others can find on the map, or ends it. A flip is sent at once; a refused or unanswered
// change turns the switch back to what the user's stored record says.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "uikit/PNSwitch.h"  // held by QPointer: its accessor needs the whole class

class HobbyAndIntrestBaseLogic;

class TagVolunteer_ViewController : public BaseViewController {
    Q_OBJECT
public:
    static const QString kRowTitle;  // "当志愿者"
    static const QString kRowNote;

    explicit TagVolunteer_ViewController(QObject* parent = nullptr);
    ~TagVolunteer_ViewController() override;

    PNSwitch* volunteerSwitch() const { return switch_; }
    // Whether the signed-in user's stored record says volunteer.
    static bool storedVolunteer();
    void _onSwitchChanged(bool on);

protected:
    void viewDidLoad() override;

private:
    // The volunteer switch is the base logic's; any kind's logic serves, the registry's hobby one here.
    HobbyAndIntrestBaseLogic* m_tagLogic = nullptr;
    QPointer<PNSwitch> switch_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
