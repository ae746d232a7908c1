/*
 * Puts a page bar with the subclass's pages under the settings of the compose screen and links the
 * two. A change of the validity end is passed to the pages, and a submit takes the poll from the
 * selected page and hands it to the base class. The pages are held by weak pointers, so each use
 * has to allow for null.
 */
#include "AnnmentPollCompose_VC.h"

#include "AnnmentPoll_New_View.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/AnnouncementCompose/AnnouncementHeaderView.h"
#include "features/AnnouncementCompose/Announce_SettingView.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "foundation/Guard.h"
#include "uikit/PNSwitch.h"
#include "uikit/SNPageBar.h"

AnnmentPollCompose_VC::AnnmentPollCompose_VC(QObject* parent) : Annment_New_VC(parent) {}

void AnnmentPollCompose_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setPopInteractive(false);
    setTitle(screenTitle());
    // Without the bar the base leaves the title and content checks to the page.
    annBar()->hide();
    settingView()->chosenSettingAction = platform::guard(this, [this](Announce_SettingView*) {
        handleSettingViewStatusChanged();
    });

    pageTab_ = new SNPageBar(QRectF(0, minSettingHeight(), viewWidth(), kPageBarHeight), view());
    // The pages get what the collapsed settings and the tabs leave: 700 high with settings of 100
    // gives 700 - 100 - 40 = 560.
    const QRectF frame(0, 0, viewWidth(), viewHeight() - minSettingHeight() - kPageBarHeight);
    for (const auto& [title, page] : makePages(frame)) {
        auto* item = new SNPageBarItem(title);
        item->setContentView(page);
        pageTab_->addItem(item);
        pages_ << page;
    }
    pageTab_->show();
    pageTab_->layoutSubviews();
    pageTab_->selectItemWithIndex(0, false, true);
    // The page bar was created later and would cover the settings where the two overlap.
    settingView()->raise();
}

QList<AnnmentPoll_New_View*> AnnmentPollCompose_VC::pages() const {
    QList<AnnmentPoll_New_View*> out;
    for (const auto& p : pages_) out << p.data();
    return out;
}

// Null before viewDidLoad() and when the selected index has no page.
AnnmentPoll_New_View* AnnmentPollCompose_VC::selectedPage() const {
    return pageTab_ ? pages_.value(int(pageTab_->selectedIndex())).data() : nullptr;
}

void AnnmentPollCompose_VC::selectPage(int index) {
    if (pageTab_) pageTab_->selectItemWithIndex(index, false, true);
}

void AnnmentPollCompose_VC::handleSettingViewStatusChanged() {
    Annment_New_VC::handleSettingViewStatusChanged();
    AnnouncementHeaderView* validity = settingView()->timeHeader();
    const bool on = validity && validity->accessorySwitch() && validity->accessorySwitch()->isOn();
    // An empty value tells the pages that there is no limit, which also lifts one set earlier.
    const std::optional<QDateTime> end = on ? std::optional<QDateTime>(settingView()->timeNumber) : std::nullopt;
    for (const auto& page : pages_)
        if (page) page->setMaxTime(end);
}

void AnnmentPollCompose_VC::handleSubmit() {
    AnnmentPoll_New_View* page = selectedPage();
    // buildPoll() has already told the user what is wrong, and definition() is current only after
    // it returned true.
    if (!page || !page->buildPoll()) return;
    AnnmentSubmitData& d = submitData();
    const QVariantMap poll = page->definition();
    d.annTitle = poll.value(msgType() == 7 ? QStringLiteral("vote_title") : QStringLiteral("score_title")).toString();
    d.pollDefinition = poll;
    Annment_New_VC::handleSubmit();
}
