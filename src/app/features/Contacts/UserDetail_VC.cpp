/*
 * Builds a person's detail page as a static table and runs its actions. open() sets uid, row and
 * entry context before the push; on load the page is drawn from the local row and redrawn when the
 * server answers, both times through _initUserDetailViewWithUser, which resets the shown state and
 * then appends header, remarks, tags and buttons in that order. user_ is the row last shown,
 * fUser_ the friend row when one exists, and person_ the record behind the row, which may be null.
 * Menu and call choices are recomputed from the stores and installed seams when opened.
 */
#include "UserDetail_VC.h"

#include <QtWidgets/QLabel>

#include "basescreens/ChatScreenServices.h"
#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/PNUserDefaults.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "OrganizationChoose_VC.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/Picture/PicturePreviewView.h"
#include "UserDetailSeams.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UICommonButton.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "foundation/TagKind.h"

namespace {

const QString kDetailConfirm = QStringLiteral("温馨提示");
const QString kDetailNoDisturbCall =
    QStringLiteral("对不起！对方设置了组织内一对一免打扰，不能给TA打电话！");
const QString kCallConference = QStringLiteral("会议电话");
const QString kCallPhone = QStringLiteral("手机电话");
const QString kCallApp = QStringLiteral("Pellion电话");
// Settings key that hides the hobby, tutor and volunteer sections when true. Industry sections do
// not depend on it.
const QString kHobbyDisableKey = QStringLiteral("hobbies_disable_tag");
constexpr double kDetailAvatarSize = 70;

double detailScreenWidth() { return platform::ScreenMetrics::applicationFrame().width(); }

// Plain text is forced because many of the texts are names or tags from other people, which Qt
// would otherwise try to render as rich text. The label leaves here already sized to its text,
// since callers place neighbours by its right and bottom sides.
QLabel* detailLabel(QWidget* parent, const QString& text, const QFont& font, const QString& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    label->setText(text);
    label->adjustSize();
    return label;
}

// The size is applied in pixels, so it shares the unit of the layout coordinates used below.
QFont detailSystemFont(int points) {
    QFont f;
    f.setPixelSize(points);
    return f;
}

// The section title of a tag section.
QWidget* detailSectionTitle(const QString& title) {
    auto* view = new QWidget;
    PNView::setBackgroundColor(view, QColor(223, 223, 223));
    PNView::setSize(view, QSizeF(detailScreenWidth(), 30));
    QLabel* label = detailLabel(view, title, detailSystemFont(15), QStringLiteral("rgb(153, 153, 153)"));
    PNView::setPosition_0_m(label, QPointF(10, 15));
    return view;
}

}  // namespace

UserDetail_VC::UserDetail_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

UserDetail_VC::~UserDetail_VC() = default;

// Needs a uid or a row and answers null with neither. The uid, row and entry context must be on
// the page before it is pushed, because loading the view reads them.
UserDetail_VC* UserDetail_VC::open(const QString& uid, std::shared_ptr<CD_User_Protocol> user,
                                   std::shared_ptr<PNEnterInfo> enterInfo) {
    if (uid.isEmpty() && !user) return nullptr;
    // A row of a long list opens with the stored record it stands for (none when it is gone:
    // the page then reads the person by uid).
    const QString shownUid = uid.isEmpty() ? user->uid() : uid;
    // This can turn the row into null, which is why shownUid is taken from it beforehand.
    user = CD_User_Protocol::wholeRecord(user);
    auto* page = new UserDetail_VC;
    page->setUid(shownUid);
    if (!enterInfo && user) enterInfo = std::make_shared<PNEnterInfo>(*user);
    page->setUser(std::move(user));
    page->setEnterInfo(std::move(enterInfo));
    BaseViewController::pushViewController(page, true);
    return page;
}

// The empty check matters: without it a page with no uid would count as the user's own whenever
// myUid() is empty too.
bool UserDetail_VC::isOwnPage() const { return !uid_.isEmpty() && uid_ == GetData::data().myUid(); }

QStringList UserDetail_VC::shownSectionTitles() const { return sectionTitles_; }

// Loading the data comes last because it may build the table's content at once, which needs the
// base class's view set up.
void UserDetail_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    setTitle(kTitle);
    attachLeftBackButton();
    PNView::setBackgroundColor(view(), QColor(240, 240, 240));
    setPopInteractive(true);
    _loadUserData();
}

// Fills in whichever of row and uid is missing, so either one is enough to start. With no local
// row nothing is drawn until the server answers. When both sources deliver, the page is built
// twice, so the build must be repeatable.
void UserDetail_VC::_loadUserData() {
    if (!user_ && !uid_.isEmpty()) user_ = GetData::getUserInfoFromDBBy(uid_);
    if (uid_.isEmpty() && user_) uid_ = user_->uid();
    if (user_) _initUserDetailViewWithUser(user_);
    // The answer may come after the page has been left, so the callback is tied to the page
    // through guard.
    GetData::data().getUserInfoInDetailFromServerByUid(uid_, platform::guard(this, [this](std::shared_ptr<CD_User> person) {
        if (person) _initUserDetailViewWithUser(person);
    }), FailurePolicy::silent());  // a failed fetch leaves what is shown as it was
}

// For example, own name "Li" and remark "Boss" give "Li(Boss)", while two equal names give just
// "Li". Both values go into a single arg() call so that a name containing "%2" is not itself taken
// for a placeholder.
QString UserDetail_VC::nameText(const QString& ownName, const QString& friendName) {
    if (friendName == ownName) return friendName;
    return QStringLiteral("%1(%2)").arg(ownName, friendName);
}

// Rebuilds the whole page from one row and may run repeatedly. After it user_ and fUser_ are
// non-null, which the header code relies on, while person_ can still be null and is tested
// wherever it is read.
void UserDetail_VC::_initUserDetailViewWithUser(const std::shared_ptr<CD_User_Protocol>& row) {
    if (!row) return;
    // The friend row carries the user's remark as its display name, so it supplies the name in
    // brackets and the one an organisation is given. For a person who is no friend fUser_ is the
    // row itself.
    const auto friendRow = CD_FriendGroupUserManager::getFriendGroupUserByUid(row->uid());
    fUser_ = friendRow ? std::static_pointer_cast<CD_User_Protocol>(friendRow) : row;
    user_ = row;
    uid_ = row->uid();
    person_ = row->user();
    // Everything the last build appended or recorded is dropped first; otherwise the second build
    // would add a second header, repeat the remarks and list the button titles twice. The label
    // pointers are cleared because they point into the old header.
    tableItems().clear();
    remarks_.clear();
    buttons_.clear();
    sectionTitles_.clear();
    nameLbl_ = nullptr;
    professionLbl_ = nullptr;
    // Collects the names the person has in the user's organisations, keeping just those that
    // differ from the name in fUser_. With fUser_ named "Boss", a member name "Boss" is skipped
    // and "Li Wei" is listed with its organisation.
    for (const auto& org : CD_OrganizationManager::getAllOrganizations()) {
        if (!org) continue;
        const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid_, org->org_id());
        if (member && member->displayName() != fUser_->displayName())
            remarks_.append({member->displayName(), QStringLiteral("(%1)").arg(org->org_name())});
    }
    if (isOwnPage()) {
        // Offered only once the personal settings are installed: otherwise it would do nothing.
        if (UserDetailSeams::shared().openPersonalSetting)
            attachRightSettingButtonWithTarget([] {
                if (const auto& open = UserDetailSeams::shared().openPersonalSetting) open();
            });
    } else {
        attachRightMenuButtonWithTarget(platform::guard(this, [this] {
            _onMenuClickEvent();
        }));
    }
    // The order of these calls is the order on the page. They read fUser_, person_ and remarks_,
    // so they must follow the assignments above, and the table is reloaded once after them.
    addStaticHeader(_buildHeaderView(), nullptr);
    _buildOrganizationRemark();
    _buildTagView();
    _buildButton();
    if (tableView()) tableView()->reloadData();
}

// Lays the header out from top to bottom, each item placed from the measured side of the one
// before. The avatar's centre is at 208 * 0.4 = 83.2, so its lower side is at 118.2 and the name
// starts 10 below, at 128.2.
QWidget* UserDetail_VC::_buildHeaderView() {
    const double w = detailScreenWidth();
    auto* header = new QWidget;
    PNView::setSize(header, QSizeF(w, kHeaderHeight));
    auto* background = new QLabel(header);
    background->setScaledContents(true);
    background->setPixmap(QPixmap::fromImage(PNStyleImageHelper::ad_bg_image()));
    PNView::setFrame(background, QRectF(0, 0, w, kHeaderHeight));
    auto* cover = new QWidget(header);
    // Half-transparent black over the picture, created after it so that it lies on top; the avatar
    // and the white texts come later still and stay above both.
    PNView::setBackgroundColor(cover, QColor(0, 0, 0, 128));
    PNView::setFrame(cover, QRectF(0, 0, w, kHeaderHeight));

    auto* avatar = new PNAvatarView(QRectF(0, 0, kDetailAvatarSize, kDetailAvatarSize), header);
    avatar->setCircle(true);
    avatar->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("avatar_pic.png")));
    avatar->setAvatarPath(person_ ? person_->thumbnail_avatar_url() : QString());
    PNView::setPosition_m_m(avatar, QPointF(w / 2, kHeaderHeight * 0.4));
    avatar->addTarget(platform::ControlEventFlag::TouchUpInside, platform::guard(this, [this](platform::Control*) {
        _handleAvatarAction();
    }));
    avatarView_ = avatar;

    // The name outside the brackets comes from the person's own record when there is one,
    // otherwise from the row.
    const QString ownName = person_ ? person_->displayName() : user_->displayName();
    const QString white = QStringLiteral("white");
    nameLbl_ = detailLabel(header, nameText(ownName, fUser_->displayName()), PNFont::font().pn_middle(), white);
    // Caps a long name so that it cannot run over the screen: on a width of 375 the label gets at
    // most 335. The sex icon is placed from the right side that results, so the cap must come
    // first.
    PNView::setWidth(nameLbl_, std::min(PNView::width(nameLbl_), w - 40));
    PNView::setPosition_m_m(nameLbl_, QPointF(w / 2 - 7, PNView::bottomSide(avatar) + 10 + PNView::height(nameLbl_) / 2));
    auto* sex = new QLabel(header);
    sex->setScaledContents(true);
    sex->setPixmap(QPixmap::fromImage(PNStyleImageHelper::imageNamed(
        person_ && person_->sex() == 1 ? QStringLiteral("male_avatar.png") : QStringLiteral("female_avatar.png"))));
    PNView::setFrame(sex, QRectF(PNView::rightSide(nameLbl_) + 5, 0, 17, 17));
    PNView::setPosition_0_m(sex, QPointF(PNView::rightSide(nameLbl_) + 5, PNView::center(nameLbl_).y()));
    professionLbl_ = detailLabel(header, person_ ? person_->profession() : QString(), detailSystemFont(17), white);
    PNView::setPosition_m_m(professionLbl_, QPointF(w / 2, PNView::bottomSide(nameLbl_) + 5 + PNView::height(professionLbl_) / 2));
    return header;
}

// Stacks one label per differing name to the right of the title, with 2 between them. Two lines of
// height 20 move y from 5 to 27 to 49, and the block becomes 49 - 2 + 5 = 52 high: the last gap is
// taken back and a margin of 5 added.
void UserDetail_VC::_buildOrganizationRemark() {
    if (remarks_.isEmpty()) return;
    const double w = detailScreenWidth();
    auto* block = new QWidget;
    PNView::setBackgroundColor(block, Qt::white);
    QLabel* title = detailLabel(block, QStringLiteral("备注名："), detailSystemFont(16), QStringLiteral("black"));
    title->move(10, 5);
    double y = 5;
    const double left = PNView::rightSide(title);
    for (const auto& [name, org] : remarks_) {
        // The names come from other users: shown as plain text, the organisation part grey.
        QLabel* line = detailLabel(block, name + org, detailSystemFont(16), QStringLiteral("black"));
        line->setWordWrap(true);
        // The width is fixed before adjustSize() so that the height comes out for the wrapped
        // text; the next line's position depends on it.
        line->setFixedWidth(int(std::max(0.0, w - left - 10)));
        line->adjustSize();
        line->move(int(left), int(y));
        y = PNView::bottomSide(line) + 2;
    }
    PNView::setSize(block, QSizeF(w, y - 2 + 5));
    addStaticHeader(block, nullptr);
}

// Three conditions must hold together: the user belongs to an organisation, the licence includes
// hobbies, and the local switch is not set. A switch that was never stored counts as not set.
bool UserDetail_VC::_isShowHobbyTag() {
    GetData& data = GetData::data();
    return data.checkIsOrgUser() && data.isLicenceUseHobby() &&
           !PNUserDefaults::boolForKey(kHobbyDisableKey, false);
}

void UserDetail_VC::_buildTagView() {
    // Adds a title, then lets each kind append its cells below it. A title is recorded in
    // sectionTitles_ only if the cell count grew, which matches the header being hidden when it
    // has no cells, so shownSectionTitles() lists what is visible.
    const auto section = [this](const QString& title, std::initializer_list<TagType> kinds, const QString& industryId) {
        auto header = addStaticHeader(detailSectionTitle(title), nullptr);
        header->setHiddenWhenEmptyCell(true);
        const qsizetype before = header->cells().size();
        for (TagType kind : kinds) _buildTagViewWithTagType(int(tagTypeValue(kind)), industryId);
        if (header->cells().size() > before) sectionTitles_ << title;
    };
    if (_isShowHobbyTag()) {
        section(QStringLiteral("兴趣爱好"), {TagType::Hobby}, {});
        section(QStringLiteral("就近家教"), {TagType::TutorDemand, TagType::TutorSupply}, {});
        section(QStringLiteral("志愿者"), {TagType::Need, TagType::Adept}, {});
    }
    // Industries are listed whatever the hobby switch says, one section per industry stored
    // locally for this person.
    for (const IndustryModel& industry : IndustryLogic::getIndustryListFromDBByUid(uid_))
        section(industry.name, {TagType::Industry}, industry.x_id);
}

// Three results must be kept apart. An empty list means the person has no entries, so no cell is
// added; nullopt means no tag logic answered, so a cell with "无" is added; a filled list becomes
// chips when tagChip is installed and joined names when it is not.
void UserDetail_VC::_buildTagViewWithTagType(int kind, const QString& industryId) {
    const std::optional<QVariantList> entries = UserDetailSeams::shared().tagEntries(kind, industryId, uid_);
    if (entries && entries->isEmpty()) return;
    // Need and tutor demand share one wording, as do adept and tutor supply; the section title
    // above tells them apart.
    static const QHash<qint64, QString> kKindText{{tagTypeValue(TagType::Hobby), QStringLiteral("爱好")},
                                                  {tagTypeValue(TagType::Need), QStringLiteral("需要")},
                                                  {tagTypeValue(TagType::Adept), QStringLiteral("擅长")},
                                                  {tagTypeValue(TagType::TutorDemand), QStringLiteral("需要")},
                                                  {tagTypeValue(TagType::TutorSupply), QStringLiteral("擅长")},
                                                  {tagTypeValue(TagType::Industry), QStringLiteral("爱好")}};
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QString());
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    QLabel* label = detailLabel(cell->contentView(), kKindText.value(kind) + QStringLiteral("："),
                                detailSystemFont(15), QStringLiteral("black"));
    label->move(10, 5);
    if (entries && UserDetailSeams::shared().tagChip) {
        // Chips left to right from the label, a new line when one would pass the screen less 20.
        const double left = PNView::rightSide(label);
        double x = left, y = 5, bottom = y;
        for (const QVariant& e : *entries) {
            QWidget* chip = UserDetailSeams::shared().tagChip(kind, industryId, e.toMap());
            if (!chip) continue;
            chip->setParent(cell->contentView());
            // On a screen of 375 the limit is 355. With left at 50 and chips 100 wide, two start
            // at 50 and 158; the third would reach 266 + 100 = 366 and wraps. The test x > left
            // keeps a chip wider than the whole row from wrapping off an empty line.
            if (x + chip->width() > detailScreenWidth() - 20 && x > left) {
                x = left;
                y = bottom + 8;
            }
            chip->move(int(x), int(y));
            // Qt hides a widget when its parent changes, so the chip has to be shown again.
            chip->show();
            x += chip->width() + 8;
            // Keeps the lowest side of the chips so far, so a new row and the cell's height clear
            // the tallest chip and not just the last one.
            bottom = std::max(bottom, y + chip->height());
        }
        PNView::setSize(cell, QSizeF(detailScreenWidth(), bottom + 8));
        addStaticCell(cell, nullptr);
        return;
    }
    QStringList names;
    if (entries) {
        for (const QVariant& e : *entries) names << e.toMap().value(QStringLiteral("tag_name")).toString();
    } else {
        names << QStringLiteral("无");
    }
    QLabel* tags = detailLabel(cell->contentView(), names.join(QStringLiteral("  ")), detailSystemFont(15),
                               QStringLiteral("black"));
    tags->setWordWrap(true);
    // Width first, then adjustSize(): the cell's height below is taken from the wrapped label.
    tags->setFixedWidth(int(std::max(0.0, detailScreenWidth() - PNView::rightSide(label) - 20)));
    tags->adjustSize();
    tags->move(int(PNView::rightSide(label)), 5);
    PNView::setSize(cell, QSizeF(detailScreenWidth(), entries ? PNView::bottomSide(tags) + 8 : 28));
    addStaticCell(cell, nullptr);
}

void UserDetail_VC::_buildButton() {
    // The view may have no width yet, in which case the screen's width is used to centre the
    // buttons.
    const double w = viewWidth() > 0 ? viewWidth() : detailScreenWidth();
    auto* block = new QWidget;
    double bottom = 0;
    // Centres a button in the block, moves bottom down to its lower side and records its title for
    // shownButtons(). With a call button 44 high placed at 15, bottom becomes 59 and the send
    // button goes to 74.
    const auto place = [&](platform::Button* button, double y) {
        button->setParent(block);
        PNView::setPosition(button, QPointF((w - PNView::width(button)) / 2, y));
        bottom = PNView::bottomSide(button);
        buttons_ << button->title(platform::ControlStateFlag::Normal);
    };
    // The button is offered only if callActions() has an entry at build time; _handleMakecall
    // works the list out again on the tap, since it may have changed by then.
    if (!isOwnPage() && !callKinds().isEmpty()) {
        platform::Button* call = UICommonButton::buildCommonButtonWithTitle(kCallTitle);
        call->onTouchUpInside(platform::guard(this, [this] {
            _handleMakecall();
        }));
        place(call, 15);
    }
    platform::Button* send = UICommonButton::buildWhiteButtonWithTitle(kSendTitle);
    send->onTouchUpInside(platform::guard(this, [this] {
        _handleSendmsg();
    }));
    // Without a call button bottom is still 0, so the send button sits at 15 on another person's
    // page and at 20 on the user's own.
    place(send, isOwnPage() ? 20 : bottom + 15);
    PNView::setSize(block, QSizeF(w, bottom + 15));
    addStaticHeader(block, nullptr);
}

// --- actions ---

std::optional<QStringList> UserDetail_VC::filtersOidsForNoneAuthorize(const QString& uid) {
    const auto mine = CD_OrganizationUserManager::getOrganizationUsersByUid(GetData::data().myUid());
    QStringList out;
    for (const auto& row : mine) {
        if (!row) continue;
        // Membership below level 300 rules an organisation out, and so does the person already
        // being in it. The result is what the chooser must leave out, not what it may show.
        if (row->org_user_level() < kManagerLevel ||
            CD_OrganizationUserManager::getOrganizationUserByUid(uid, row->org_id()))
            out << row->org_id();
    }
    // Of three memberships with two ruled out, those two are returned; with all three ruled out
    // the answer is nullopt. Having no membership also gives nullopt, since 0 equals 0. An empty
    // list therefore means that nothing is ruled out, and callers must not mix the two up.
    if (out.size() == mine.size()) return std::nullopt;
    return out;
}

std::optional<QStringList> UserDetail_VC::filtersQidsForNoneAuthorize(const QString& uid) {
    const auto quns = CD_QunManager::getAllQuns();
    const QString me = GetData::data().myUid();
    QStringList out;
    for (const auto& qun : quns) {
        if (!qun) continue;
        // Same scheme as for organisations, but the right to invite comes from owning the qun, not
        // from a level.
        if (qun->uid() != me || CD_QunUserManager::getQunUserByUid(uid, qun->qid())) out << qun->qid();
    }
    if (out.size() == quns.size()) return std::nullopt;
    return out;
}

// Makes the entries afresh from the stores and seams at each call. An entry appears only if its
// action can be carried out now, so a missing seam or a nullopt filter removes the item instead of
// leaving a dead one.
AlertActions UserDetail_VC::menuActions() {
    const UserDetailSeams& seams = UserDetailSeams::shared();
    const QString uid = uid_;
    AlertActions items;
    const auto friendRow = CD_FriendGroupUserManager::getFriendGroupUserByUid(uid_);
    // A friend row without a belongId does not count as friendship here, and the person is then
    // offered the invitation instead.
    if (friendRow && !friendRow->belongId().isEmpty()) {
        items.append({kDeleteFriend, [this, uid] {
                          // Prepared before the question is shown, so the confirmation itself
                          // holds just this guarded step and the uid. The page is left as soon as
                          // the deletion has been requested, without waiting for its result.
                          const auto leave = platform::guard(this, [this] { back(); });
                          AlertView_Alert::alertYesAndNoWithTitle(
                              user_ ? user_->displayName() : QString(),
                              QStringLiteral("您确定删除该好友吗？"), [leave, uid] {
                                  GetData::data().deleteMyFriendByUid(uid, {});
                                  leave();
                              });
                      }});
    } else {
        items.append({kInviteFriend,
                      [uid] { GetData::data().addFriendByUid(uid, QString(), QString(), {}); }});
    }
    if (seams.addOrganizationMember && filtersOidsForNoneAuthorize(uid_)) {
        items.append({kAddToOrg, [this, uid] {
                          // The filters are worked out again on the tap, because the stores may
                          // have changed while the menu was open; if nothing is left to choose,
                          // the tap does nothing.
                          if (const auto filters = filtersOidsForNoneAuthorize(uid))
                              _addUserToOrganizationWithFilers(*filters);
                      }});
    }
    if (seams.chooseQun && seams.inviteUsersToQun && filtersQidsForNoneAuthorize(uid_)) {
        items.append({kInviteToQun, [this, uid] {
                          if (const auto filters = filtersQidsForNoneAuthorize(uid))
                              _addUserToQunWithFilterOids(*filters);
                      }});
    }
    // The map item only where what it opens is installed.
    const bool attended = seams.isMapAttended && seams.isMapAttended(uid_);
    // The two map items exclude each other. If the person is attended but openFootprint is not
    // installed, neither appears, because asking again would make no sense.
    if (attended && seams.openFootprint) {
        items.append({kViewTrip, [uid] {
                          if (const auto& open = UserDetailSeams::shared().openFootprint) open(uid);
                      }});
    } else if (!attended && seams.askForMapAttention) {
        items.append({kAskMap, [uid] {
                          if (const auto& ask = UserDetailSeams::shared().askForMapAttention)
                              ask(uid);
                      }});
    }
    return items;
}

QStringList UserDetail_VC::menuItems() { return alertActionTexts(menuActions()); }

// Lists the possible calls in the fixed order conference, phone, app. The handlers hold copies of
// uid and entry context and do not touch the page, so they still work if it goes away while the
// choice is open.
AlertActions UserDetail_VC::callActions() const {
    const QString belong = user_ ? user_->belongId() : QString();
    const QString uid = uid_;
    const PNEnterInfo entry = enterInfo_ ? *enterInfo_ : PNEnterInfo();
    AlertActions kinds;
    if (ShareMethods::canCallReturnWithOptUid(uid_, belong))
        kinds.append({kCallConference, [uid, entry] {
                          ShareMethods::phoneCallReturnWithOptUid(uid, QString(), 0, entry);
                      }});
    if (ShareMethods::canPhoneWihtOptUid(uid_, belong))
        kinds.append(
            {kCallPhone, [uid, entry] { ShareMethods::phoneWithOptUid(uid, QString(), entry); }});
    // The in-app call of the chat screens, the one way to call a person in the app.
    if (ChatScreenServices::shared().callUser) {
        kinds.append({kCallApp, [uid, entry] {
                          if (const auto& call = ChatScreenServices::shared().callUser)
                              call(uid, entry.getDictionaryObject());
                      }});
    }
    return kinds;
}

QStringList UserDetail_VC::callKinds() const { return alertActionTexts(callActions()); }

AlertView_Choose* UserDetail_VC::_onMenuClickEvent() {
    return AlertView_Choose::alertWithTitle(title(), menuActions(), this);
}

// Pushes the chooser and, once an organisation is picked, asks for confirmation before sending the
// request. Name, uid and row are copied now, so a later rebuild of this page cannot change whom
// the confirmation is about.
void UserDetail_VC::_addUserToOrganizationWithFilers(const QStringList& filterOids) {
    auto* chooser = new OrganizationChoose_VC;
    chooser->setFilterOids(filterOids);
    const QString uid = uid_;
    // This is the text as shown in the header, remark included, such as "Li(Boss)".
    const QString shownName = nameLbl_ ? nameLbl_->text() : QString();
    const std::shared_ptr<CD_User_Protocol> member = fUser_;
    chooser->chosenCallback = [uid, shownName, member](OrganizationChoose_VC* vc) {
        // Just the first chosen organisation is used. An empty choice or one no longer stored ends
        // here, with the chooser still open.
        const QStringList oids = vc->chooseOids();
        const auto org = oids.isEmpty() ? nullptr : CD_OrganizationManager::getOrganizationByOrgId(oids.first());
        if (!org) return;
        // The chooser may be gone by the time the user confirms; QPointer then reads as null and
        // the step back is skipped.
        QPointer<OrganizationChoose_VC> chooserRef(vc);
        const QString orgId = org->org_id();
        AlertView_Alert::alertYesAndNoWithTitle(
            kDetailConfirm,
            QStringLiteral("您确定添加[%1]到[%2]组织?").arg(shownName, org->org_name()),
            [uid, member, orgId, chooserRef] {
                // The person goes in under the name the user knows him by (his friend row's).
                UserDetailSeams::shared().addOrganizationMember(
                    orgId, member, [uid](const QStringList& added) {
                        // Success is the person among the members the server added, not the bare
                        // code.
                        UINotify::notifyBottomWithText(added.contains(uid) ? kAdded : kAddFailed);
                    });
                if (chooserRef) chooserRef->back();
            });
    };
    BaseViewController::pushViewController(chooser, kAddToOrg);
}

// Like the organisation path, but the chooser comes from a seam and is closed through the callback
// it hands over. Both seams are tested first, since choosing a group is of no use without the
// means to invite.
void UserDetail_VC::_addUserToQunWithFilterOids(const QStringList& filterQids) {
    const UserDetailSeams& seams = UserDetailSeams::shared();
    if (!seams.chooseQun || !seams.inviteUsersToQun) return;
    const QString uid = uid_;
    const QString shownName = nameLbl_ ? nameLbl_->text() : QString();
    seams.chooseQun(kInviteToQun, filterQids, [uid, shownName](const QStringList& qids, std::function<void()> close) {
        const auto qun = qids.isEmpty() ? nullptr : CD_QunManager::getQunByQid(qids.first());
        if (!qun) return;
        const QString qid = qun->qid();
        AlertView_Alert::alertYesAndNoWithTitle(
            kDetailConfirm,
            QStringLiteral("您确定邀请[%1]加入[%2]群?").arg(shownName, qun->qun_name()),
            [uid, qid, close] {
                UserDetailSeams::shared().inviteUsersToQun(qid, {uid}, [](bool ok) {
                    UINotify::notifyBottomWithText(ok ? kInvited : kInviteFailed);
                });
                // Closes the chooser right after the request is sent; the notice about success or
                // failure follows on its own when the answer arrives.
                if (close) close();
            });
    });
}

// Replaces this page by the chat instead of stacking the chat on top. With list, chat, page on the
// stack the result is list, new chat, so going back leads to the list and not through an older
// chat. From list, page it is the same. The contact check runs first and stops everything when it
// fails.
void UserDetail_VC::_handleSendmsg() {
    const PNEnterInfo entry = enterInfo_ ? *enterInfo_ : PNEnterInfo();
    if (!ShareMethods::canContactForOrgNoDisturbByUid(uid_, entry)) return;
    platform::NavigationController* nav = rootNavController();
    if (!nav) return;
    QList<platform::ViewController*> stack = nav->viewControllers();
    if (!stack.isEmpty() && stack.last() == this) stack.removeLast();
    if (!stack.isEmpty() && ShareMethods::isChatViewForViewController(stack.last())) stack.removeLast();
    auto* chat = new UserChatEx_VC;
    chat->setUser(user_);
    // The chat is always given an entry context, an empty one if this page has none.
    chat->setEnterInfo(enterInfo_ ? enterInfo_ : std::make_shared<PNEnterInfo>());
    stack << chat;
    // The whole stack is set in one step, so the removed pages and the new chat change together.
    nav->setViewControllers(stack, true);
}

// The do-not-disturb refusal comes before any choice, so it covers every way of calling. It
// applies to rows of user type 2 that really are organisation members; the cast gives null for
// other rows, and these go straight on to the choices.
void UserDetail_VC::_handleMakecall() {
    if (user_ && user_->userType() == 2) {
        const auto member = std::dynamic_pointer_cast<CD_OrganizationUser>(user_);
        if (member && member->org_no_disturb()) {
            ShareMethods::showAlertBy(kDetailNoDisturbCall);
            return;
        }
    }
    const AlertActions kinds = callActions();
    if (kinds.isEmpty()) return;
    // The app call alone is made at once; any other way is offered, even alone.
    const bool onlyAppCall = kinds.size() == 1 && ChatScreenServices::shared().callUser;
    if (onlyAppCall) {
        kinds.first().handler();
        return;
    }
    AlertView_Choose::alertWithTitleIconType(QStringLiteral("请选择呼叫方式"), 1, kinds, nullptr);
}

// Opens the preview with the image already in the header and the address of the full avatar, which
// is empty when there is no person record.
void UserDetail_VC::_handleAvatarAction() {
    auto* avatar = qobject_cast<PNAvatarView*>(avatarView_);
    if (!avatar) return;
    PicturePreviewView::showPicture(avatar->avatarImage(), avatar, person_ ? person_->avatar_url() : QString(), {});
}
