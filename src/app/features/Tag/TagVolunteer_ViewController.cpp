/*
 * Shows one switch row and keeps it in step with the signed-in user's stored record. Loading seeds
 * the switch from the store, then attaches the handler; a flip goes to the tag logic, whose
 * callback sets the switch from the store again.
 */
#include "TagVolunteer_ViewController.h"

#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagDisturb_ViewController.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNSwitch.h"

const QString TagVolunteer_ViewController::kRowTitle = QStringLiteral("当志愿者");
const QString TagVolunteer_ViewController::kRowNote =
    QStringLiteral("开启此功能后，您的身份为志愿者，其他用户在地图中可以搜索到您");

TagVolunteer_ViewController::TagVolunteer_ViewController(QObject* parent) : BaseViewController(parent) {}

TagVolunteer_ViewController::~TagVolunteer_ViewController() = default;

// A user with no stored record counts as not a volunteer, so the switch starts off.
bool TagVolunteer_ViewController::storedVolunteer() {
    const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
    return me && me->is_volunteer();
}

void TagVolunteer_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    m_tagLogic = &TagManagerHandler::shared().hobbyLogic();
    setTitle(TagDisturb_ViewController::kTitle);
    attachLeftBackButton();
    switch_ = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 51, 31));
    // Set before the handler is attached below, so showing the stored value cannot itself send a
    // change.
    switch_->setOn(storedVolunteer());
    const QFont noteFont = PNFont::fontWithSize(14);
    TagDisturb_ViewController::buildSwitchRow(kRowTitle, PNFont::font().pn_middle(), kRowNote, noteFont, viewWidth(),
                                              switch_, view())
        ->show();
    QPointer<PNSwitch> weak(switch_);
    switch_->onValueChanged([this, weak] {
        if (weak) _onSwitchChanged(weak->isOn());
    });
}

void TagVolunteer_ViewController::_onSwitchChanged(bool on) {
    if (!m_tagLogic) return;
    // The callback may run after the screen is gone: life_ is owned by the controller alone, so
    // the weak pointer expires with it.
    const std::weak_ptr<int> alive = life_;
    QPointer<PNSwitch> weak(switch_);
    m_tagLogic->setTagVolunteer(GetData::data().myUid(), on, {}, [alive, weak] {
        if (alive.lock() && weak) weak->setOn(storedVolunteer(), true);
    });
}
