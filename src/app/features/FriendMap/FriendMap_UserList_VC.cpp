/*
 * Sorts the people handed over by the map into page lists and shows each list as a table, and
 * builds the legend that explains the marker colours. The list controller works out every person's
 * relation and sign once, then gives each page its finished rows. A page turns them into table
 * cells only in viewLoaded. People are read once at loading, so setUsers has to come before that
 * on both the controller and the page. The legend needs no input and pairs its fixed images and
 * texts by index.
 */
#include "FriendMap_UserList_VC.h"

#include <QtWidgets/QLabel>

#include "FriendMapMarks.h"
#include "FriendMap_UserCell.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Contacts/UserDetail_VC.h"
#include "stores/CD_User.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

FriendMap_UserList_View::FriendMap_UserList_View(const QRectF& frame, QWidget* parent) : SNPageBarContent(parent) {
    setGeometry(frame.toRect());
}

// Reads users_ and the page's size once; rows set later do not reach the table.
void FriendMap_UserList_View::viewLoaded() {
    SNPageBarContent::viewLoaded();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_light_bg()));
    setPalette(pal);
    tableView_ = new UIDynamicTableView(QRectF(0, 0, width(), height()), platform::TableView::Style::Grouped, this);
    const double w = width();
    for (const auto& [person, sign] : users_) {
        // The person travels as the row's model, a shared pointer that keeps him alive as long as
        // the row. Width and sign are copied into the closure, which may run after this loop has
        // ended.
        tableView_->addCellWithModel(
            QVariant::fromValue(person),
            [w, sign = sign](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                auto* cell = new FriendMap_UserCell(QStringLiteral("cell"));
                cell->setUser(model.value<std::shared_ptr<CD_User>>(), sign, w);
                return cell;
            },
            [](UIDynamicCellOBJ* row, platform::TableViewCell*) {
                const auto p = row->model.value<std::shared_ptr<CD_User>>();
                if (p)
                    UserDetail_VC::open(p->uid(), p,
                                        std::make_shared<PNEnterInfo>(PNEnterInfo::FriendMap, QStringLiteral("0")));
            });
    }
    tableView_->reloadData();
    tableView_->show();
}

FriendMap_UserList_VC::FriendMap_UserList_VC(QObject* parent) : BaseViewController(parent) {}

// An unknown title, or one whose page is not built yet, gives null.
FriendMap_UserList_View* FriendMap_UserList_VC::page(const QString& title) const { return pages_.value(title); }

// Needs pageBar_ to exist. Pages are kept by title, so a second page of the same title would take
// the first one's place in pages_.
SNPageBarItem* FriendMap_UserList_VC::build_userlist_view_title(const QString& title,
                                                                const QList<FriendMap_UserList_View::Row>& users) {
    auto* content = new FriendMap_UserList_View(QRectF(0, 0, viewWidth(), viewHeight() - kPageBarHeight));
    // Set before the content is handed to the bar, so viewLoaded finds the rows whenever it is
    // run.
    content->setUsers(users);
    pages_.insert(title, content);
    auto* item = new SNPageBarItem(title);
    item->setContentView(content);
    pageBar_->addItem(item);
    return item;
}

void FriendMap_UserList_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("附近在线人员"));
    // Signs are looked up by name, so their images are registered before any row is built.
    FriendMapMarks::installImages();
    QList<FriendMap_UserList_View::Row> all, friends, orgs, quns;
    for (const auto& person : users_) {
        if (!person) continue;
        const FriendMapMarks::Relation r = FriendMapMarks::relationOf(*person);
        // One row serves all lists: a friend who also shares a group lands in friends, quns and
        // all, with the same single sign on each page.
        const FriendMap_UserList_View::Row row{person, FriendMapMarks::signImageName(r)};
        if (r.isFriend) friends << row;
        if (r.inOrganization) orgs << row;
        if (r.inQun) quns << row;
        all << row;
    }
    pageBar_ = new SNPageBar(QRectF(0, 0, viewWidth(), kPageBarHeight), view());
    // The lists must follow the order of kPageTitles: index 2 is the organisation page, index 3
    // the group page.
    build_userlist_view_title(kPageTitles[0], all);
    build_userlist_view_title(kPageTitles[1], friends);
    build_userlist_view_title(kPageTitles[2], orgs);
    build_userlist_view_title(kPageTitles[3], quns);
    pageBar_->show();
    pageBar_->layoutSubviews();
    // Index 0 is the page of everyone; it can be selected only after the items are added.
    pageBar_->selectItemWithIndex(0, false, true);
    pageBar_->relayout();
}

ColorExplainViewController::ColorExplainViewController(QObject* parent) : BaseViewController(parent) {}

void ColorExplainViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("颜色说明"));
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view()->setPalette(pal);
    FriendMapMarks::installImages();
    const double w = viewWidth();
    // Exactly as high as its rows, 4 * 55 = 220, so the notes can be placed right below.
    m_tableView = new UIDynamicTableView(QRectF(0, 0, w, kRowHeight * kImages.size()), platform::TableView::Style::Plain,
                                         view());
    // kImages sets the number of rows and kTexts is read at the same index, so both lists must
    // grow together.
    for (int i = 0; i < kImages.size(); ++i) {
        m_tableView->addCellWithModel(
            i,
            [w](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                const int row = model.toInt();
                auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("SimpleIdentify"));
                cell->resize(int(w), int(kRowHeight));
                cell->imageView()->setImage(platform::Images::named(kImages[row]));
                cell->textLabel()->setText(kTexts[row]);
                return cell;
            },
            [](UIDynamicCellOBJ*, platform::TableViewCell* cell) {
                // Rows have no action; the tap's highlight is just taken off again.
                if (cell) cell->setSelected(false, true);
            });
    }
    m_tableView->reloadData();
    m_tableView->show();
    const QColor grey = QColor::fromRgbF(0.6, 0.6, 0.6);
    // QRect::bottom() is the last row of pixels inside, 219 for a height of 220, hence the one
    // added.
    double top = m_tableView->geometry().bottom() + 1;
    for (const QString& text : {QStringLiteral("人员列表中图标"), QStringLiteral("右下角圆点颜色涵义同上")}) {
        auto* label = new QLabel(text, view());
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, grey);
        label->setPalette(lp);
        label->adjustSize();
        const bool first = text == QStringLiteral("人员列表中图标");
        // The first note is centred 50 below the table, the second follows 5 below the first. With
        // 16 high labels: 220 + 50 - 8 = 262, then 278 + 5 = 283.
        const double y = first ? top + 50 - label->height() / 2.0 : top + 5;
        label->move(int(w / 2 - label->width() / 2.0), int(y));
        label->show();
        top = label->geometry().bottom() + 1;
    }
}
