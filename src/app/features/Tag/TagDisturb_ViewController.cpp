/*
 * Shows a page with one switch for the current user's do-not-disturb flag of one tag type.
 * viewDidLoad sets the switch from the stored row through storedFlag; a change by the user goes
 * through sendFlag to the logic object for that type, and a failed send puts the stored value
 * back. tagType_ is read while the view loads, so it has to be set by then.
 */
#include "TagDisturb_ViewController.h"

#include <QtWidgets/QLabel>

#include "features/Tag/Logic/TagManagerHandler.h"
#include "stores/UserTagInfoManager.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewExtensions.h"
#include "foundation/TagKind.h"

const QString TagDisturb_ViewController::kTitle = QStringLiteral("防打扰设置");
const QString TagDisturb_ViewController::kRowTitle = QStringLiteral("不可被搜索");
const QString TagDisturb_ViewController::kRowNote = QStringLiteral("开启此功能后，其他用户在地图中将不能搜索到您");

TagDisturb_ViewController::TagDisturb_ViewController(QObject* parent) : BaseViewController(parent) {}

TagDisturb_ViewController::~TagDisturb_ViewController() = default;

QWidget* TagDisturb_ViewController::buildSwitchRow(const QString& title, const QFont& titleFont, const QString& note,
                                                  const QFont& noteFont, double width, PNSwitch* aSwitch,
                                                  QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setGeometry(0, 0, int(width), int(kRowHeight));
    QLabel* titleLabel = PNLabel::label1LineWithText(title, titleFont);
    titleLabel->setParent(row);
    titleLabel->move(15, 10);
    titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // The 90 keeps the note clear of the switch: in a row 375 wide the note ends by 15 + 285 =
    // 300, and a switch 51 wide starts at 375 - 15 - 51 = 309.
    QLabel* noteLabel = PNLabel::labelWithText(note, noteFont, width - 90);
    noteLabel->setParent(row);
    noteLabel->move(15, titleLabel->geometry().bottom() + 1 + 5);
    noteLabel->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    // A note that wraps makes the row taller than kRowHeight. The switch and the bottom line are
    // placed from the final height, so they come after this.
    row->resize(int(width), std::max(int(kRowHeight), noteLabel->geometry().bottom() + 1 + 10));
    aSwitch->setParent(row);
    aSwitch->move(int(width) - 15 - aSwitch->width(), (row->height() - aSwitch->height()) / 2);
    PNView::attachTableViewLine(row, QPointF(0, row->height() - 1), width);
    return row;
}

bool TagDisturb_ViewController::storedFlag(qint64 tagType) {
    const std::optional<UserTagInfoModel> row = UserTagInfoManager::shareInstance().getModelByUid(GetData::data().myUid());
    // With no stored row for the user, or a type outside the known kinds, the flag reads as off.
    if (!row || !TagKind::isValid(tagType)) return false;
    return row->isDontDisturbForTagType(tagType, TagManagerHandler::shared().industryLogic().industry_id());
}

bool TagDisturb_ViewController::sendFlag(qint64 tagType, bool on, std::function<void()> failure) {
    TagManagerHandler& tags = TagManagerHandler::shared();
    HobbyAndIntrestDelegate* logic = tags.tagLogic(tagType);
    // For a type without a logic object nothing is sent and failure is not called. A true result
    // means only that the request was handed over, not that it succeeded.
    if (!logic) return false;
    const QString uid = GetData::data().myUid();
    switch (TagType(tagType)) {
    case TagType::Hobby: logic->setHobbyDisturb(uid, on, {}, std::move(failure)); break;
    case TagType::Need:
    case TagType::Adept: logic->setNeedAndAdeptDisturb(uid, on, {}, std::move(failure)); break;
    case TagType::TutorDemand:
    case TagType::TutorSupply: logic->setTutorDisturb(uid, on, {}, std::move(failure)); break;
    case TagType::ZeltaProblem:
    case TagType::ZeltaAnswer: logic->setZeltaVoiceDisturb(uid, on, {}, std::move(failure)); break;
    default: tags.industryLogic().setIndustryDisturb(uid, on, {}, std::move(failure)); break;
    }
    return true;
}

void TagDisturb_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    switch_ = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 51, 31));
    // The stored value is set before the change handler is attached, so filling the switch cannot
    // be sent as a user's change.
    switch_->setOn(storedFlag(tagType_));
    buildSwitchRow(kRowTitle, PNFont::fontWithSize(16), kRowNote, PNFont::font().pn_small(), viewWidth(), switch_, view())->show();
    QPointer<PNSwitch> weak(switch_);
    switch_->onValueChanged([this, weak] {
        if (weak) _onSwitchChanged(weak->isOn());
    });
}

void TagDisturb_ViewController::_onSwitchChanged(bool on) {
    // The failure may arrive after the page has gone, so the callback captures no `this`: it holds
    // a copy of the type and weak references, and checks both before touching the switch.
    const std::weak_ptr<int> alive = life_;
    QPointer<PNSwitch> weak(switch_);
    const qint64 type = tagType_;
    sendFlag(type, on, [alive, weak, type] {
        // Not taken: the switch shows what is stored again.
        if (alive.lock() && weak) weak->setOn(storedFlag(type), true);
    });
}
