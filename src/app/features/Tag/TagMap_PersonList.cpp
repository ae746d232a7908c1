/*
 * Shows the people found by a tag search as rows ordered by distance, nearest first. The screen
 * hands its values to the list view once, at load; the list builds a cell per person and fills it
 * through setUser, which reads the local tag tables for likes and tags. A tap goes back to the
 * list by row number and opens a chat or the person's details. The setters only store values,
 * apart from setUsers, which also sorts, and setRemindStr, which builds the header; rows change at
 * the next reloadData().
 */
#include "TagMap_PersonList.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "basescreens/ShareMethods.h"
#include "foundation/PNArrayExtension.h"
#include "Logic/TagManagerHandler.h"
#include "features/Chat/ChatHandler.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "stores/CD_User.h"
#include "TagButton.h"
#include "TagMapMarks.h"
#include "TagMapRules.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UIDynamicTableView.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {

constexpr double kPersonAvatar = 40;
constexpr double kPersonNameWidth = 130;

// Callers place the label by its width and height, so adjustSize() has to come after the font is
// set. The label lets mouse events through, so a tap on it reaches the row.
QLabel* personListLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // names come from other users
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->adjustSize();
    return label;
}

QFont personListFont(int pixels) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

// Metres from the stored current city to the person (a person without a position stands at
// 0, 0).
double personDistance(const CD_User& user) {
    // The stored city is read at each call, so a distance follows a change of city the next time
    // it is worked out.
    const City city = ShareMethods::currentCityFromLocal();
    return QGeoCoordinate(city.lat, city.lng).distanceTo(FriendMap_ViewController::positionOf(user));
}

}  // namespace

// --- Row ---

TagMap_PersonListCell::TagMap_PersonListCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {}

// Reports the chips on show; tags that did not fit in the row are not among them.
QStringList TagMap_PersonListCell::tagNames() const {
    QStringList out;
    for (TagButton* chip : chips_)
        if (chip->model()) out << chip->model()->strTagName;
    return out;
}

// Rebuilds the whole row from nothing. The searched tags and the volunteer mode are read here, so
// they have to be set before this call. A null user leaves an empty row.
void TagMap_PersonListCell::setUser(const std::shared_ptr<CD_User>& user, qint64 tagType, double width) {
    user_ = user;
    tagType_ = tagType;
    const int h = int(TagMapRules::kPersonRowHeight);
    resize(int(width), h);
    contentView()->resize(int(width), h);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Deleting the holder deletes the labels and chips inside it, so the pointers to them are
    // cleared below before anything can use them.
    delete holder_;
    holder_ = new QWidget(contentView());
    holder_->setGeometry(0, 0, int(width), h);
    holder_->show();
    chips_.clear();
    nameLbl_ = volunteerLbl_ = distanceLbl_ = likeLbl_ = nullptr;
    if (!user) return;
    TagMapMarks::installImages();

    auto* avatar = new PNAvatarViewEx(holder_);
    avatar->setGeometry(5, int(h / 2.0 - kPersonAvatar / 2), int(kPersonAvatar), int(kPersonAvatar));
    avatar->setUser(user);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->show();
    // QRect::right() and bottom() are the last pixel inside, hence the + 1 in the sums below. The
    // avatar covers x 5 to 45 and y 8 to 48, so the name starts at 44 + 1 + 5 = 50.
    const QRect a = avatar->geometry();

    nameLbl_ = personListLabel(holder_, user->displayName(), PNFont::font().pn_small(), Qt::black);
    if (nameLbl_->width() > kPersonNameWidth) {
        nameLbl_->setText(nameLbl_->fontMetrics().elidedText(user->displayName(), Qt::ElideRight, int(kPersonNameWidth)));
        nameLbl_->resize(int(kPersonNameWidth), nameLbl_->height());
    }
    nameLbl_->move(a.right() + 1 + 5, a.top());
    nameLbl_->show();
    // The badge needs both: a person who is a volunteer and a map in volunteer mode. It sits right
    // after the name, so it is placed once the name has its final width.
    if (user->is_volunteer() && isVolunteer_) {
        volunteerLbl_ = personListLabel(holder_, QStringLiteral(" 志愿者"), personListFont(10), QColor(77, 190, 30));
        volunteerLbl_->move(nameLbl_->geometry().right() + 1, nameLbl_->geometry().bottom() + 1 - volunteerLbl_->height());
        volunteerLbl_->show();
    }

    distanceLbl_ = personListLabel(holder_, TagMapRules::distanceText(personDistance(*user)), personListFont(12), Qt::gray);
    distanceLbl_->move(int(width - 5 - distanceLbl_->width()), a.top());
    distanceLbl_->show();

    HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagType);
    auto* pill = new QWidget(holder_);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill->setAutoFillBackground(true);
    QPalette pp = pill->palette();
    pp.setColor(QPalette::Window, QColor::fromRgbF(0.4, 0.8, 0.2));
    pill->setPalette(pp);
    auto* good = new platform::ImageView(pill);
    good->setImage(platform::Images::named(QStringLiteral("icon_good_small.png")));
    good->resize(12, 12);
    good->move(10, 9 - 6);
    // A kind without a logic shows 0 likes, and further down no tags.
    likeLbl_ = personListLabel(pill, TagMapRules::likeCountText(logic ? logic->getBeGoodCountByUid(user->uid()) : 0),
                               personListFont(12), Qt::white);
    likeLbl_->move(good->geometry().right() + 1 + 3, 9 - likeLbl_->height() / 2);
    // The width follows the text: the label starts at 25 and 10 are left after it, so a label 20
    // wide makes a pill of 55. The pill's right edge stays 5 from the row's edge.
    const int pillWidth = likeLbl_->geometry().right() + 1 + 10;
    pill->setGeometry(int(width - 5 - pillWidth), a.bottom() + 1 - 18, pillWidth, 18);
    pill->show();

    // The person's tags of the kind, the chosen ones first in the order they were chosen.
    const double x0 = a.right() + 1 + 5;
    // The chips get what is left between the avatar and the pill, so the pill has to be laid out
    // first. The area starts at y 29 and its chips at 1 inside it, which puts them at 30, level
    // with the pill.
    const double w = pill->x() - x0 - 5;
    auto* area = new QWidget(holder_);
    area->setAttribute(Qt::WA_TransparentForMouseEvents);
    area->setGeometry(int(x0), a.bottom() + 1 + 1 - 20, int(std::max(0.0, w)), 20);
    area->show();
    QList<HobbyAndInterestModelBase> tags = logic ? logic->getTagListFromDbBy(user->uid()) : QList<HobbyAndInterestModelBase>();
    // Going backwards makes the first chosen tag the last one moved, and so the first in the row.
    // With tags A, B, C and C, B chosen, moving B gives B, A, C and moving C gives C, B, A.
    for (qsizetype i = searched_.size() - 1; i >= 0; --i) {
        for (qsizetype j = 0; j < tags.size(); ++j) {
            if (tags[j].strTagName == searched_[i].strTagName) {
                PNArray::moveObjectToFirstAtIndex(tags, j);
                break;
            }
        }
    }
    double x = 0;
    const QColor normal = TagManagerHandler::shared().tagColorWithTagType(tagType, true);
    for (const auto& tag : tags) {
        auto* chip = new TagButton(area);
        chip->setButtonHeight(18);
        chip->setButtonMinWidth(40);
        chip->setTitleLabelFont(personListFont(12));
        chip->setTitleHorizontalBorderSpace(8);
        chip->setNormalColor(normal);
        chip->setModel(std::make_shared<HobbyAndInterestModelBase>(tag));
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The gap of 5 after a chip counts as well: in a width of 100 two chips of 45 just fit.
        // The loop stops at the first chip that does not, even if a shorter tag follows.
        if (x + chip->width() + 5 > w) {  // this one and every later one would not fit
            delete chip;
            break;
        }
        chip->move(int(x), 1);
        chip->show();
        chips_ << chip;
        x += chip->width() + 5;
    }
    PNView::attachTableViewLine(holder_, QPointF(0, h), width);
}

// --- List ---

TagMap_PersonListView::TagMap_PersonListView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    table_ = new UIDynamicTableView(QRectF(0, 0, frame.width(), frame.height()), platform::TableView::Style::Plain, this);
    table_->show();
}

// Each distance is measured once, before sorting, and not inside the comparison. Null entries are
// dropped, and people at equal distance keep the order they came in. The table still shows the old
// rows until reloadData().
void TagMap_PersonListView::setUsers(const QList<std::shared_ptr<CD_User>>& users) {
    QList<std::pair<double, std::shared_ptr<CD_User>>> measured;
    for (const auto& u : users)
        if (u) measured.append({personDistance(*u), u});
    std::stable_sort(measured.begin(), measured.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    users_.clear();
    for (const auto& m : measured) users_ << m.second;
}

void TagMap_PersonListView::setRemindStr(const QString& text) {
    remindStr_ = text;
    // Each call builds a new header at the view's current width, and header_ then points to the
    // label inside it.
    auto* header = new QWidget;
    header->resize(width(), 30);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    header->setPalette(pal);
    header_ = personListLabel(header, text, personListFont(12), Qt::gray);
    header_->move(5, 15 - header_->height() / 2);
    table_->tableView()->setTableHeaderView(header);
}

void TagMap_PersonListView::reloadData() {
    table_->tableItems().clear();
    const double w = width();
    // The tab's type is the user's own side; the rows show the likes and tags of its paired kind.
    const qint64 paired = TagManagerHandler::oppositeTagTypeWithTagType(tagType_);
    const bool volunteer = isVolunteer_;
    const QList<HobbyAndInterestModelBase> searched = searched_;
    for (int row = 0; row < users_.size(); ++row) {
        // The row number is captured, not the person; didSelectRow checks it again because users_
        // may have been replaced since the rows were built.
        const auto select = platform::guard(this, [this, row] { didSelectRow(row); });
        table_->addCellWithModel(
            QVariant::fromValue(users_[row]),
            [w, paired, volunteer, searched](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                auto* cell = new TagMap_PersonListCell(QStringLiteral("cell"));
                cell->setSearchedTagModels(searched);
                cell->setIsVolunteer(volunteer);
                cell->setUser(model.value<std::shared_ptr<CD_User>>(), paired, w);
                return cell;
            },
            [select](UIDynamicCellOBJ*, platform::TableViewCell* cell) {
                // Clears the highlight, so the row is not left marked after the other screen
                // closes.
                if (cell) cell->setSelected(false, true);
                select();
            });
    }
    table_->reloadData();
}

void TagMap_PersonListView::didSelectRow(int row) {
    if (row < 0 || row >= users_.size()) return;
    const std::shared_ptr<CD_User> person = users_[row];
    const auto enter = TagManagerHandler::shared().enterInfoWithTagType(tagType_, isVolunteer_);
    if (TagManagerHandler::isZeltaWithTagType(tagType_)) {
        // The chat needs an id. Without one the tap ends here, and the callback is not run either.
        if (person->uid().isEmpty()) return;
        ChatHandler::GoUserChatWithUser(person, enter);
    } else {
        UserDetail_VC::open(person->uid(), person, enter);
    }
    if (callback_) callback_(this);
}

// --- Screen ---

TagMap_PersonListVC::TagMap_PersonListVC(QObject* parent) : BaseViewController(parent) {}

// Copies the stored values into the list once, so they must be set before the screen loads.
// reloadData() comes after the setters because it builds the rows from what they stored.
void TagMap_PersonListVC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    listView_ = new TagMap_PersonListView(viewFrame(), view());
    listView_->setUsers(users_);
    listView_->setSearchedTagModels(searched_);
    listView_->setTagType(tagType_);
    listView_->setIsVolunteer(isVolunteer_);
    listView_->setRemindStr(remindStr_);
    listView_->reloadData();
    listView_->show();
}
