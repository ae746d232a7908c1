/*
 * Shows a discussion group as a table of detail rows and, behind one of them, a table of its
 * members. The detail table is filled first from the model the screen was given and again through
 * takeGroup when the logic brings a group. A row's type decides its height, its look and what a
 * tap does. Both screens read the group's id and tag type in viewDidLoad, so setDiscussionModel
 * must be called before the view loads. Member cells are reused: setUser rebuilds their content,
 * and life_ lets a late tag answer find out that its member is no longer the one shown.
 */
#include "DiscussionDetail_ViewController.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/DiscussionLogic.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Tag/Logic/HobbyAndIntrestBaseLogic.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagButton.h"
#include "stores/CD_User.h"
#include "stores/HobbyAndInterestModelBase.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

constexpr double kDiscussionDetailRowHeight = 44;
// This is the leave button's 46 with the 10 above it and 10 below, so the button's geometry in
// cellForRow has to change along with it.
constexpr double kDiscussionDetailButtonRowHeight = 66;
constexpr double kDiscussionStripHeight = 20;
// Chips are placed at y = 1 in the strip of 20, which leaves one pixel above and below.
constexpr double kDiscussionChipHeight = 18;
constexpr double kDiscussionChipSpace = 10;

}  // namespace

// --- Detail ---

DiscussionDetail_ViewController::DiscussionDetail_ViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

QString DiscussionDetail_ViewController::createTimeText(double ms) {
    // The cast drops any fraction of a millisecond. A time of 0 gets no special treatment and
    // reads 1970-01-01 00:00 on a device set to UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(ms)).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Tags and city come from the screen's own model, the creation time and both counts from the
// brought one. Tags "a" and "b" are shown as "a | b". The list order is the order on screen, and
// the last number in each entry is the type that the table methods act on.
QList<DetailCellData> DiscussionDetail_ViewController::buildRows(const DiscussionModel& own,
                                                                 const DiscussionModel& brought) {
    return {
        {QStringLiteral("热聊标签"), own.arrTagNames.join(QStringLiteral(" | ")), 0},
        {QStringLiteral("创建时间"), createTimeText(brought.fCreateTime), 0},
        {QStringLiteral("创建地点"), own.strCityName, 0},
        {QStringLiteral("访问人数"), QStringLiteral("%1人").arg(brought.iVisitUserCount), 0},
        {QStringLiteral("在线人数"), QStringLiteral("%1人").arg(brought.iOnlineUserCount), 1},
        {kLeaveTitle, QStringLiteral(""), 2},
    };
}

void DiscussionDetail_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    attachLeftBackButton();
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // The own model serves as both arguments here, so the table has all its rows while the request
    // is under way.
    rows_ = buildRows(discussionModel_, discussionModel_);
    reloadData();
    DiscussionHandler::discussLogic(discussionModel_.tagType)
        .getDiscussionGroupDetailByDGId(discussionModel_.strDGId, platform::guard(this, [this](const std::optional<DiscussionModel>& group) {
            // No group (none stored, or the server refused): the rows shown stay.
            if (group) takeGroup(*group);
        }));
}

// Only the rows change. discussionModel_ stays as it was set, and the member list and the leave
// request go on using it.
void DiscussionDetail_ViewController::takeGroup(const DiscussionModel& brought) {
    rows_ = buildRows(discussionModel_, brought);
    reloadData();
}

qreal DiscussionDetail_ViewController::heightForRow(platform::TableView*, const platform::IndexPath& ip) {
    // value() gives a default row for an index past the end, which has type 0 and so the plain
    // height.
    return rows_.value(ip.row).type == 2 ? kDiscussionDetailButtonRowHeight : kDiscussionDetailRowHeight;
}

platform::TableViewCell* DiscussionDetail_ViewController::cellForRow(platform::TableView* tv,
                                                                     const platform::IndexPath& ip) {
    const DetailCellData row = rows_.value(ip.row);
    // A new cell is made on each call and none is dequeued, so a leave button or a disclosure
    // arrow cannot carry over to another row.
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Value1, QStringLiteral("tableCell"));
    // The size is set before the content, because the button takes its width from the cell: 280 in
    // a cell 320 wide.
    cell->resize(tv->width(), int(heightForRow(tv, ip)));
    // Only the row that opens the member list answers a tap with a grey highlight, matching the
    // test in didSelectRow.
    cell->setSelectionStyle(row.type == 1 ? platform::TableViewCell::SelectionStyle::Gray
                                          : platform::TableViewCell::SelectionStyle::None);
    if (row.type == 2) {
        auto* button = new platform::Button(cell->contentView());
        button->setObjectName(QStringLiteral("leaveDiscussion"));
        button->setGeometry(20, 10, cell->width() - 40, 46);
        button->setCornerRadius(5);
        button->setTitle(row.title);
        button->setTitleColor(Qt::white);
        // The theme's colour, and its pressed shade while a finger is on the button.
        PNButton::setBackgroundColorNormal(button, PNString::color(PNColor::c()->pn_common()));
        PNButton::setBackgroundColorActive(button, PNString::color(PNColor::c()->pn_common_p()));
        button->onTouchUpInside(platform::guard(this, [this] {
            askLeave();
        }));
        // The button row ends here, without texts or a bottom line.
        return cell;
    }
    cell->textLabel()->setText(row.title);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(QStringLiteral("color: rgb(105,105,105);"));
    cell->detailTextLabel()->setText(row.content);
    cell->detailTextLabel()->setFont(PNFont::font().pn_middle());
    cell->detailTextLabel()->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    if (row.type == 1) cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    PNView::attachBottomLine(cell);
    return cell;
}

void DiscussionDetail_ViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    // The leave row is acted on by its button, not by selection, so a tap beside the button does
    // nothing.
    if (rows_.value(ip.row).type != 1) return;
    auto* members = new DiscussionUserList_ViewController;
    // The model goes in before the push, since the member list asks for its users by this model
    // when its view loads.
    members->setDiscussionModel(discussionModel_);
    BaseViewController::pushViewController(members, kMembersTitle);
}

void DiscussionDetail_ViewController::askLeave() {
    auto* ask = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), kLeaveAsk);
    // The confirm handler keeps its own copy of the group, so the id and tag type do not depend on
    // this screen still being there when the user answers.
    const DiscussionModel group = discussionModel_;
    // This is handed to the exit request as its completion and is not run when the user confirms.
    auto closeBoth = platform::guard(this, [this] {
        // The detail screen and the group chat under it both close.
        platform::NavigationController* nav = navigationController();
        if (!nav) return;
        // The navigation controller was fetched once, before the first pop takes this screen off
        // the stack. The first pop has no animation, so the user sees a single move back past both
        // screens.
        nav->popViewController(false);
        nav->popViewController(true);
    });
    ask->setConfirmHandler([closeBoth, group] {
        DiscussionHandler::discussLogic(group.tagType).exitDiscussionGroupByDGId(group.strDGId, closeBoth);
    });
}

// --- Member cell ---

DiscussionUserList_Cell::DiscussionUserList_Cell(const QString& reuseIdentifier, double width)
    : UITableViewCellEx(Style::Default, reuseIdentifier) {
    // setUser centres the avatar by the cell's height and layoutTags measures by its width, so the
    // size must be set before either runs.
    resize(int(width), int(kRowHeight));
    setBackgroundColor(Qt::white);
}

QList<std::shared_ptr<HobbyAndInterestModelBase>> DiscussionUserList_Cell::ordered(
    QList<std::shared_ptr<HobbyAndInterestModelBase>> tags, const QStringList& groupNames) {
    // The names are walked backwards because each match is put at the front. With tags a, b, c and
    // group names c, b, the first step gives b, a, c and the second c, b, a. Tags outside the
    // group keep their order among themselves, and group names the member does not have are passed
    // over.
    for (auto name = groupNames.crbegin(); name != groupNames.crend(); ++name) {
        const auto it = std::find_if(tags.begin(), tags.end(), [&](const auto& t) { return t && t->strTagName == *name; });
        if (it == tags.end()) continue;
        // The shared pointer is copied before erase, which destroys the element the iterator
        // refers to.
        const auto tag = *it;
        tags.erase(it);
        tags.prepend(tag);
    }
    return tags;
}

QStringList DiscussionUserList_Cell::chipTitles() const {
    QStringList titles;
    if (!strip_) return titles;
    for (TagButton* chip : strip_->findChildren<TagButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (chip->model()) titles << chip->model()->strTagName;
    }
    return titles;
}

// Fills a new or a reused cell from scratch: old content goes, then avatar and name are built,
// then tags are laid out from the store or fetched. A null user leaves the name empty and the cell
// without tags.
void DiscussionUserList_Cell::setUser(const std::shared_ptr<CD_User>& user, qint64 tagType) {
    user_ = user;
    tagType_ = tagType;
    life_ = std::make_shared<int>(0);  // a fetch for the member shown before lays out nothing
    PNView::removeAllSubviews(contentView());
    // The strip was among the subviews just removed, so the pointer is cleared before layoutTags
    // could use it again.
    strip_ = nullptr;
    avatarView_ = new PNAvatarViewEx(user, contentView());
    // Presses pass through the avatar to the row beneath, so a tap on it selects the member like a
    // tap elsewhere. The chips are set up the same way.
    avatarView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarView_->move(10, (height() - avatarView_->height()) / 2);
    avatarView_->setEnterInfo(TagManagerHandler::shared().enterInfoWithTagType(tagType, false));
    avatarView_->show();
    nameLbl_ = new QLabel(contentView());
    nameLbl_->setObjectName(QStringLiteral("memberName"));
    // A name that contains markup is shown as it was typed.
    nameLbl_->setTextFormat(Qt::PlainText);
    nameLbl_->setFont(PNFont::font().pn_small());
    const QString name = user ? user->displayName() : QString();
    // The name is shortened with an ellipsis to 130 pixels first, and the label then shrinks to
    // the resulting text.
    nameLbl_->setText(nameLbl_->fontMetrics().elidedText(name, Qt::ElideRight, int(kNameMaxWidth)));
    nameLbl_->adjustSize();
    nameLbl_->move(avatarView_->x() + avatarView_->width() + 10, avatarView_->y());
    nameLbl_->show();
    PNView::attachBottomLine(this);
    HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagType);
    if (!logic || !user) return;
    QList<std::shared_ptr<HobbyAndInterestModelBase>> stored;
    for (const auto& t : logic->getTagListFromDbBy(user->uid())) stored << std::make_shared<HobbyAndInterestModelBase>(t);
    // Stored tags are used as they are; only a member with none stored causes a fetch.
    if (!stored.isEmpty()) {
        layoutTags(stored);
        return;
    }
    // The answer holds only a weak reference to life_. When the cell is given another member,
    // life_ is replaced, the old value is freed and lock() fails, so tags of the earlier member
    // are not drawn under the new name.
    const std::weak_ptr<int> shown = life_;
    logic->getTagListBy(user->uid(), platform::guard(this, [this, shown](const HobbyAndIntrestDelegate::TagList& list) {
        if (!shown.lock()) return;
        QList<std::shared_ptr<HobbyAndInterestModelBase>> fetched;
        for (const auto& t : list) fetched << std::make_shared<HobbyAndInterestModelBase>(t);
        layoutTags(fetched);
    }));
}

// Replaces the whole strip on each call. An empty list removes the old strip and makes no new one.
void DiscussionUserList_Cell::layoutTags(const QList<std::shared_ptr<HobbyAndInterestModelBase>>& tags) {
    if (strip_) {
        strip_->deleteLater();
        strip_ = nullptr;
    }
    if (tags.isEmpty() || !avatarView_) return;
    const int left = avatarView_->x() + avatarView_->width() + 10;
    strip_ = new QWidget(contentView());
    strip_->setObjectName(QStringLiteral("tagStrip"));
    // The strip leaves 40 free at the right. In a cell 320 wide with an avatar 40 wide at x = 10,
    // left is 60 and the strip gets 220; a very narrow cell gives 0 instead of a negative width.
    const int stripWidth = std::max(0, width() - left - 40);
    // The strip's lower edge lines up with the avatar's, while the name sits at the avatar's top.
    strip_->setGeometry(left, avatarView_->y() + avatarView_->height() - int(kDiscussionStripHeight), stripWidth,
                        int(kDiscussionStripHeight));
    QFont font;
    font.setPixelSize(12);
    const QColor color = TagManagerHandler::shared().tagColorWithTagType(tagType_, true);
    double x = 0;
    // The group's tags come first, so they are the last to be lost when the strip runs out of
    // room.
    for (const auto& tag : ordered(tags, searchedTagNames_)) {
        auto* chip = new TagButton(strip_);
        chip->setButtonHeight(float(kDiscussionChipHeight));
        chip->setButtonMinWidth(40);
        chip->setTitleHorizontalBorderSpace(8);
        chip->setTitleLabelFont(font);
        chip->setNormalColor(color);
        chip->setModel(tag);
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The gap after the chip counts too. In a strip of 220 with chips 60 wide, chips go to x =
        // 0, 70 and 140; a fourth would need 280.
        if (x + chip->width() + kDiscussionChipSpace > stripWidth) {
            // The first chip that does not fit ends the strip.
            chip->deleteLater();
            break;
        }
        chip->move(int(x), 1);
        chip->show();
        x += chip->width() + kDiscussionChipSpace;
    }
    // A widget added to a parent that is already visible stays hidden until it is shown, which
    // matters when the tags arrive after the cell is on screen.
    strip_->show();
}

// --- Member list ---

DiscussionUserList_ViewController::DiscussionUserList_ViewController(QObject* parent) : BaseViewController(parent) {}

void DiscussionUserList_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    const QRectF frame = platform::ScreenMetrics::applicationFrame();
    tableView_ = new platform::TableView(platform::TableView::Style::Plain, view());
    tableView_->setGeometry(0, 0, int(frame.width()), int(frame.height() - 41));
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setRowHeight(DiscussionUserList_Cell::kRowHeight);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
    DiscussionHandler::discussLogic(discussionModel_.tagType)
        .getUserListByDGId(discussionModel_.strDGId,
                           platform::guard(this, [this](const std::optional<QList<std::shared_ptr<CD_User>>>& users) {
                               // A missing answer is treated as an empty list, so the table then
                               // has no rows.
                               users_ = users.value_or(QList<std::shared_ptr<CD_User>>());
                               tableView_->reloadData();
                           }));
}

platform::TableViewCell* DiscussionUserList_ViewController::cellForRow(platform::TableView* tv,
                                                                       const platform::IndexPath& ip) {
    auto* cell = qobject_cast<DiscussionUserList_Cell*>(tv->dequeueReusableCell(QStringLiteral("userCell")));
    // A dequeued cell keeps the width it was made with; only a new one takes the table's current
    // width.
    if (!cell) cell = new DiscussionUserList_Cell(QStringLiteral("userCell"), tv->width());
    // The group's names must be in place before setUser, which may lay out stored tags at once and
    // orders them by these names.
    cell->setSearchedTagNames(discussionModel_.arrTagNames);
    cell->setUser(users_.value(ip.row), discussionModel_.tagType);
    return cell;
}

void DiscussionUserList_ViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    const auto user = users_.value(ip.row);
    // An index past the end gives a null user, and no screen is opened for it.
    if (!user) return;
    auto* detail = new UserDetail_VC;
    detail->setUid(user->uid());
    detail->setEnterInfo(TagManagerHandler::shared().enterInfoWithTagType(discussionModel_.tagType, false));
    BaseViewController::pushViewController(detail, true);
}
