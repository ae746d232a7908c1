/*
 * Builds the personal settings as static rows and sends profile changes to the server.
 * _loadPersonalSettingView creates the whole list from myUser_ and profession_ and runs again
 * whenever a sub-screen has changed them. Such a change also sets isModified_, and viewDidAppear
 * sends the profile once the user is back, while the sex switch sends at once. taken_ keeps the
 * profile last accepted by the server, and restoreTakenProfile returns to it when the latest
 * update fails.
 */
#include "PersonalSetting_VC.h"

#include <QtWidgets/QLabel>

#include "InputViewController.h"
#include "features/Tag/PersonalSetting_TagCell.h"
#include "features/Tag/TagManager_ViewController.h"
#include "ModifyPassword_ViewController.h"
#include "MyFootViewController.h"
#include "foundation/Guard.h"
#include "foundation/PNStyleImageHelper.h"
#include "SettingCells.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/UserDefaults.h"
#include "ui/ImageView.h"
#include "foundation/TagKind.h"

namespace {
constexpr double kPersonalAvatarBorder = 2;

// The title a row shows: the tag row has a title label of its own.
QString personalRowTitle(platform::TableViewCell* cell) {
    if (!cell) return {};
    if (auto* tags = qobject_cast<PersonalSetting_TagCell*>(cell)) return tags->titleLbl() ? tags->titleLbl()->text() : QString();
    return cell->textLabel()->text();
}
}  // namespace

PersonalSetting_VC::PersonalSetting_VC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

PersonalSetting_VC::~PersonalSetting_VC() = default;

void PersonalSetting_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    // May be null, so the uses below test it first and fall back to empty texts.
    myUser_ = CD_UserManager::getUserByUid(GetData::data().myUid());
    profession_ = myUser_ ? myUser_->profession() : QString();
    // Until an update succeeds, the stored record counts as the accepted profile. The copy has to
    // be made before any edit, because the input callback writes into the record itself.
    if (myUser_) taken_ = {myUser_->sex(), myUser_->nickname(), profession_, myUser_->company()};
    if (tableView()) tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    _loadPersonalSettingView();
}

void PersonalSetting_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    // The picker leaves its choice in the state object kept here, which is read on the way back.
    // An empty choice, or one equal to profession_, changes nothing.
    if (chooseProVC_ && !chooseProVC_->professionString.isEmpty() && chooseProVC_->professionString != profession_) {
        profession_ = chooseProVC_->professionString;
        isModified_ = true;
        _loadPersonalSettingView();
    }
}

void PersonalSetting_VC::viewDidAppear(bool animated) {
    BaseStaticTable_VC::viewDidAppear(animated);
    if (!isModified_) return;
    // Cleared before sending, so one edit is sent once. The input screen calls back before it
    // pops, which means the flag is already set when this screen appears again.
    isModified_ = false;
    updateUserInfo();
}

void PersonalSetting_VC::addHeader(const QString& title) {
    // Kept in step with the static headers, as sectionHeaders answers from this list and not from
    // the table.
    headers_ << title;
    addStaticHeader(SettingCells::buildHeaderWithTitle(title, viewWidth()), nullptr);
}

// The block copies title, description and width now, so a row goes on showing the values of the
// time it was added; a changed value needs a rebuild of the list.
void PersonalSetting_VC::addRow(const QString& title, const QString& desc, bool arrow, std::function<void()> tap) {
    const double width = viewWidth();
    addStaticCellWithBlock([title, desc, arrow, width](QObject*) {
        return SettingCells::buildCellWithTitle(title, desc, arrow, width);
    },
                           [tap = std::move(tap)](StaticCellOBJ*, QObject*) {
                               if (tap) tap();
                           });
}

// Drops all rows and creates them anew, the header picture included. avatarView_ then points to a
// new widget, and so does sexSwitch_ once its row's block has run, so neither should be held
// across a call.
void PersonalSetting_VC::_loadPersonalSettingView() {
    // Both lists have to be emptied together; otherwise a rebuild would add a second set of rows
    // and titles to the first.
    tableItems().clear();
    headers_.clear();
    if (tableView()) tableView()->setTableHeaderView(buildHeaderView());
    const double width = viewWidth();

    addHeader(kBasicHeader);
    // The sex row: a switch on the right, on ("女") unless the record says 1.
    addStaticCellWithBlock(
        [this, width](QObject*) {
            UITableViewCellEx* cell = SettingCells::buildCellWithTitle(kSexTitle, QString(), false, width);
            PNSwitch* aSwitch = PNSwitch::switchCustomWithFrame(QRectF(0, 0, 60, 30));
            aSwitch->setParent(cell);
            aSwitch->setTextOn(QStringLiteral("女"));
            aSwitch->setTextOff(QStringLiteral("男"));
            aSwitch->setOn(!myUser_ || myUser_->sex() != 1);
            PNView::setPosition_1_m(aSwitch, QPointF(width - 15, SettingCells::kRowHeight / 2));
            // Attached after setOn, so showing the recorded sex does not send an update.
            aSwitch->onValueChanged(platform::guard(this, [this] {
                _handleSexSwitch();
            }));
            aSwitch->show();
            sexSwitch_ = aSwitch;
            return cell;
        },
        nullptr);
    addRow(kNicknameTitle, myUser_ ? myUser_->nickname() : QString(), true, platform::guard(this, [this] {
        openInput(0);
    }));
    addRow(kProfessionTitle, profession_, true, platform::guard(this, [this] {
        auto* picker = new ChooseProfessionViewController;
        // Keeps the picker's state rather than the picker, for viewWillAppear to read.
        chooseProVC_ = picker->state();
        picker->setProfessionString(profession_);
        BaseViewController::pushViewController(picker, true);
    }));
    addRow(kCompanyTitle, myUser_ ? myUser_->company() : QString(), true, platform::guard(this, [this] {
        openInput(1);
    }));

    GetData& session = GetData::data();
    // If one of the three conditions fails, header and row are both left out and what follows
    // moves up. That is why tapRow finds rows by title and not by a fixed position.
    if (session.checkIsOrgUser() && session.isLicenceUseHobby() &&
        !platform::UserDefaults::standard().boolForKey(kHobbyDisableKey)) {
        addHeader(kTagsHeader);
        auto* tagCell = new PersonalSetting_TagCell(PersonalSetting_TagCell::Style::Default, QStringLiteral("tagCell"));
        tagCell->setUid(session.myUid(), tagTypeValue(TagType::Hobby));
        tagCell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
        // A rebuild can delete this cell, so the handler holds it weakly and reads tag type and
        // title only when tapped.
        QPointer<PersonalSetting_TagCell> weakCell(tagCell);
        addStaticCell(tagCell, platform::guard(this, [this, weakCell](StaticCellOBJ*, QObject*) {
            if (!weakCell) return;
            auto* manager = new TagManager_ViewController;
            manager->setTagType(weakCell->tagType());
            manager->setIsVolunteerMode(false);
            // Rebuilds the list, which puts a new tag cell in place of the one that was tapped.
            manager->setBackCallback(platform::guard(this, [this](BaseViewController*) {
                _loadPersonalSettingView();
            }));
            const QString title = (weakCell->titleLbl() ? weakCell->titleLbl()->text() : QString()) + kTagsHeader;
            BaseViewController::pushViewController(manager, title);
        }));
    }

    addHeader(kPrivacyHeader);
    // This handler and the next one use nothing of this screen, so they need no guard.
    addRow(kPasswordTitle, QString(), true,
           [] { BaseViewController::pushViewController(new ModifyPassword_ViewController, true); });
    addRow(kFootTitle, QString(), true, [] { BaseViewController::pushViewController(new MyFootViewController, true); });

    // Space below the list.
    auto* space = new QWidget;
    space->resize(int(width), int(kLastHeaderHeight));
    // Added directly and not through addHeader, so the blank space does not turn up in
    // sectionHeaders.
    addStaticHeader(space, nullptr);
    reloadData();
}

QWidget* PersonalSetting_VC::buildHeaderView() {
    const double width = viewWidth();
    const QImage picture = PNStyleImageHelper::ad_bg_image();
    // Scales the height with the width to keep the proportions: a picture of 640 by 320 in a view
    // 320 wide gets 160. A missing picture has width 0, and the test then gives height 0 instead
    // of dividing by zero.
    const double height = picture.width() > 0 ? width * picture.height() / picture.width() : 0;
    auto* header = new platform::ImageView(QPixmap::fromImage(picture));
    // The picture takes touches: the avatar on it is the way to change one's avatar, and a
    // picture that let presses through would hand them to the table below instead.
    header->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    header->resize(int(width), int(height));
    // Darkens the picture by about half (alpha 128 of 255). It is created before the avatar, which
    // as the later child lies above it, stays bright and receives the presses.
    auto* shade = new QWidget(header);
    shade->resize(header->size());
    PNView::setBackgroundColor(shade, QColor(0, 0, 0, 128));
    avatarView_ = PNAvatarView::initWithSize(QSizeF(kAvatarSide, kAvatarSide));
    avatarView_->setParent(header);
    avatarView_->setCircle(true);
    avatarView_->setStyleSheet(QStringLiteral("border: %1px solid white;").arg(kPersonalAvatarBorder));
    // The default picture comes first, so that a user without an avatar address still shows one.
    avatarView_->setAvatarPath(QStringLiteral("avatar_pic.png"));
    if (myUser_ && !myUser_->avatar_url().isEmpty()) avatarView_->setAvatarPath(myUser_->avatar_url());
    PNView::setCenter(avatarView_, QPointF(width / 2, height / 2));
    avatarView_->addTarget(platform::ControlEventFlag::TouchUpInside, platform::guard(this, [this](platform::Control*) {
        _onTouchAvatarImage();
    }));
    return header;
}

// Type 0 edits the nickname with the editor's default limit of 20; any other type edits the
// company with a limit of its own.
void PersonalSetting_VC::openInput(qint64 type) {
    auto* input = new InputViewController;
    input->setType(type);
    if (type == 0) {
        input->setText(myUser_ ? myUser_->nickname() : QString());
    } else {
        input->setInputMaxLength(kCompanyMaxLength);
        input->setText(myUser_ ? myUser_->company() : QString());
    }
    // Changes the local record and the rows at once but sends nothing; isModified_ leaves that to
    // viewDidAppear. Until the server accepts the change, the old values survive only in taken_.
    input->setCb(platform::guard(this, [this, type](const QString& text) {
        isModified_ = true;
        if (myUser_) {
            if (type == 0) myUser_->setNickname(text);
            else myUser_->setCompany(text);
        }
        _loadPersonalSettingView();
    }));
    BaseViewController::pushViewController(input, true);
}

// Sends right away, because the switch sits on this screen and no return from another one will
// follow.
void PersonalSetting_VC::_handleSexSwitch() { updateUserInfo(); }

// Sends the whole profile each time, not just the changed field. A null string is left out while
// an empty one is sent, so an emptied company can still reach the server.
void PersonalSetting_VC::updateUserInfo() {
    QVariantMap dic;
    dic.insert(QStringLiteral("sex"), sexSwitch_ && sexSwitch_->isOn() ? QStringLiteral("2") : QStringLiteral("1"));
    if (myUser_ && !myUser_->nickname().isNull()) dic.insert(QStringLiteral("nickname"), myUser_->nickname());
    if (!profession_.isNull()) dic.insert(QStringLiteral("profession"), profession_);
    if (myUser_ && !myUser_->company().isNull()) dic.insert(QStringLiteral("company"), myUser_->company());
    // A copy of what is being sent, since the record may be edited again before the answer
    // arrives.
    const Profile asked{sexSwitch_ && sexSwitch_->isOn() ? 2 : 1, myUser_ ? myUser_->nickname() : QString(),
                        profession_, myUser_ ? myUser_->company() : QString()};
    // Numbers the updates so that only the failure of the latest one restores the old profile. If
    // 1 and 2 are under way and 1 fails, 1 differs from 2 and the newer edit stays; if 2 fails,
    // the profile goes back to taken_.
    const int sent = ++changesSent_;
    GetData::data().updateUserInfoByDic(
        dic, platform::guard(this, [this, asked](const QVariant&) { taken_ = asked; }),
        platform::guard(this, [this, sent] {
            if (sent == changesSent_) restoreTakenProfile();
        }));
}

// Undoes the local edits and rebuilds, as the rows would otherwise go on showing refused values.
// Without a user record only the profession can be put back.
void PersonalSetting_VC::restoreTakenProfile() {
    if (myUser_) {
        myUser_->setSex(taken_.sex);
        myUser_->setNickname(taken_.nickname);
        myUser_->setCompany(taken_.company);
    }
    profession_ = taken_.profession;
    _loadPersonalSettingView();
}

void PersonalSetting_VC::_onTouchAvatarImage() {
    // The picker is shared, so its options and callback are set again at each use.
    PicturePicker& picker = PicturePicker::shared();
    picker.setAllowsEditing(true);
    picker.setSourceTypeTitle(kAvatarMenuTitle);
    picker.setPickCallback(platform::guard(this, [this](const QImage& picture, PicturePicker*) {
        // avatarView_ is read only when the picture arrives, so after a rebuild in the meantime
        // the new avatar view is the one that changes.
        if (!avatarView_ || picture.isNull()) return;
        // Has to come before the upload, which is handed the view and not the picture.
        avatarView_->setAvatarImage(picture);
        GetData::data().uploadAvatarToServerByImageView(avatarView_);
    }));
}

QStringList PersonalSetting_VC::sectionHeaders() const { return headers_; }

QStringList PersonalSetting_VC::rowTitles() const {
    QStringList out;
    // The const_cast is needed because tableItems() is not const; the rows are only read here.
    for (const auto& section : const_cast<PersonalSetting_VC*>(this)->tableItems())
        for (const auto& row : section->cells())
            if (row->cellView()) out << personalRowTitle(row->cellView());
    return out;
}

// An empty result can mean that no row has this title, that the row has no description label, or
// that the label is empty.
QString PersonalSetting_VC::descriptionOf(const QString& title) const {
    for (const auto& section : const_cast<PersonalSetting_VC*>(this)->tableItems())
        for (const auto& row : section->cells()) {
            auto* cell = qobject_cast<UITableViewCellEx*>(row->cellView());
            if (cell && cell->textLabel()->text() == title) {
                const QLabel* desc = SettingCells::descLabelOf(cell);
                return desc ? desc->text() : QString();
            }
        }
    return {};
}

bool PersonalSetting_VC::tapRow(const QString& title) {
    auto& sections = tableItems();
    for (int s = 0; s < sections.size(); ++s) {
        const auto& cells = sections[s]->cells();
        for (int r = 0; r < cells.size(); ++r) {
            if (cells[r]->cellView() && personalRowTitle(cells[r]->cellView()) == title) {
                // Goes through the same method as a real tap. The return right after it matters: a
                // handler may rebuild the list, and the references held by the loops would then no
                // longer be valid.
                didSelectRow(tableView(), {s, r});
                return true;
            }
        }
    }
    return false;
}
