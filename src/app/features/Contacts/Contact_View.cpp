/*
 * Runs the table behind a contacts page, with one expandable header widget per section. The page
 * keeps the headers in a list whose index is the section number, and the table's questions about
 * sections, rows and header views are answered from it. A rebuild swaps the whole list and carries
 * the open state over by header id. Opening or closing a header comes back through the delegate
 * methods, which reload the table so that the row counts follow. Headers are only lent to the
 * table, through holders that hand them back.
 */
#include "Contact_View.h"

#include <QtGui/QContextMenuEvent>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Gesture.h"
#include "ui/TableViewCell.h"

namespace {

// The table deletes the header views it lets go; the page's headers live from one rebuild
// to the next, so the table gets a holder and the header goes back to the page when the
// holder goes (unless the page itself is going).
class ContactHeaderSlot : public QWidget {
public:
    // Made inside the table that shows it, so that the table takes it without reparenting.
    ContactHeaderSlot(ContactHeaderView* header, Contact_View* home, QWidget* table)
        : QWidget(table), header_(header), home_(home) {
        // Takes the header from whatever held it before, even an older holder of the same table.
        // That older holder then no longer finds itself as the parent and leaves the header alone
        // when it goes.
        header->setParent(this);
        header->move(0, 0);
        header->show();
    }
    ~ContactHeaderSlot() override {
        // This body runs before QWidget deletes the children, so a header moved out here survives.
        // It stays put if it is already gone, if a newer holder has it, or if the page is going
        // too.
        if (header_ && header_->parentWidget() == this && home_ && !home_->isTearingDown()) {
            header_->hide();
            header_->setParent(home_);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Only the width follows the table; the header keeps its own height.
        if (header_ && header_->parentWidget() == this) header_->resize(width(), header_->height());
    }

private:
    QPointer<ContactHeaderView> header_;
    QPointer<Contact_View> home_;
};

// Hears right clicks on a cell as long presses.
class ContactRightClick : public QObject {
public:
    ContactRightClick(QWidget* target, std::function<void()> action)
        : QObject(target), action_(std::move(action)) {
        // The target is also this object's parent, so the filter lives exactly as long as the cell
        // it watches.
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ContextMenu) return false;
        action_();
        // Returning true ends the event here, so the cell does not handle the same click again.
        return true;
    }

private:
    std::function<void()> action_;
};

}  // namespace

Contact_View::Contact_View(const QRectF& frame, QWidget* parent) : SNPageBarContent(parent) {
    PNView::setFrame(this, frame);
}

Contact_View::~Contact_View() {
    // Set before the base destructors delete the table and its holders, which read it to decide
    // whether to hand their headers back.
    tearingDown_ = true;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void Contact_View::viewLoaded() {
    SNPageBarContent::viewLoaded();
    // A QWidget subclass paints a style sheet background only with this attribute. The type
    // selector below also matches derived pages, but not the table inside.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("Contact_View { background-color: %1; }")
                      .arg(PNString::color(PNColor::c()->pn_tongxunlu_bg()).name()));
    openedHeaders_.clear();
    tableItems_.clear();
    tableView_ = new UITableViewEx(QRectF(0, 0, width(), height()), platform::TableView::Style::Plain, this);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setRowHeight(kRowHeight);
    tableView_->show();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kPostContactUserStatus, [this](const platform::Notification&) { onUpdateUserStatus(); });
}

void Contact_View::resizeEvent(QResizeEvent* e) {
    SNPageBarContent::resizeEvent(e);
    // The constructor sets a frame before viewLoaded has made the table, so a resize can come
    // without one.
    if (tableView_) tableView_->setGeometry(rect());
}

ContactHeaderView* Contact_View::headerViewBySection(qint64 section) const {
    return section >= 0 && section < tableItems_.size() ? tableItems_[section] : nullptr;
}

void Contact_View::removeAllHeaderViews() {
    // A header that was shown may be in the middle of its own callback; one never shown cannot,
    // and going at once spares the event queue hundreds of deferred deletions.
    for (ContactHeaderView* header : std::as_const(tableItems_)) {
        if (header->isBuilt()) {
            header->deleteLater();
        } else {
            delete header;
        }
    }
    tableItems_.clear();
}

void Contact_View::addHeaderViews(const QList<ContactHeaderView*>& headers) {
    for (ContactHeaderView* header : headers) {
        if (!header->parentWidget()) header->setParent(this);
        header->hide();
        // Cleared on each header and then set on the final one, so exactly one header of the
        // passed list ends up with the flag. An empty list changes nothing.
        header->setIsLastHeaderView(false);
        tableItems_.append(header);
    }
    if (!headers.isEmpty()) headers.last()->setIsLastHeaderView(true);
}

void Contact_View::recordOpenedHeaders() {
    openedHeaders_.clear();
    for (ContactHeaderView* header : std::as_const(tableItems_)) {
        if (header->opened()) openedHeaders_.append(header->headerId());
    }
}

// Matches by id, not by position: if "a" and "c" were open and the new order is c, b, a, sections
// 0 and 2 open. A header with an empty id starts closed. The record is used once and then cleared.
void Contact_View::restoreOpenedHeaders() {
    for (ContactHeaderView* header : std::as_const(tableItems_)) {
        const QString id = header->headerId();
        header->setOpened(!id.isEmpty() && openedHeaders_.contains(id));
    }
    openedHeaders_.clear();
}

void Contact_View::rebuildSections(const QList<ContactHeaderView*>& headers) {
    // Has to come before the removal, which destroys the headers that know what was open. The
    // passed headers must be new ones, since the current ones are deleted next.
    recordOpenedHeaders();
    removeAllHeaderViews();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        headers[i]->setSection(i);
        headers[i]->setDelegate(this);
    }
    addHeaderViews(headers);
    restoreOpenedHeaders();
    // Before viewLoaded there is no table to reload; the headers are stored all the same and are
    // read once it exists.
    if (tableView_) tableView_->reloadData();
}

void Contact_View::reloadDataForOpenHeaderView(ContactHeaderView* header) {
    // Reloads first, so that the position asked for next already counts the opened rows.
    tableView_->reloadData();
    const QRectF inTable = tableView_->rectForHeader(int(header->section()));
    const double bottom = inTable.bottom() - tableView_->contentOffset().y();
    // Scrolls only if the header sits so low that its rows would be out of sight. In a page 500
    // high with a header 40 high the limit is 460: a header ending at 940 in the table, scrolled
    // by 460, ends at 480 and triggers it.
    if (bottom >= height() - PNView::height(header) && !header->users().isEmpty()) {
        // Bringing row 1 to the bottom shows the first two rows; a single person has only row 0.
        const int row = header->users().size() == 1 ? 0 : 1;
        tableView_->scrollToRow({int(header->section()), row}, platform::TableView::ScrollPosition::Bottom, true);
    }
}

void Contact_View::onUpdateUserStatus() {
    // The headers update before the reload because the table reads its rows from their user lists.
    for (ContactHeaderView* header : std::as_const(tableItems_)) header->updateUserStatus();
    if (tableView_) tableView_->reloadData();
}

void Contact_View::attachRowLongPress(platform::TableViewCell* cell,
                                      std::function<void(const platform::IndexPath&)> action) {
    QPointer<platform::TableViewCell> guard(cell);
    auto fire = platform::guard(this, [this, guard, action] {
        if (!guard || !tableView_) return;
        // The row is looked up when the press happens, not when it is attached, since the cell may
        // have moved to another row or left the table by then.
        if (const auto ip = tableView_->indexPathForCell(guard)) action(*ip);
    });
    new platform::LongPressGestureRecognizer(cell, [fire](platform::GestureRecognizer& g) {
        // A hold passes through several states; acting on Began alone runs the action once per
        // hold.
        if (g.state() == platform::GestureRecognizer::State::Began) fire();
    });
    new ContactRightClick(cell, fire);
}

int Contact_View::numberOfSections(platform::TableView*) { return int(tableItems_.size()); }

int Contact_View::numberOfRows(platform::TableView*, int section) {
    ContactHeaderView* header = headerViewBySection(section);
    // A closed section reports no rows, which is all that hides its people.
    return header && header->opened() ? int(header->users().size()) : 0;
}

platform::TableViewCell* Contact_View::cellForRow(platform::TableView*, const platform::IndexPath&) {
    return new platform::TableViewCell(platform::TableViewCell::Style::Default, QString());
}


qreal Contact_View::heightForHeader(platform::TableView*, int) { return ContactHView_Base::kHeaderHeight; }

QWidget* Contact_View::viewForHeader(platform::TableView* tv, int section) {
    ContactHeaderView* header = headerViewBySection(section);
    // Each request gets a fresh holder around the same header, so the header's open state does not
    // depend on the table's views.
    return header ? new ContactHeaderSlot(header, this, tv) : nullptr;
}

void Contact_View::scrollViewWillBeginDragging(platform::ScrollView*) {
    if (tableView_) tableView_->setInvalidContentOffset(false);
}

void Contact_View::contactHeaderViewOpened(ContactHeaderView* header, qint64) {
    reloadDataForOpenHeaderView(header);
}

void Contact_View::contactHeaderViewClosed(ContactHeaderView*, qint64) { tableView_->reloadData(); }
