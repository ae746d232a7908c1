// The reviews area of the end-to-end driver: a tag entry's review screen reached as a user
// reaches it (another person's page and a tap on his chip; a one-to-one chat's choice of the
// partner's Q&A tags), written to through its review bar (typed text, the anonymous toggle, the
// picture button with a made picture and the picture screen's send), liked through its summary,
// switched by its owner through the settings button and the switch screen; and the user's own
// reviews screen.
//   review-detail <name>         opens the person's page from his friend row and reports his chips once shown
//   review-chip <name>           taps the chip: the review screen
//   review-own <name>            taps one's own chip on the tag management page on top
//   review-report                what the review screen on top shows
//   review-anonymous             taps the bar's "匿名评论" toggle
//   review-text <text...>        types the text into the bar and presses send
//   review-picture               the bar's picture button with a made picture, then send
//   review-like | review-dislike taps the summary's like or dislike button
//   review-settings              taps the settings button (the switch screen)
//   review-switch                taps the switch on the switch screen
//   review-back                  goes back one screen as the back button does
//   review-chatmenu              on the one-to-one chat on top: once its menu offers
//                                "点赞和评论", taps the menu button and the item; reports the
//                                chips of the choice alert
//   review-choose-tap <name>     taps the alert's chip: the review screen
//   review-mine-report           what "我评论过的" on top shows (the tag map's menu opens it:
//                                tagmap-menu)
// Events: review_chips {names}; review_screen {title, good, bad, count, placeholder, enabled,
// settings, rows: [{name, text, kind, picture, anonymous}] top first, alerts}; review_sent
// {sha1: the picture bytes the logic sent}; review_picture {sha1, width, height} of a row's
// full picture as served; review_switch {on, stored_reviewable}; review_choose {names}; review_mine {title, rows:
// [{owner, tag, text, kind, anonymous}], footer}; alert {text}; error.
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <memory>

#include "basescreens/ChatToolbarSeam.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Tag/AlertView_ChooseZeltaTag.h"
#include "features/Tag/Logic/TagHooks.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagButton.h"
#include "features/Tag/TagManager_TagView.h"
#include "features/Tag/TagManager_ViewController.h"
#include "features/Tag/TagMyReview_MyReviewCell.h"
#include "features/Tag/TagMyReview_ViewController.h"
#include "features/Tag/TagReviewSetting_ViewController.h"
#include "features/Tag/TagReview_OptReviewCell.h"
#include "features/Tag/TagReview_ViewController.h"
#include "shell/PictureHooks.h"
#include "client/GetData/GetData.h"
#include "TestHelpers.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/SendPictureViewController.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNSwitch.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

// The file the picture screen stored the last picture under.
QString& reviewDriverPictureFile() {
    // One slot for the whole process, handed out by reference: the picture composer wrapped in
    // reviewDriverInstall writes it, reviewDriverPicture clears it before a send and reads it
    // after. Only the latest file name is kept.
    static QString name;
    return name;
}

// Puts the driver's hooks in place before a command needs them. The work sits in the initializer
// of a static, so it runs on the first call and later calls do nothing; a second run would wrap
// the picture composer around its own wrapper and record each picture twice.
void reviewDriverInstall() {
    static const bool installed = [] {
        ContactsHooks::install();
        TagHooks::install();
        PictureHooks::install();
        // Each notice the app raises becomes an alert event at once, whichever command is running.
        UINotify::setRecorder([](const UINotifyRecord& r) {
            emitEvent(QStringLiteral("alert"), {{QStringLiteral("text"), r.text}});
        });
        // The system's picture chooser has no place offscreen: the user picks a made picture.
        ChatToolbarComposers& composers = ChatToolbarComposers::shared();
        // Hands the picture over before returning, so the tap on the bar's picture button goes
        // straight on to what follows a choice and no waiting is needed for it. The picture is a
        // plain 64 by 48 fill, the same on every run.
        composers.pickPicture = [](const QString&, std::function<void(const QImage&)> picked) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor(30, 120, 200));
            if (picked) picked(picture);
        };
        // The composer set so far is copied before it is replaced: the wrapper below calls this
        // copy, and reading composers.picture there instead would make it call itself. The copy is
        // taken after the hooks are installed, so a composer they set is the one wrapped.
        auto stored = composers.picture;
        composers.picture = [stored](const QImage& image, const QString& text, const ChatToolbarComposers::Target& target,
                                     ChatToolbarComposers::Done done) -> platform::ViewController* {
            // With no composer to wrap there is no screen to give, and null says so.
            if (!stored) return nullptr;
            // Notes the file name first, then passes both values on unchanged, so the send goes
            // its usual way and the driver only listens in.
            return stored(image, text, target, [done](const QString& file, const QString& description) {
                reviewDriverPictureFile() = file;
                if (done) done(file, description);
            });
        };
        return true;
    }();
    // The variable exists only for its initializer; this keeps the compiler from warning that it
    // is never read.
    Q_UNUSED(installed);
}

// The top screen as a T, or null when another kind of screen is on top. The commands use that null
// as their test of whether the app is where they expect it to be.
template <typename T>
T* reviewDriverTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

// Texts of the plain message alerts now open. Choice alerts and other kinds are skipped, as the
// cast gives null for them.
QStringList reviewDriverAlerts() {
    QStringList out;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) out << alert->message();
    return out;
}

// Names a review type by its place in the table: 1 gives "picture". The range check keeps the
// index inside the four names, and callers pass -1 for a cell without a model, which comes out as
// "other".
QString reviewDriverKind(int type) {
    static const char* const kKinds[] = {"text", "picture", "voice", "video"};
    return type >= 0 && type <= 3 ? QString::fromLatin1(kKinds[type]) : QStringLiteral("other");
}

// Reads the widgets on screen rather than the reviews behind them, so the event tells what a user
// would see. It does not wait: whatever has not arrived yet is missing from the event.
void reviewDriverReport() {
    auto* screen = reviewDriverTop<TagReview_ViewController>();
    if (!screen) return emitError(QStringLiteral("no review screen"));
    TagReview_MyReviewView* summary = screen->myReviewView();
    // Takes a number from the label if there is one, else from the button's title. Text "12" gives
    // 12, and text that is no number gives 0; an invalid value means that neither widget exists,
    // which keeps a missing counter apart from a zero.
    const auto count = [](QLabel* l, platform::Button* b) -> QVariant {
        if (l) return l->text().toLongLong();
        if (b) return b->title(platform::ControlStateFlag::Normal).toLongLong();
        return {};
    };
    // Only cells in view are collected, so rows scrolled out of the table are not in the event.
    QList<TagReview_OptReviewCell*> cells;
    for (platform::TableViewCell* c : screen->tableView()->visibleCells())
        if (auto* cell = qobject_cast<TagReview_OptReviewCell*>(c)) cells << cell;
    // The order of the visible cells is not relied on; sorting by vertical position makes the
    // first row the topmost one.
    std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QVariantList rows;
    for (TagReview_OptReviewCell* cell : cells) {
        // The model may be null. The row is still reported then, with kind "other" and an empty
        // picture address.
        const auto review = cell->reviewModel();
        rows << QVariantMap{{QStringLiteral("name"), cell->nameText()},
                            {QStringLiteral("text"), cell->reviewText()},
                            {QStringLiteral("kind"), reviewDriverKind(review ? review->reviewType : -1)},
                            {QStringLiteral("picture"), cell->pictureView() && review ? review->strReviewUrl : QString()},
                            {QStringLiteral("anonymous_avatar"), !cell->avatarTakesTaps()}};
    }
    // A screen can be without a bar: the placeholder is then empty, and both enabled and anonymity
    // are false.
    UIReviewToolbar* bar = screen->reviewToolbar();
    emitEvent(QStringLiteral("review_screen"),
              {{QStringLiteral("title"), screen->title()},
               {QStringLiteral("good"), count(summary->goodLabel(), summary->goodButton())},
               {QStringLiteral("bad"), count(summary->badLabel(), nullptr)},
               {QStringLiteral("count"), count(summary->msgLabel(), summary->msgButton())},
               {QStringLiteral("placeholder"), bar && bar->textView() ? bar->textView()->placeholder() : QString()},
               {QStringLiteral("enabled"), bar && bar->isEnabled()},
               {QStringLiteral("anonymity"), bar && bar->anonymity()},
               {QStringLiteral("settings"), screen->settingButton() != nullptr},
               {QStringLiteral("rows"), rows},
               {QStringLiteral("alerts"), reviewDriverAlerts()}});
}

// The chips of the person's page, in its sections' order (cells are made before they show).
QList<TagButton*> reviewDriverChips(UserDetail_VC* page) {
    // Walks the table's items instead of its visible cells, so chips further down the page count
    // too. Chips without a model are dropped here, which is why the callers read model() without a
    // check. A null page gives an empty list.
    QList<TagButton*> out;
    if (!page) return out;
    for (const auto& section : page->tableItems())
        for (const auto& cell : section->cells())
            if (cell && cell->cellView())
                for (TagButton* chip : cell->cellView()->findChildren<TagButton*>())
                    if (chip->model()) out << chip;
    return out;
}

// Reports the review screen once a tap has put it on top (a push may finish on a later pass).
void reviewDriverReportWhenShown() {
    // The condition looks the screen up anew each time, holding no pointer between passes. If the
    // screen does not come within the limit, the callback gets false and an error is the answer.
    e2e::whenReady([] { return reviewDriverTop<TagReview_ViewController>() != nullptr; }, [](bool shown) {
        if (!shown) return emitError(QStringLiteral("no review screen"));
        reviewDriverReport();
    }, 10000);
}

// Opens the page, then waits until its chips exist, since the sections may be filled after the
// page is on top. The chips event comes from the callback, not from this call.
void reviewDriverDetail(const QString& name) {
    reviewDriverInstall();
    // The page can be closed and deleted while the wait runs; the QPointer turns null then, and
    // the lambdas below carry copies of it.
    QPointer<UserDetail_VC> page(e2e::openPersonPage(name));
    if (!page) return;
    // Kept apart from the page, because the callback needs it for the table lookup even when the
    // page is gone.
    const QString uid = page->uid();
    // Collects the names afresh at each call: first as the condition to wait on, then as the
    // content of the event. A deleted page yields no names.
    const auto names = [page] {
        QStringList out;
        for (TagButton* chip : reviewDriverChips(page)) out << chip->model()->strTagName;
        return out;
    };
    // The flag is ignored on purpose: a page that never shows a chip is reported with an empty
    // list of names instead of an error.
    e2e::whenReady([names] { return !names().isEmpty(); }, [names, page, uid](bool) {
        // The number of hobby entries in the local tag table goes out beside the chips, so a page
        // with no chips can be told apart from a table with no entries.
        const auto stored = TagManagerHandler::shared().tagLogic(tagTypeValue(TagType::Hobby))->getTagListFromDbBy(uid);
        emitEvent(QStringLiteral("review_chips"),
                  {{QStringLiteral("names"), names()},
                   {QStringLiteral("sections"), page ? page->shownSectionTitles() : QStringList()},
                   {QStringLiteral("org_user"), e2e::session().checkIsOrgUser()},
                   {QStringLiteral("stored_hobbies"), int(stored.size())}});
    }, 10000);
}

// Works on the person's page that review-detail left on top. If several chips carry the name, the
// last one is taken, as the loop does not stop at a match.
void reviewDriverChip(const QString& name) {
    auto* page = reviewDriverTop<UserDetail_VC>();
    TagButton* found = nullptr;
    for (TagButton* chip : reviewDriverChips(page))
        if (chip->model()->strTagName == name) found = chip;
    // Also covers the case of no person's page on top: the chip list is empty then, so the page is
    // not used below while null.
    if (!found) return emitError(QStringLiteral("no chip ") + name);
    // Scrolled into view as a finger would, then touched.
    UITableViewEx* table = page->tableView();
    // Scrolls from the top in steps of 100 until the chip shows. With a content height of 250 the
    // offsets tried are 0, 100 and 200. A chip already visible leaves the table where it is.
    for (double y = 0; !found->isVisible() && y <= table->contentSize().height(); y += 100) {
        table->setContentOffset(QPointF(0, y));
        // Lets the table handle the new offset before the chip's visibility is tested again;
        // without it the loop could run to its end on stale state.
        QCoreApplication::processEvents();
    }
    if (!found->isVisible()) return emitError(QStringLiteral("chip never shown ") + name);
    // The chip's background button takes the touch, not the TagButton itself.
    testsupport::tap(found->backgroundButton());
    e2e::screenNavigation().finishTransition();
    reviewDriverReportWhenShown();
}

// The same tap for the user's own chip, but on the tag management page, whose chips may still be
// loading; hence the wait before the tap.
void reviewDriverOwn(const QString& name) {
    reviewDriverInstall();
    auto* screen = reviewDriverTop<TagManager_ViewController>();
    TagManager_TagView* page = screen ? screen->_tagViewForCurrent() : nullptr;
    if (!page) return emitError(QStringLiteral("no tag management page"));
    QPointer<TagManager_TagView> weak(page);
    // Finds the chip by name at each call, so the tap goes to the button that exists at that
    // moment and not to one remembered from before the wait. Gives null once the page is gone.
    const auto chip = [weak, name]() -> TagButton* {
        if (weak)
            for (const auto& c : weak->myButtons())
                if (c && c->model() && c->model()->strTagName == name) return c;
        return nullptr;
    };
    e2e::whenReady([chip] { return chip() != nullptr; }, [chip, name](bool found) {
        if (!found) return emitError(QStringLiteral("no own chip ") + name);
        testsupport::tap(chip()->backgroundButton());
        e2e::screenNavigation().finishTransition();
        reviewDriverReportWhenShown();
    });
}

// Emits the error itself when there is no screen or no bar, so callers just return on null and one
// failure gives one event.
UIReviewToolbar* reviewDriverBar() {
    auto* screen = reviewDriverTop<TagReview_ViewController>();
    if (!screen || !screen->reviewToolbar()) emitError(QStringLiteral("no review screen"));
    return screen ? screen->reviewToolbar() : nullptr;
}

void reviewDriverText(const QString& text) {
    UIReviewToolbar* bar = reviewDriverBar();
    if (!bar) return;
    // A bar that ignores touches takes no keys either: only the press shows what it does.
    e2e::sayThroughBar(bar, text);
    // Runs right after the press without waiting for a server, so it shows the screen's immediate
    // response: a new row, an alert or no change.
    reviewDriverReport();
}

// Drives the whole picture path in one call: the bar's button, the made picture from pickPicture,
// the picture screen, its send button, and the wrapped callback that notes the stored file. The
// steps depend on each other, so each failed one ends the command with its own error.
void reviewDriverPicture() {
    UIReviewToolbar* bar = reviewDriverBar();
    if (!bar) return;
    // Without this, a send that stores nothing would be reported with the file of an earlier
    // picture.
    reviewDriverPictureFile().clear();
    if (!e2e::tapControl(bar->bottomButtonByType(UIChatToolbarButtonPicture)))
        return emitError(QStringLiteral("no picture button"));
    // The picture screen has to be on top before the lookup below, so the push is brought to its
    // end first.
    e2e::screenNavigation().finishTransition();
    auto* composer = reviewDriverTop<SendPictureViewController>();
    if (!composer || !composer->toolbar()) return emitError(QStringLiteral("no picture screen"));
    if (!e2e::tapControl(composer->toolbar()->sendBtn())) return emitError(QStringLiteral("no send button"));
    e2e::screenNavigation().finishTransition();
    // Filled by the wrapped callback during the send; still empty if that callback has not run,
    // and the hash below is then taken over no bytes.
    const QString file = reviewDriverPictureFile();
    // Loads the stored image back from the disk cache, encodes it with Photo::image2String and
    // undoes the Base64, so the hash is over raw picture bytes. That makes it comparable with the
    // sha1 of review_picture, which is taken over the downloaded bytes.
    const QByteArray sent =
        file.isEmpty() ? QByteArray()
                       : QByteArray::fromBase64(Photo::image2String(PNImageCache::shared().imageFromDisk(file)).toLatin1());
    emitEvent(QStringLiteral("review_sent"),
              {{QStringLiteral("sha1"), QString::fromLatin1(QCryptographicHash::hash(sent, QCryptographicHash::Sha1).toHex())}});
}

// The row counts through the screen's review data, not through the visible cells, so a row out of
// view can be asked for as well. With no review screen the list is empty and any row is refused.
void reviewDriverPictureOf(int row) {
    auto* screen = reviewDriverTop<TagReview_ViewController>();
    const auto reviews = screen ? screen->reviewDatas() : QList<TagReview_ViewController::ReviewPtr>();
    if (row < 0 || row >= reviews.size()) return emitError(QStringLiteral("no such row"));
    // Made on first use and shared by later downloads. It has to outlive the call, because the
    // reply is still running when this function returns.
    static QNetworkAccessManager* network = new QNetworkAccessManager(qApp);
    QNetworkReply* reply = network->get(QNetworkRequest(QUrl(reviews[row]->strReviewUrl)));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        // The hash is taken over the bytes as served, before decoding. Hashing the decoded image
        // would hide differences in the encoding.
        const QByteArray bytes = reply->readAll();
        // Deferred, because an object must not be deleted directly from a handler of its own
        // signal. The bytes are already copied out.
        reply->deleteLater();
        // Bytes that are no readable image give a null QImage, reported as width 0 and height 0.
        const QImage image = QImage::fromData(bytes);
        emitEvent(QStringLiteral("review_picture"),
                  {{QStringLiteral("sha1"), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())},
                   {QStringLiteral("width"), image.width()},
                   {QStringLiteral("height"), image.height()}});
    });
}

// Likes or dislikes through the summary's own buttons. A summary may lack the button asked for,
// which is answered with an error; otherwise the report follows at once.
void reviewDriverJudge(bool like) {
    auto* screen = reviewDriverTop<TagReview_ViewController>();
    if (!screen) return emitError(QStringLiteral("no review screen"));
    platform::Button* b = like ? screen->myReviewView()->goodButton() : screen->myReviewView()->badButton();
    if (!b) return emitError(QStringLiteral("no such button"));
    testsupport::tap(b);
    reviewDriverReport();
}

// Puts the switch as drawn beside the value in the tag table, so a switch that moved on screen
// without the change being stored shows up as two different values.
void reviewDriverSwitchReport() {
    auto* screen = reviewDriverTop<TagReviewSetting_ViewController>();
    if (!screen || !screen->reviewSwitch() || !screen->tagModel()) return emitError(QStringLiteral("no switch screen"));
    // What the server took, as the tag table holds it.
    const auto entry = screen->tagModel();
    // Starts as true and changes only if the table holds an entry with the same owner tag id; an
    // entry not found is therefore reported as reviewable.
    bool stored = true;
    for (const auto& e : TagManagerHandler::shared().tagLogic(entry->tagType)->getTagListFromDbBy(entry->strUid))
        if (e.strOwnerTagId == entry->strOwnerTagId) stored = e.bIsReviewAble;
    emitEvent(QStringLiteral("review_switch"),
              {{QStringLiteral("on"), screen->reviewSwitch()->isOn()}, {QStringLiteral("stored_reviewable"), stored}});
}

// Looks only at the last alert opened. The list is empty both when that alert is of another kind
// and when its chips are not there yet, so "not empty" serves as the condition to wait on in
// reviewDriverChatMenu.
QStringList reviewDriverChooseNames() {
    QStringList out;
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* alert = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_ChooseZeltaTag*>(alerts.last());
    if (alert)
        for (const auto& chip : alert->chips())
            if (chip && chip->model()) out << chip->model()->strTagName;
    return out;
}

void reviewDriverChatMenu() {
    reviewDriverInstall();
    // The wait below can outlast the chat screen, so it is held weakly and tested again in the
    // callback.
    QPointer<UserChatEx_VC> chat(reviewDriverTop<UserChatEx_VC>());
    if (!chat) return emitError(QStringLiteral("no one-to-one chat"));
    // The item comes once the partner's answers are known.
    e2e::whenReady([chat] { return chat && chat->menuItems().contains(UserChatEx_VC::kMenuReview); },
                   [chat](bool offered) {
                       // Covers both ends of the wait: the item never came, or the chat closed
                       // meanwhile.
                       if (!offered || !chat) return emitError(QStringLiteral("the chat's menu offers no reviews"));
                       testsupport::tap(chat->navigationItem()->rightItem());
                       const auto alerts = AlertView_Manager::shared().alertViews();
                       // The tap above opens the menu as an alert, so it is the last in the list.
                       // The cast rejects any other alert that may lie on top.
                       auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
                       platform::Button* item = menu ? menu->itemButtonWithItem(UserChatEx_VC::kMenuReview) : nullptr;
                       if (!item) return emitError(QStringLiteral("no chat menu"));
                       testsupport::tap(item);
                       // The choice alert may fill in later than the tap. The flag is ignored, so
                       // an alert that never shows chips is reported as an empty list.
                       e2e::whenReady([] { return !reviewDriverChooseNames().isEmpty(); }, [](bool) {
                           emitEvent(QStringLiteral("review_choose"), {{QStringLiteral("names"), reviewDriverChooseNames()}});
                       });
                   });
}

// The second half of the chat path, to be used once review-chatmenu has reported the names. It
// searches the alert again by name, since no button is kept between commands.
void reviewDriverChooseTap(const QString& name) {
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* alert = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_ChooseZeltaTag*>(alerts.last());
    TagButton* found = nullptr;
    if (alert)
        for (const auto& chip : alert->chips())
            if (chip && chip->model() && chip->model()->strTagName == name) found = chip;
    if (!found) return emitError(QStringLiteral("no chip in the alert ") + name);
    testsupport::tap(found->backgroundButton());
    e2e::screenNavigation().finishTransition();
    reviewDriverReportWhenShown();
}

// The counterpart of reviewDriverReport for the user's own reviews: visible cells only, sorted
// from top to bottom, with the footer's text as an empty string when there is none.
void reviewDriverMineReport() {
    auto* screen = reviewDriverTop<TagMyReview_ViewController>();
    if (!screen) return emitError(QStringLiteral("no reviews screen"));
    QList<TagMyReview_MyReviewCell*> cells;
    for (platform::TableViewCell* c : screen->tableView()->visibleCells())
        if (auto* cell = qobject_cast<TagMyReview_MyReviewCell*>(c)) cells << cell;
    std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QVariantList rows;
    for (TagMyReview_MyReviewCell* cell : cells) {
        const auto review = cell->reviewModel();
        // "anonymous" is true only while the label is really showing: isVisible is false for a
        // hidden label and also for one inside a hidden parent.
        rows << QVariantMap{
            {QStringLiteral("owner"), cell->nameLabel() ? cell->nameLabel()->text() : QString()},
            {QStringLiteral("tag"), cell->tagLabel() ? cell->tagLabel()->text() : QString()},
            {QStringLiteral("text"), cell->textView() ? qobject_cast<PNEmotionView*>(cell->textView())->text() : QString()},
            {QStringLiteral("kind"), reviewDriverKind(review ? review->reviewType : -1)},
            {QStringLiteral("anonymous"), cell->anonymityLabel() && cell->anonymityLabel()->isVisible()}};
    }
    emitEvent(QStringLiteral("review_mine"),
              {{QStringLiteral("title"), screen->title()},
               {QStringLiteral("rows"), rows},
               {QStringLiteral("footer"), screen->footer() && screen->footer()->statusLabel()
                                              ? screen->footer()->statusLabel()->text()
                                              : QString()}});
}

// The commands are objects at namespace scope, built before main runs; nothing else here refers to
// them, and their lambdas run only when a line is handed to them. This one takes a single word as
// the name, while the chip commands take the rest of the line, so a tag name may contain spaces.
const e2e::DriverCommand reviewDetailCommand(QStringLiteral("review-detail"), QStringLiteral("review-detail <name>"),
                                             [](const QString& line) { reviewDriverDetail(e2e::word(line, 1)); });
const e2e::DriverCommand reviewChipCommand(QStringLiteral("review-chip"), QStringLiteral("review-chip <name>"),
                                           [](const QString& line) { reviewDriverChip(e2e::rest(line, 1)); });
const e2e::DriverCommand reviewOwnCommand(QStringLiteral("review-own"), QStringLiteral("review-own <name>"),
                                          [](const QString& line) { reviewDriverOwn(e2e::rest(line, 1)); });
const e2e::DriverCommand reviewReportCommand(QStringLiteral("review-report"), QStringLiteral("review-report"),
                                             [](const QString&) { reviewDriverReport(); });
// A toggle, not a setter: a second call turns anonymity back. The report's anonymity field tells
// which state it ended in.
const e2e::DriverCommand reviewAnonymousCommand(QStringLiteral("review-anonymous"), QStringLiteral("review-anonymous"),
                                                [](const QString&) {
                                                    UIReviewToolbar* bar = reviewDriverBar();
                                                    if (!bar) return;
                                                    testsupport::tap(bar->anonymityBtn());
                                                    reviewDriverReport();
                                                });
const e2e::DriverCommand reviewTextCommand(QStringLiteral("review-text"), QStringLiteral("review-text <text...>"),
                                           [](const QString& line) { reviewDriverText(e2e::rest(line, 1)); });
const e2e::DriverCommand reviewPictureCommand(QStringLiteral("review-picture"), QStringLiteral("review-picture"),
                                              [](const QString&) { reviewDriverPicture(); });
const e2e::DriverCommand reviewPictureOfCommand(QStringLiteral("review-picture-of"),
                                                QStringLiteral("review-picture-of <row>"), [](const QString& line) {
                                                    // A missing or non-numeric word becomes 0 here,
                                                    // which asks for the first row.
                                                    reviewDriverPictureOf(e2e::word(line, 1).toInt());
                                                });
const e2e::DriverCommand reviewLikeCommand(QStringLiteral("review-like"), QStringLiteral("review-like"),
                                           [](const QString&) { reviewDriverJudge(true); });
const e2e::DriverCommand reviewDislikeCommand(QStringLiteral("review-dislike"), QStringLiteral("review-dislike"),
                                              [](const QString&) { reviewDriverJudge(false); });
// Answers with the switch screen's state, not with a review_screen event, because that screen is
// on top after the tap.
const e2e::DriverCommand reviewSettingsCommand(
    QStringLiteral("review-settings"), QStringLiteral("review-settings"), [](const QString&) {
        auto* screen = reviewDriverTop<TagReview_ViewController>();
        if (!screen || !screen->settingButton()) return emitError(QStringLiteral("no settings button"));
        testsupport::tap(screen->settingButton());
        e2e::screenNavigation().finishTransition();
        reviewDriverSwitchReport();
    });
const e2e::DriverCommand reviewSwitchCommand(QStringLiteral("review-switch"), QStringLiteral("review-switch"),
                                             [](const QString&) {
                                                 auto* screen = reviewDriverTop<TagReviewSetting_ViewController>();
                                                 if (!screen || !screen->reviewSwitch())
                                                     return emitError(QStringLiteral("no switch screen"));
                                                 testsupport::tap(screen->reviewSwitch());
                                                 // Read straight after the tap, so the stored value
                                                 // may still be the old one; review-switch-report can
                                                 // read it again later.
                                                 reviewDriverSwitchReport();
                                             });
// Reads without tapping, for checking the stored value once the server has answered.
const e2e::DriverCommand reviewSwitchReportCommand(QStringLiteral("review-switch-report"),
                                                   QStringLiteral("review-switch-report"),
                                                   [](const QString&) { reviewDriverSwitchReport(); });
const e2e::DriverCommand reviewBackCommand(QStringLiteral("review-back"), QStringLiteral("review-back"),
                                           [](const QString&) {
                                               // Cast to the common base class, so the command
                                               // works from any screen built on it, not just those
                                               // of the reviews area.
                                               auto* screen = qobject_cast<BaseViewController*>(
                                                   e2e::screenNavigation().topViewController());
                                               if (!screen) return emitError(QStringLiteral("no screen"));
                                               screen->back();
                                               e2e::screenNavigation().finishTransition();
                                               // Going back from the switch screen uncovers the
                                               // review screen, which is then reported. On any
                                               // other screen the command itself emits nothing.
                                               if (reviewDriverTop<TagReview_ViewController>()) reviewDriverReport();
                                           });
const e2e::DriverCommand reviewChatMenuCommand(QStringLiteral("review-chatmenu"), QStringLiteral("review-chatmenu"),
                                               [](const QString&) { reviewDriverChatMenu(); });
const e2e::DriverCommand reviewChooseTapCommand(QStringLiteral("review-choose-tap"),
                                                QStringLiteral("review-choose-tap <name>"),
                                                [](const QString& line) { reviewDriverChooseTap(e2e::rest(line, 1)); });
const e2e::DriverCommand reviewMineReportCommand(QStringLiteral("review-mine-report"),
                                                 QStringLiteral("review-mine-report"),
                                                 [](const QString&) { reviewDriverMineReport(); });

}  // namespace
