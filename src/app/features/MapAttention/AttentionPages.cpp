/*
 * Shows one of three lists of map attention relations: those the user attends, those who attend
 * the user, and ended ones. kind_ decides the store query, the cell type, the notice names and the
 * long-press menu. load() fills rows_ from the store once, and while the page is visible the add
 * and remove notices edit rows_ in place. Taps lead through goToFootprint() to a map screen
 * already on the navigation stack. Menu steps call the session or the store and leave rows_ alone;
 * a row goes when a removal notice comes back.
 */
#include "AttentionPages.h"

#include <QtCore/QLoggingCategory>

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>

#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"
#include "foundation/PNIconCodes.h"
#include "MapAttentionViewController.h"
#include "stores/CD_User_Protocol.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/NavigationController.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// One identifier is enough for the three cell types, since a page has a fixed kind and fills its
// table with one type.
const QString kAttentionCellId = QStringLiteral("SimpleTableIdentifier");
const QString kAttentionEndItem = QStringLiteral("解除关注");
const QString kAttentionBackItem = QStringLiteral("关注TA");
const QString kAttentionAskAgainItem = QStringLiteral("申请重新关注对方");
const QString kAttentionDeleteItem = QStringLiteral("删除");

// A relation as the relation notices carry it (the record's field names).
std::optional<MapAttentionUserListModel> attentionRelationOf(const QVariant& object) {
    // Notices can carry any object; one that is not a map gives no relation, and the callers then
    // ignore the notice.
    if (object.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap m = object.toMap();
    MapAttentionUserListModel r;
    r.myUid = m.value(QStringLiteral("myUid")).toString();
    r.calledUid = m.value(QStringLiteral("calledUid")).toString();
    r.callingUid = m.value(QStringLiteral("callingUid")).toString();
    r.createTime = m.value(QStringLiteral("createTime")).toDouble();
    r.disbandTime = m.value(QStringLiteral("disbandTime")).toDouble();
    r.attentionStatus = m.value(QStringLiteral("attentionStatus")).toLongLong();
    // The two uids identify a relation, so both are required. Other missing fields simply come out
    // as empty or zero.
    if (r.calledUid.isEmpty() || r.callingUid.isEmpty()) return std::nullopt;
    return r;
}

// Direction counts: A calling B is a different relation from B calling A. Times and status are
// left out, so a notice with newer values still finds its row.
bool attentionSamePair(const MapAttentionUserListModel& a, const MapAttentionUserListModel& b) {
    return a.calledUid == b.calledUid && a.callingUid == b.callingUid;
}

}  // namespace

// --- Cells ---

AttentionBaseCell::AttentionBaseCell(double nameWidth, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    avatar_ = new PNAvatarViewEx(QRectF(15, 4, 40, 40), this);
    avatar_->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::MapAttention, QString()));
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    QFont f = name_->font();
    f.setPixelSize(15);
    name_->setFont(f);
    QPalette pal = name_->palette();
    pal.setColor(QPalette::WindowText, QColor(80, 76, 71));
    name_->setPalette(pal);
    PNView::setFrame(name_, QRectF(70, 12, nameWidth, 20));
    PNView::attachTableViewLine(this, QPointF(0, 48), 2000);
}

// The uid is kept apart from the user object, so a person without a local record shows a blank
// name but can still be used by the map button and the long press.
void AttentionBaseCell::setUser(const QString& uid, std::shared_ptr<CD_User_Protocol> user) {
    uid_ = uid;
    user_ = std::move(user);
    avatar_->setUser(user_);
    name_->setText(user_ ? user_->displayName() : QString());
}

// Called from the constructors of the cells that have a map button; in the others mapBtn_ stays
// null. Only the size is set here, as the position depends on the row width and is set in
// resizeEvent().
void AttentionBaseCell::addMapButton(const QString& glyph) {
    mapBtn_ = new platform::Button(platform::Button::Type::Custom, this);
    mapBtn_->resize(40, 40);
    setMapGlyph(glyph);
}

void AttentionBaseCell::setMapGlyph(const QString& glyph) {
    mapBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(glyph, PNColor::c()->pn_common(), 25)));
}

// In a row 375 wide, a 40 by 40 button lands at x 325 and y 4. Cells without a map button skip the
// move.
void AttentionBaseCell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    // The right edge's middle 10 points in from the row's right end, at the row's middle.
    if (mapBtn_) mapBtn_->move(width() - 10 - mapBtn_->width(), 24 - mapBtn_->height() / 2);
}

// Accepting the event keeps it from going on to the parent widget.
void AttentionBaseCell::contextMenuEvent(QContextMenuEvent* e) {
    // A right-click stands for the long press.
    e->accept();
    if (onLongPress) onLongPress(this);
}

AttentionTableViewCell::AttentionTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : AttentionBaseCell(200, reuseIdentifier, parent) {
    addMapButton(PNIconCodes::E861);
    mapBtn_->onTouchUpInside([this] { clickCheckMapBtn(); });
}

// The flag marks the row whose uid is the saved current one. The glyph is set for both values,
// because a reused cell may still show the other one.
void AttentionTableViewCell::setInfo(const QString& uid, std::shared_ptr<CD_User_Protocol> user, bool attention) {
    setUser(uid, std::move(user));
    shown_ = attention;
    setMapGlyph(attention ? PNIconCodes::E82C : PNIconCodes::E861);
}

void AttentionTableViewCell::clickCheckMapBtn() { AttentionListPage::goToFootprint(uid_); }

AttentionedTableViewCell::AttentionedTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : AttentionBaseCell(150, reuseIdentifier, parent) {}

DisbandTableViewCell::DisbandTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : AttentionBaseCell(200, reuseIdentifier, parent) {
    addMapButton(PNIconCodes::E860);
    mapBtn_->onTouchUpInside([this] { clickHistoryMapBtn(); });
}

void DisbandTableViewCell::clickHistoryMapBtn() { AttentionListPage::goToFootprint(uid_); }

// --- Pages ---

AttentionListPage::AttentionListPage(Kind kind, QObject* parent) : BaseViewController(parent), kind_(kind) {}

// The notice handlers capture this, so they must be gone before the page is, even if it is
// destroyed while still showing.
AttentionListPage::~AttentionListPage() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// These strings must match the posted names exactly. endAttention() posts the first and
// forgetRelation() the third, and that is how this page drops its own row.
QString AttentionListPage::removalName() const {
    switch (kind_) {
    case Attention: return QStringLiteral("postDeleteOneAttention");
    case Attentioned: return QStringLiteral("postDeleteOneAttentioned");
    case Disband: break;
    }
    return QStringLiteral("postDeleteOneDisband");
}

QString AttentionListPage::additionName() const {
    switch (kind_) {
    case Attention: return QStringLiteral("postAddOneAttention");
    case Attentioned: return QStringLiteral("postAddOneAttentioned");
    case Disband: break;
    }
    return QStringLiteral("postAddOneDisband");
}

// Gives the other person of a relation. For a row where B calls the user, the Attentioned list
// shows B; in the other two lists the user is the caller, so the called side is shown.
QString AttentionListPage::uidOfRow(const MapAttentionUserListModel& r) const {
    return kind_ == Attentioned ? r.callingUid : r.calledUid;
}

void AttentionListPage::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Must be set before load(), which uses it for the queries and to spot the user's own
    // relation.
    me_ = GetData::data().myUid();
    // Lets the view take keyboard focus, without which the arrow keys would not reach it.
    view()->setFocusPolicy(Qt::StrongFocus);
    table_ = new platform::TableView(platform::TableView::Style::Plain, view());
    table_->setGeometry(0, 0, int(viewWidth()), int(viewHeight()));
    table_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table_->setDataSource(this);
    table_->setDelegate(this);
    // Each direction gets a recognizer of its own, and both report to swipTaped().
    for (const int direction : {platform::SwipeGestureRecognizer::Left, platform::SwipeGestureRecognizer::Right}) {
        auto* swipe = new platform::SwipeGestureRecognizer(table_, [this](platform::GestureRecognizer& g) {
            swipTaped(static_cast<platform::SwipeGestureRecognizer&>(g).recognizedDirection());
        });
        swipe->setDirection(direction);
    }
    // A key press goes to whichever widget has the focus, so both the view and the table are
    // watched.
    view()->installEventFilter(this);
    table_->installEventFilter(this);
    load();
    table_->show();
}

void AttentionListPage::load() {
    auto& store = MapAttentionUserListManager::shareInstance();
    switch (kind_) {
    case Attention: rows_ = store.getModelsByTypeCalling(MapAttentionUserListModel::kStatusActive, me_); break;
    case Attentioned: rows_ = store.getModelsByTypeCalled(MapAttentionUserListModel::kStatusActive, me_); break;
    case Disband: rows_ = store.getModelsByTypeCalling(MapAttentionUserListModel::kStatusEnded, me_); break;
    }
    // Looks for the relation in which the user is both sides, the own footprint. The Attention
    // list wants it on top, and the other two leave it out.
    qsizetype own = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].calledUid == me_ && rows_[i].callingUid == me_) own = i;
    if (kind_ == Attention) {
        if (own >= 0) {
            rows_.move(own, 0);
        } else if (GetData::myFootIsValid(me_)) {
            // The store has no own relation, but the footprint counts as valid, so a row is made
            // up for this list. It is put into rows_ only and is not saved here.
            MapAttentionUserListModel mine;
            mine.calledUid = mine.callingUid = mine.myUid = me_;
            mine.createTime = platform::nowSeconds();
            mine.attentionStatus = MapAttentionUserListModel::kStatusActive;
            rows_.prepend(mine);
        }
        // The uid whose row gets the marked map glyph; with no saved value it is empty.
        curAttentionUid_ = platform::UserDefaults::standard().stringForKey(GetData::mapAttentionedUidKey(me_)).value_or(QString());
    } else if (own >= 0) {
        rows_.removeAt(own);
    }
    if (table_) table_->reloadData();
}

// The notices are followed from here until the page disappears. The names depend on kind_, so a
// page hears only about its own list.
void AttentionListPage::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, removalName(), [this](const platform::Notification& n) { removeSomeone(n.object); });
    center.addObserver(this, additionName(), [this](const platform::Notification& n) { addSomeone(n.object); });
}

void AttentionListPage::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void AttentionListPage::removeSomeone(const QVariant& object) {
    const auto r = attentionRelationOf(object);
    if (!r) return;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Stops at the first row with the same pair; a notice about a pair that is not listed
        // changes nothing.
        if (!attentionSamePair(rows_[i], *r)) continue;
        rows_.removeAt(i);
        if (table_) table_->reloadData();
        return;
    }
}

void AttentionListPage::addSomeone(const QVariant& object) {
    const auto r = attentionRelationOf(object);
    if (!r) return;
    // The Attentioned and Disband lists have no pinned row, so a new relation simply goes on top.
    if (kind_ != Attention) {
        rows_.prepend(*r);
    } else {
        qsizetype at = -1;
        for (qsizetype i = 0; i < rows_.size(); ++i)
            if (attentionSamePair(rows_[i], *r)) at = i;
        if (at >= 0) {
            // A pair already listed is refreshed where it stands, so the row does not jump.
            rows_[at] = *r;
        } else {
            // Keeps the own footprint first, relying on load() having put it there. Adding B to
            // own, A gives own, B, A; without an own row the result is B, A.
            const bool own = !rows_.isEmpty() && rows_.first().isOwnFootprint();
            rows_.insert(own ? 1 : 0, *r);
        }
    }
    if (table_) table_->reloadData();
}

// The page does not switch tabs itself. It hands its kind, as a number, and the direction to
// whoever set the callback.
void AttentionListPage::swipTaped(int direction) {
    if (swipTapedCallback)
        swipTapedCallback({{QStringLiteral("index"), int(kind_)}, {QStringLiteral("direction"), direction}});
}

bool AttentionListPage::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys stand for the swipes: left shows the tab to the left.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left) {
            swipTaped(platform::SwipeGestureRecognizer::Right);
            // Returning true uses up the key, so the table does not act on it as well.
            return true;
        }
        if (key == Qt::Key_Right) {
            swipTaped(platform::SwipeGestureRecognizer::Left);
            return true;
        }
    }
    return BaseViewController::eventFilter(watched, event);
}

platform::TableViewCell* AttentionListPage::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    auto* cell = qobject_cast<AttentionBaseCell*>(tv->dequeueReusableCell(kAttentionCellId));
    if (!cell) {
        switch (kind_) {
        case Attention: cell = new AttentionTableViewCell(kAttentionCellId); break;
        case Attentioned: cell = new AttentionedTableViewCell(kAttentionCellId); break;
        case Disband: cell = new DisbandTableViewCell(kAttentionCellId); break;
        }
        // Gives a new cell its row size up front; the resize is also what places the map button.
        cell->resize(int(viewWidth()), int(kRowHeight));
        // One handler serves both the right-click and the long press. It takes the cell rather
        // than a row number, since a cell is reused for other rows.
        const auto pressed = platform::guard(this, [this](AttentionBaseCell* c) {
            longTapClicked(c);
        });
        cell->onLongPress = pressed;
        new platform::LongPressGestureRecognizer(cell, [pressed](platform::GestureRecognizer& g) {
            // A long press passes through several states; acting on the first alone opens the menu
            // once per press.
            if (g.state() == platform::GestureRecognizer::State::Began)
                pressed(qobject_cast<AttentionBaseCell*>(g.view()));
        });
    }
    // A row outside the list still gets a cell, because the table needs one, but no person is put
    // into it.
    if (ip.row < 0 || ip.row >= rows_.size()) return cell;
    const QString uid = uidOfRow(rows_[ip.row]);
    auto person = GetData::getUserInfoFromDBBy(uid);
    // Only the Attention list uses this cell type, so the cast also decides whether the
    // current-person mark applies.
    if (auto* mine = qobject_cast<AttentionTableViewCell*>(cell))
        mine->setInfo(uid, person, uid == curAttentionUid_);
    else
        cell->setUser(uid, person);
    return cell;
}

void AttentionListPage::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // Rows of people who attend the user open nothing, as that relation does not let the user see
    // their map.
    if (kind_ == Attentioned || ip.row < 0 || ip.row >= rows_.size()) return;
    goToFootprint(uidOfRow(rows_[ip.row]));
}

// Does not create a map screen. It takes the first one found on the stack, posts the uid to it and
// pops back to it; if there is none, or no navigation controller, nothing happens.
void AttentionListPage::goToFootprint(const QString& uid) {
    platform::NavigationController* nav = rootNavController();
    if (!nav) return;
    for (platform::ViewController* vc : nav->viewControllers()) {
        if (!isKindOf(vc, MapAttentionViewController::staticMetaObject)) continue;
        platform::NotificationCenter::defaultCenter().post(MapAttentionViewController::kPostMapAttentionChangeUser, uid);
        nav->popToViewController(vc, true);
        return;
    }
}

// Builds the menu for one person, with each entry's text and step side by side. In the Attentioned
// list, someone the user does not attend yet gets the follow-back entry and then the end entry;
// someone already attended gets the end entry alone.
AlertActions AttentionListPage::longPressActions(const QString& uid, const QString& title) {
    // An entry that asks first: its confirmation runs the step while the page lives.
    const auto confirmed = [this, uid, title](const QString& message,
                                              void (AttentionListPage::*step)(const QString&)) {
        // The step is a member pointer, so ending, asking again and deleting share this wrapper.
        // Choosing the entry only opens the question, and the step runs from its confirmation.
        const auto run = platform::guard(this, [this, uid, step] { (this->*step)(uid); });
        return [run, title, message] {
            AlertView_Alert::alertYesAndNoWithTitle(title, message, run);
        };
    };
    const AlertAction end{
        kAttentionEndItem,
        confirmed(kind_ == Attention ? QStringLiteral("您确定解除地图关注该好友吗？")
                                     : QStringLiteral("您确定解除该好友对我的关注吗？"),
                  &AttentionListPage::endAttention)};
    switch (kind_) {
    case Attention: return {end};
    case Attentioned: {
        // Looks up the opposite direction, the user calling this person, which the rows of this
        // list do not tell.
        const bool attended = MapAttentionUserListManager::shareInstance()
                                  .getModelBy(me_, uid, MapAttentionUserListModel::kStatusActive)
                                  .has_value();
        if (attended) return {end};
        // Following back goes straight to the request, whereas asking again in the ended list is
        // confirmed first.
        return {{kAttentionBackItem,
                 platform::guard(this, [this, uid] {
                     askAttention(uid);
                 })},
                end};
    }
    case Disband: break;
    }
    return {{kAttentionAskAgainItem, confirmed(QStringLiteral("您确定重新申请地图关注该好友吗？"),
                                               &AttentionListPage::askAttention)},
            {kAttentionDeleteItem,
             confirmed(QStringLiteral("删除后，不能再查看对方的历史记录，确定要删除"),
                       &AttentionListPage::forgetRelation)}};
}

// Takes the texts from the same builder as the menu, so the two cannot differ. The empty title
// does no harm, as no action is run.
QStringList AttentionListPage::longPressItems(const QString& uid) {
    return alertActionTexts(longPressActions(uid, QString()));
}

void AttentionListPage::longTapClicked(AttentionBaseCell* cell) {
    // The recognizer passes the result of a cast, which can be null.
    if (!cell) return;
    const QString title = cell->nameLabel()->text();
    AlertView_Choose::alertWithTitle(title, longPressActions(cell->uid(), title), this);
}

// The two arguments swap with the list. In the Attention list the user is the caller and uid is
// the called side; in the Attentioned list uid is the caller and the user is called.
void AttentionListPage::endAttention(const QString& uid) {
    GetData& session = GetData::data();
    if (kind_ != Attention) {
        session.disbandMapAttentionBy(me_, uid);
        return;
    }
    session.disbandMapAttentionBy(uid, me_);
    // The notice posted here is the one this page listens for, so removeSomeone() takes the row
    // out. It is posted only when the store holds an active own relation.
    if (uid == me_) {
        // The own footprint leaves the list at once, before the server answers.
        if (const auto own = MapAttentionUserListManager::shareInstance().getModelBy(
                me_, me_, MapAttentionUserListModel::kStatusActive))
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("postDeleteOneAttention"), own->toVariantMap());
    }
}

// Only sends the request; the rows stay as they are until a notice changes them.
void AttentionListPage::askAttention(const QString& uid) {
    GetData::data().askForMapAttentionBy(uid);
}

void AttentionListPage::forgetRelation(const QString& uid) {
    // Only the phone forgets it; the server is not told.
    auto& store = MapAttentionUserListManager::shareInstance();
    // Fetched before the deletion, because the notice below is built from this copy once the
    // stored record is gone. No status is passed, unlike the other lookups here.
    const auto relation = store.getModelBy(me_, uid);
    if (!relation) return;
    // A relation still stored stays in the list: it is not announced as gone.
    if (!store.deleteModel(*relation)) {
        qCWarning(lcDatabase) << "an ended foot relation could not be deleted";
        return;
    }
    // Posted only after a successful deletion. The Disband page receives it through removalName()
    // and drops the row.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("postDeleteOneDisband"),
                                                       relation->toVariantMap());
    ShareMethods::checkDisbandMapAttentionUserListAndNotification();
}
