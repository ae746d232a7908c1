/*
 * Builds the tabbed chooser and keeps its single target in step with the page touched last. Each
 * page reports through its callback, which reads the page's choice, stores it in target_ and then
 * clears the other pages. Clearing can make a page report again, now with no choice; such reports
 * are ignored, which keeps the new target and ends the round. The pages are built in viewDidLoad,
 * so until then the target is empty and no tab can be selected.
 */
#include "RadioContact_VC.h"

#include <QtWidgets/QLabel>

#include "RadioUser_View.h"
#include "foundation/Guard.h"
#include "stores/CD_Organization.h"
#include "stores/CD_Qun.h"
#include "uikit/SNPageBar.h"

RadioContact_VC::RadioContact_VC(QObject* parent) : BaseViewController(parent) {}

RadioUserFriend_View* RadioContact_VC::friendView() const { return friendView_; }
RadioUserORG_View* RadioContact_VC::orgView() const { return orgView_; }
RadioUserQun_View* RadioContact_VC::qunView() const { return qunView_; }

void RadioContact_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    attachRightDoneButtonWithTarget([this] { _handleRightDoneClick(); });
    if (title().isEmpty()) setTitle(kDefaultTitle);

    tabPageBar_ = new SNPageBar(QRectF(0, 0, viewWidth(), kTabBarHeight), view());
    const QRectF frame(0, 0, viewWidth(), viewHeight() - kTabBarHeight);
    auto addPage = [this](const QString& title, SNPageBarContent* page) {
        auto* item = new SNPageBarItem(title);
        item->setContentView(page);
        tabPageBar_->addItem(item);
    };
    if (!hiddenHistory) {
        historyView_ = new RadioHistory_View(frame);
        if (historyView_->tableItems().isEmpty()) {
            // The page read its rows while being constructed, so an empty one is known here. The
            // QPointer turns null on delete, and the later null checks then pass over the page.
            delete historyView_;
        } else {
            historyView_->chosenCallback = platform::guard(this, [this](RadioHistory_View* page) {
                const RadioHistoryModel* row = page->chosenHistory();
                // Clearing the history page runs this callback too, with no row chosen; returning
                // here keeps the target just taken from another page.
                if (!row) return;
                target_ = row->target;
                resetChosenStatusWithoutView(page);
            });
            addPage(kHistoryTitle, historyView_);
        }
    }
    friendView_ = new RadioUserFriend_View(frame);
    friendView_->setMustOrganizationUsr(mustOrganizationUsr);
    friendView_->setFilterUids(filterUids);
    orgView_ = new RadioUserORG_View(frame);
    orgView_->hiddenHeaderRadio = hiddenHeaderRadio;
    orgView_->setFilterUids(filterUids);
    orgView_->filterOids = filterOids;
    qunView_ = new RadioUserQun_View(frame);
    qunView_->hiddenHeaderRadio = hiddenHeaderRadio;
    qunView_->setMustOrganizationUsr(mustOrganizationUsr);
    qunView_->setFilterUids(filterUids);
    qunView_->filterQids = filterQids;
    friendView_->chosenCallback = platform::guard(this, [this](RadioUser_View* page) {
        takeUserPage(page, false);
    });
    orgView_->chosenCallback = platform::guard(this, [this](RadioUser_View* page) {
        takeUserPage(page, true);
    });
    qunView_->chosenCallback = platform::guard(this, [this](RadioUser_View* page) {
        takeUserPage(page, false);
    });
    addPage(kFriendsTitle, friendView_);
    addPage(kOrgTitle, orgView_);
    addPage(kQunTitle, qunView_);
    tabPageBar_->show();
    tabPageBar_->layoutSubviews();
    // Index 0 is the recent page when it was added, otherwise the friends page.
    tabPageBar_->selectItemWithIndex(0, false, true);
}

// Turns a page's marks into one target. With both a header and a person marked, headerFirst
// decides: the organisation page yields the organisation (type 2), the qun page the person (type
// 1). A header that is neither an organisation nor a qun leaves the target empty.
void RadioContact_VC::takeUserPage(RadioUser_View* page, bool headerFirst) {
    ForwardTarget t;
    const auto header = page->chosenHeader();
    const auto person = page->chosenUser();
    const bool takeHeader = header && (headerFirst || !person);
    if (takeHeader) {
        if (auto* org = qobject_cast<ContactHeaderView_RadioORG*>(header)) {
            t.organization = org->objORG();
            t.targetId = t.organization->org_id();
            t.targetType = 2;
        } else if (auto* qun = qobject_cast<ContactHeaderView_RadioQun*>(header)) {
            t.qun = qun->qunOBj();
            t.targetId = t.qun->qid();
            t.targetType = 3;
        }
    } else if (person) {
        t.person = person;
        t.targetId = person->uid();
        t.targetType = 1;
    }
    // A page that cleared its choice reports nothing: the last choice stays.
    if (t.isEmpty()) return;
    target_ = t;
    resetChosenStatusWithoutView(page);
}

void RadioContact_VC::resetChosenStatusWithoutView(QWidget* page) {
    if (historyView_ && historyView_ != page) historyView_->resetChosenStatus();
    // The casts give the three page classes one common type to loop over; a page not built yet is
    // null and is skipped.
    for (RadioUser_View* other : {static_cast<RadioUser_View*>(friendView_.data()),
                                  static_cast<RadioUser_View*>(orgView_.data()),
                                  static_cast<RadioUser_View*>(qunView_.data())}) {
        if (other && other != page) other->resetChosenStatus();
    }
}

void RadioContact_VC::_handleRightDoneClick() {
    // With nothing chosen the target is empty and its type 0, so the opener has to test for that.
    if (chosenCallback) chosenCallback(this);
}

QStringList RadioContact_VC::itemTitles() const {
    QStringList out;
    if (!tabPageBar_) return out;
    // An item without a label still adds an empty string, so positions in the list match tab
    // indexes.
    for (PNTabBarItem* item : tabPageBar_->items())
        out << (item->titleLabel() ? item->titleLabel()->text() : QString());
    return out;
}

bool RadioContact_VC::selectTab(const QString& title) {
    const QStringList titles = itemTitles();
    const qsizetype index = titles.indexOf(title);
    // Also covers a screen not loaded yet, whose title list is empty, so the bar below is never
    // null.
    if (index < 0) return false;
    tabPageBar_->selectItemWithIndex(index, false, true);
    return true;
}
