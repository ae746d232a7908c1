/*
 * Lists the people of one map marker in a table over a dimmed backdrop. Construction pairs each
 * person of the leader's group with a sign and makes one table row per pair, so the list is fixed
 * from then on. A press outside the table hides the view, schedules its deletion and runs the
 * callback.
 */
#include "MapCallOutView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "FriendMapMarks.h"
#include "FriendMap_UserCell.h"
#include "features/Contacts/UserDetail_VC.h"
#include "stores/CD_User.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/UIDynamicTableView.h"
#include "ui/Window.h"

namespace {
// Both sides together: in a view of the default width the table leaves 15 at each edge.
constexpr double kSideMargin = 30;
const QColor kBorderColor(197, 197, 197);
}  // namespace

MapCallOutView::MapCallOutView(const QRectF& frame, std::shared_ptr<CD_User> leader, QWidget* parent)
    : QWidget(parent), leader_(std::move(leader)) {
    // The order matters: tableFrame() needs the width set here and the people _parseUsers()
    // collects.
    setGeometry(frame.toRect());
    _parseUsers();
    _initContentView();
    show();
    raise();
}

double MapCallOutView::tableHeightFor(int count) {
    // Five people give 5 * 56 = 280; six would need 336, so from there the height stays at 295 and
    // the rows scroll.
    return count < kScrollFrom ? count * kRowHeight : kScrollingHeight;
}

QRectF MapCallOutView::tableFrame() const {
    const double w = width() - kSideMargin;
    const double h = tableHeightFor(int(members_.size()));
    const QPointF centre(platform::ScreenMetrics::kDefaultWidth / 2.0, platform::ScreenMetrics::kDefaultHeight * 0.4);
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

void MapCallOutView::_parseUsers() {
    if (!leader_) return;
    for (const auto& member : leader_->users()) {
        if (!member) continue;
        members_.append({member, FriendMapMarks::signImageName(FriendMapMarks::relationOf(*member))});
    }
}

void MapCallOutView::_initContentView() {
    const QRectF frame = tableFrame();
    table_ = new UIDynamicTableView(frame, platform::TableView::Style::Plain, this);
    table_->setAutoFillBackground(true);
    QPalette pal = table_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    table_->setPalette(pal);
    table_->setStyleSheet(QStringLiteral("UIDynamicTableView { border: 0.5px solid rgb(%1, %2, %3); border-radius: 5px; }")
                              .arg(kBorderColor.red())
                              .arg(kBorderColor.green())
                              .arg(kBorderColor.blue()));
    table_->setWindowOpacity(0.9);
    const double width = frame.width();
    for (const auto& [member, sign] : members_) {
        // The builder can run after this method has returned, so width and sign are captured by
        // value.
        table_->addCellWithModel(
            QVariant::fromValue(member),
            [width, sign = sign](UIDynamicCellOBJ*, const QVariant& model) -> platform::TableViewCell* {
                auto* cell = new FriendMap_UserCell;
                cell->setUser(model.value<std::shared_ptr<CD_User>>(), sign, width);
                return cell;
            },
            [](UIDynamicCellOBJ* row, platform::TableViewCell*) {
                const auto person = row->model.value<std::shared_ptr<CD_User>>();
                if (person)
                    UserDetail_VC::open(person->uid(), person,
                                        std::make_shared<PNEnterInfo>(PNEnterInfo::FriendMap, QStringLiteral("0")));
            });
    }
    table_->reloadData();
    table_->show();
}

void MapCallOutView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.3)));
}

void MapCallOutView::mousePressEvent(QMouseEvent* event) {
    // Presses the table leaves unhandled arrive here too and must not close the list.
    if (table_ && table_->geometry().contains(event->position().toPoint())) return;
    // Copied first and run last: the owner finds the view hidden and may reset `callback` while
    // the copy runs.
    const auto done = callback;
    hide();
    deleteLater();
    if (done) done();
}
