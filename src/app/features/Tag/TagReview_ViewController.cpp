/*
 * Runs a tag entry's review screen: the summary on top, the reviews below with the oldest first,
 * and the bar for writing one at the bottom. viewDidLoad builds the views from tagModel_ and then
 * asks for the reviews and a fresh copy of the entry. Older reviews from a pull go in front of
 * reviewDatas_, a review just sent goes to its end. Likes, edits and sent reviews replace
 * tagModel_ with another object and not a changed one, because the summary ignores the pointer it
 * already shows; the list is then moved to fit the summary's new height.
 */
#include "TagReview_ViewController.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Chat/UserChat_VC.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagReviewModify_ViewController.h"
#include "features/Tag/TagMap_ViewController.h"
#include "features/Tag/TagReviewSetting_ViewController.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "client/Media/RecordBase.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"

TagReview_ViewController::TagReview_ViewController(QObject* parent) : BaseViewController(parent) {}

TagReview_ViewController::~TagReview_ViewController() {
    // The bar may have been given another delegate meanwhile, so it is cleared only while it still
    // points here.
    if (reviewToolbar_ && reviewToolbar_->delegate() == this) reviewToolbar_->setDelegate(nullptr);
}

// Adds a titled strip straight to the screen's view and returns it, so that the caller can place
// the next piece from its bottom edge.
QWidget* TagReview_ViewController::_buildHeaderViewWithTitle(const QString& title, double y) {
    auto* header = new QWidget(view());
    header->setGeometry(QRect(0, int(y), int(viewWidth()), int(kHeaderHeight)));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_header_bg()));
    header->setPalette(pal);
    auto* label = new QLabel(title, header);
    label->setGeometry(QRect(10, 0, 100, int(kHeaderHeight)));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(lp);
    header->show();
    return header;
}

// The views are built from the top down, each placed from the bottom edge of the one before, so
// their order matters. The entry has to be set before this runs, since the title, the settings
// button and the requests all read it.
void TagReview_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    view()->setPalette(pal);
    TagManagerHandler& tags = TagManagerHandler::shared();
    // Without an entry a default one stands in, so the reads below need no null check; the two
    // requests at the end then return without asking.
    const HobbyAndInterestModelBase entry = tagModel_ ? *tagModel_ : HobbyAndInterestModelBase();
    setTitle(QStringLiteral("%1:%2").arg(tags.tagStringWithTagType(entry.tagType), entry.strTagName));
    attachLeftBackButton();
    // Only the owner of the entry gets the settings button.
    if (tagModel_ && tags.isMyTagModel(*tagModel_)) {
        settingBtn_ = attachRightSettingButtonWithTarget(platform::guard(this, [this] {
            _onSettingButtonClickEvent();
        }));
    }
    tags.setIndustryId(entry.industry_id, entry.strUid);
    // A logic object handed in earlier is kept.
    if (!tagLogic_) tagLogic_ = tags.tagLogic(entry.tagType);

    const double w = viewWidth();
    QWidget* evaluateHeader = _buildHeaderViewWithTitle(kEvaluateTitle, 0);
    // Created with no height. setModel lays it out, which has to happen before tableHeader_ is
    // placed from its bottom edge further down.
    myReviewView_ = new TagReview_MyReviewView(QRectF(0, PNView::bottomSide(evaluateHeader), w, 0), view());
    myReviewView_->setDelegate(this);
    myReviewView_->setModel(tagModel_);
    myReviewView_->show();

    reviewToolbar_ = new UIReviewToolbar(view());
    reviewToolbar_->setDelegate(this);
    reviewToolbar_->setBottomY(viewHeight());
    reviewToolbar_->show();
    // An invisible button over the whole screen, shown by chatToolbarDidHeight while the bar
    // covers the messages. It lies above the list and below the bar, so a tap outside the bar
    // closes it.
    keyboardBtn_ = new platform::Button(view());
    keyboardBtn_->setGeometry(viewFrame().toRect());
    keyboardBtn_->hide();
    keyboardBtn_->onTouchUpInside(platform::guard(this, [this] {
        if (reviewToolbar_) reviewToolbar_->close();
    }));

    tableHeader_ = _buildHeaderViewWithTitle(kReviewTitle, PNView::bottomSide(myReviewView_));
    // The list takes what is left between its header and the bar, and never less than zero when
    // the window is too low for both.
    tableView_ = new UITableViewEx(QRectF(0, PNView::bottomSide(tableHeader_), w,
                                          std::max(0.0, viewHeight() - PNView::bottomSide(tableHeader_) -
                                                            reviewToolbar_->actualHeight())),
                                   platform::TableView::Style::Plain, view());
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setAllowsSelection(false);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
    tableView_->lower();
    // Placed 65 above the list's top edge inside the list, so it comes into sight only when the
    // list is pulled down.
    refreshHeader_ = new PullRefreshTableHeaderView(QRectF(0, -65, w, 65), tableView_);
    refreshHeader_->setDelegate(this);
    // The summary and the headers stay above the list, the bar above everything.
    evaluateHeader->raise();
    myReviewView_->raise();
    tableHeader_->raise();
    keyboardBtn_->raise();
    reviewToolbar_->raise();
    _setReviewEnabledWithTagModel(tagModel_);

    // Asked last, so that even an answer that comes at once finds the views it fills.
    requestOptTagReviewList();
    _syncNetworkTagModel();
    if (TagManagerHandler::isZeltaWithTagType(entry.tagType)) checkBanned();
}

void TagReview_ViewController::checkBanned() {
    // The answer keeps nothing of the screen: its button pops whatever stands over the chat,
    // and with no chat below nothing moves.
    GetData::data().checkUserIsBanned([](bool banned) {
        if (!banned) return;
        AlertView_Alert* alert =
            AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), TagMap_ViewController::kBannedText);
        // A touch beside the alert does not close it, so its button is what leads on.
        alert->setAutoHideWhenTouchOutside(false);
        alert->setConfirmHandler([] {
            if (platform::NavigationController* nav = BaseViewController::rootNavController())
                PNNavigationController::popToViewControllerByClass<UserChat_VC>(nav, true);
        });
    });
}

void TagReview_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Takes back the bar's events that viewWillDisappear gave up.
    if (reviewToolbar_) reviewToolbar_->setDelegate(this);
}

void TagReview_ViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // While another screen is in front, the bar does not report to this one.
    if (reviewToolbar_ && reviewToolbar_->delegate() == this) reviewToolbar_->setDelegate(nullptr);
}

// --- Loading ---

void TagReview_ViewController::requestOptTagReviewList() {
    if (!tagLogic_ || !tagModel_) return;
    // Decided when asking and carried to the answer, because a review sent in the meantime would
    // make an empty list look like a later page.
    const bool first = reviewDatas_.isEmpty();
    // The oldest review held marks where the next page begins: with reviews at 100, 200 and 300
    // the request carries 100, and an empty list sends 0.
    const double from = first ? 0 : reviewDatas_.first()->fReviewTime;
    // The pull header reads this through pullRefreshTableDataSourceIsLoading; both answers below
    // clear it.
    loading_ = true;
    tagLogic_->getTagReviewListByOwnerTagId(
        tagModel_->strOwnerTagId, from, 0,
        platform::guard(this, [this, first](const HobbyAndIntrestBaseLogic::ReviewList& list) {
            loading_ = false;
            _refreshLastReviewModels(list, first);
        }),
        platform::guard(this, [this] {
            // Refused or unanswered: the list stays, and the pull header stops turning.
            loading_ = false;
            if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
        }));
}

void TagReview_ViewController::_handleTagHeaderRefresh() { requestOptTagReviewList(); }

void TagReview_ViewController::_refreshLastReviewModels(const QList<TagReviewModelBase>& models, bool isScrollBottom) {
    if (refreshHeader_ && !isScrollBottom) refreshHeader_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
    // With nothing new, the list and its scroll position are left alone.
    if (models.isEmpty()) return;
    QList<ReviewPtr> batch;
    // Each review gets its own object here, and its pointer is its identity from now on: the
    // cells, heights_ and layouts_ recognise a review by it.
    for (const TagReviewModelBase& r : models) batch << std::make_shared<TagReviewModelBase>(r);
    // Oldest first; reviews with the same time keep the order they came in.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const ReviewPtr& a, const ReviewPtr& b) { return a->fReviewTime < b->fReviewTime; });
    // The batch is put in front without sorting the whole again. The first element has to remain
    // the oldest, since the next request starts from its time.
    reviewDatas_ = batch + reviewDatas_;
    tableView_->reloadData();
    // The first load ends at the newest review. After a pull, the last row of the new batch is
    // shown, so the reader stays near the old top: 20 reviews put before 30 scroll to row 19.
    const int last = isScrollBottom ? int(reviewDatas_.size()) - 1 : int(batch.size()) - 1;
    tableView_->scrollToRow(platform::IndexPath{0, last},
                            isScrollBottom ? platform::TableView::ScrollPosition::Bottom
                                           : platform::TableView::ScrollPosition::Middle,
                            false);
}

void TagReview_ViewController::_syncNetworkTagModel() {
    if (!tagLogic_ || !tagModel_) return;
    // Copied now because tagModel_ may be replaced before the answer comes. A list without this id
    // leaves the shown entry as it is.
    const QString tagId = tagModel_->strTagId;
    tagLogic_->getTagListBy(tagModel_->strUid, platform::guard(this, [this, tagId](const HobbyAndIntrestBaseLogic::TagList& list) {
        for (const HobbyAndInterestModelBase& e : list) {
            if (e.strTagId != tagId) continue;
            // A new object even when nothing in the entry changed, so setModel does not take it
            // for the one on show.
            tagModel_ = std::make_shared<HobbyAndInterestModelBase>(e);
            if (myReviewView_) myReviewView_->setModel(tagModel_);
        }
        // The summary may have changed its height: the list follows it.
        layoutBelowSummary();
    }));
}

// --- The summary ---

void TagReview_ViewController::layoutBelowSummary() {
    if (!myReviewView_ || !tableHeader_ || !tableView_) return;
    // The distance between where the summary now ends and where the list's header still stands. If
    // the summary grew by 20, the header and the list move down by 20 and the list gets 20
    // shorter, which keeps its lower edge at the bar; a shrunken summary works the other way
    // round.
    const double d = PNView::bottomSide(myReviewView_) - tableHeader_->y();
    if (d == 0) return;
    tableHeader_->move(tableHeader_->x(), int(tableHeader_->y() + d));
    tableView_->setGeometry(tableView_->x(), int(tableView_->y() + d), tableView_->width(),
                            std::max(0, int(tableView_->height() - d)));
}

// The common way for likes, edits and sent reviews to reach the summary. A null model changes
// nothing, and isGood matters only when animated is true.
void TagReview_ViewController::_updateMyReviewDataWithTagModel(const ModelPtr& model, bool animated, bool isGood) {
    if (!model) return;
    tagModel_ = model;
    if (animated) myReviewView_->updateTagModel(model, isGood);
    else myReviewView_->setModel(model);
    layoutBelowSummary();
}

void TagReview_ViewController::_judge(bool like) {
    if (!tagLogic_ || !tagModel_) return;
    // The counts move only when the answer is in, so a refused like shows no change.
    tagLogic_->juadgeUserReviewByOptId(tagModel_->strUid, tagModel_->strOwnerTagId, like ? 1 : 0,
                                       platform::guard(this, [this, like](const std::optional<HobbyAndInterestModelBase>& entry) {
                                           // Checked again because the answer comes later than the
                                           // check above.
                                           if (!tagModel_) return;
                                           // An entry not stored here: the shown one, one higher.
                                           HobbyAndInterestModelBase next = entry ? *entry : *tagModel_;
                                           // Only a copy of the shown entry is raised, for example
                                           // from 4 likes to 5; an entry that came with the answer
                                           // is used as it is.
                                           if (!entry) {
                                               if (like) ++next.iBeGood;
                                               else ++next.iBeBad;
                                           }
                                           _updateMyReviewDataWithTagModel(
                                               std::make_shared<HobbyAndInterestModelBase>(next), true, like);
                                       }));
}

void TagReview_ViewController::myReviewViewClickGood(TagReview_MyReviewView*) {
    if (!tagModel_) return;
    // For this kind of entry the owner's own like stops here with a notice and no request is made.
    // For other kinds the owner's like goes through like anyone's.
    if (TagManagerHandler::isZeltaWithTagType(tagModel_->tagType) && tagModel_->strUid == GetData::data().myUid()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kOwnLikeText);
        return;
    }
    _judge(true);
}

void TagReview_ViewController::myReviewViewClickBad(TagReview_MyReviewView*) { _judge(false); }

void TagReview_ViewController::myReviewViewClickModify(TagReview_MyReviewView*) {
    auto* screen = new TagReviewModify_ViewController;
    screen->setTagModel(tagModel_);
    screen->setTagLogic(tagLogic_);
    // The edited entry is collected when that screen goes back. The callback hands over a general
    // controller, so the cast makes sure it is the edit screen before its model is read.
    screen->setBackCallback(platform::guard(this, [this](BaseViewController* vc) {
        if (auto* modify = qobject_cast<TagReviewModify_ViewController*>(vc))
            _updateMyReviewDataWithTagModel(modify->tagModel(), false, false);
    }));
    pushViewController(screen, true);
}

void TagReview_ViewController::_onSettingButtonClickEvent() {
    auto* screen = new TagReviewSetting_ViewController;
    screen->setTagModel(tagModel_);
    // Coming back may have opened or closed the entry for reviews, so the bar is set again from
    // the model that screen holds.
    screen->setBackCallback(platform::guard(this, [this](BaseViewController* vc) {
        if (auto* setting = qobject_cast<TagReviewSetting_ViewController*>(vc)) _setReviewEnabledWithTagModel(setting->tagModel());
    }));
    pushViewController(screen, true);
}

// Also makes the given model the current entry, without touching the summary. A null model leaves
// the bar in its present state.
void TagReview_ViewController::_setReviewEnabledWithTagModel(const ModelPtr& model) {
    if (!model || !reviewToolbar_) return;
    tagModel_ = model;
    const bool open = model->bIsReviewAble;
    // chatToolbarDidClickedType reads this state back and drops the bar's buttons while reviews
    // are closed.
    reviewToolbar_->setEnabled(open);
    if (reviewToolbar_->textView()) reviewToolbar_->textView()->setPlaceholder(open ? kPlaceholder : kClosedPlaceholder);
}

// --- The list ---

int TagReview_ViewController::numberOfRows(platform::TableView*, int) { return int(reviewDatas_.size()); }

namespace {
// Layouts kept for rows measured and maybe shown next: a few pages of reviews.
constexpr qsizetype kTagReviewKeptLayouts = 40;
}  // namespace

platform::TableViewCell* TagReview_ViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // A row outside the list gives a null review, which setReviewModel ignores.
    const ReviewPtr review = reviewDatas_.value(ip.row);
    auto* cell = qobject_cast<TagReview_OptReviewCell*>(tv->dequeueReusableCell(kCellId));
    if (!cell) {
        cell = new TagReview_OptReviewCell(kCellId);
        cell->setBackgroundColor(Qt::white);
    }
    // Set on each use, since a reused cell still carries the value from before.
    cell->setIsVolunteerMode(isVolunteerMode_);
    TagReview_OptReviewCell::LayoutPtr layout;
    // Runs through to the end on purpose of the result: when a review was measured at two widths,
    // the later layout wins. Without a match the layout stays null and the cell makes its own.
    for (const auto& kept : std::as_const(layouts_))
        if (kept.first == review) layout = kept.second;
    cell->setReviewModel(review, layout);
    return cell;
}

qreal TagReview_ViewController::heightForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    const ReviewPtr review = reviewDatas_.value(ip.row);
    if (!review) return 0;
    // A review's row is laid out once per width, not at every reload; the layout made to
    // measure it is the one its row shows.
    const qreal width = tv->width();
    // The key is the bare address, which holds only as long as reviewDatas_ keeps the review
    // alive. Code that removes reviews has to remove their heights too, or a new review at the
    // same address would inherit one.
    const auto known = heights_.constFind(review.get());
    // A height measured at another width does not count; the review is measured again and its
    // entry replaced.
    if (known != heights_.constEnd() && known->first == width) return known->second;
    TagReview_OptReviewCell::LayoutPtr layout = TagReview_OptReviewCell::layoutReview(*review);
    const qreal h = TagReview_OptReviewCell::heightOf(*layout);
    heights_.insert(review.get(), {width, h});
    // Beyond 40 layouts the earliest kept goes first. Its height stays in heights_, so such a row
    // is not measured again here but laid out by its cell when it is shown.
    layouts_.append({review, std::move(layout)});
    while (layouts_.size() > kTagReviewKeptLayouts) layouts_.removeFirst();
    return h;
}

void TagReview_ViewController::scrollViewDidScroll(platform::ScrollView* sv) {
    if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDidScroll(sv);
}

void TagReview_ViewController::scrollViewDidEndDragging(platform::ScrollView* sv, bool) {
    if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDidEndDragging(sv);
}

void TagReview_ViewController::pullRefreshTableDidTriggerRefresh(int which) {
    if (which == 0) _handleTagHeaderRefresh();
}

bool TagReview_ViewController::pullRefreshTableDataSourceIsLoading(QWidget*) { return loading_; }

// --- Writing ---

ChatToolbarComposers::Target TagReview_ViewController::chatTarget() const {
    return {tagModel_ ? tagModel_->strOwnerTagId : QString(), 7};
}

void TagReview_ViewController::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    // A closed bar sends nothing, whichever button reports.
    if (!reviewToolbar_ || !reviewToolbar_->isEnabled()) return;
    switch (type) {
    // Text is sent straight from the bar, while voice, picture and video go through the actions
    // shared with the other chat bars.
    case UIChatToolbarButtonSend: sendTextWithContent(bar->text()); return;
    case UIChatToolbarButtonVoice:
    case UIChatToolbarButtonPicture:
    case UIChatToolbarButtonVideo: {
        ChatToolbarActions::Options options;
        options.pictureFollowsFlag = true;
        ChatToolbarActions::didClickedType(this, this, bar, type, options);
        return;
    }
    default: return;
    }
}

void TagReview_ViewController::chatToolbarDidHeight(UIChatToolbarBase* bar, double) {
    // Follows the bar each time its height changes, so the covering button is there just as long
    // as the bar is open over the list.
    if (keyboardBtn_) keyboardBtn_->setVisible(bar->coversMessages());
}

HobbyAndIntrestBaseLogic::SentCallback TagReview_ViewController::sentCallback() {
    // The answer is carried to the main thread because it changes widgets. The result is captured
    // by value there, since the reference ends with the callback while the queued call runs later.
    auto returned = platform::guard(this, [this](const HobbyAndIntrestBaseLogic::SentReview& sent) { _returnSendSuccess(sent); });
    return [returned](const HobbyAndIntrestBaseLogic::SentReview& sent) {
        platform::runOnMain([returned, sent] { returned(sent); });
    };
}

void TagReview_ViewController::sendTextWithContent(const QString& text) {
    // The text stays in the bar until _returnSendSuccess clears it, so a review that could not be
    // sent can be tried again.
    if (text.isEmpty()) {
        ShareMethodsClient::showAlertBy(kEmptyText);
        return;
    }
    if (!tagLogic_ || !tagModel_) return;
    if (!tagLogic_->canPostReview()) {
        ShareMethodsClient::showAlertBy(kPostFailedText);
        return;
    }
    tagLogic_->sendTextEvaluateByOptId(tagModel_->strUid, tagModel_->strOwnerTagId, text, reviewToolbar_->anonymity(),
                                       sentCallback());
}

void TagReview_ViewController::sendImageWithFileName(const QString& fileName, const QString& description) {
    // A name that finds no stored picture is told as no picture, never sent as an empty one.
    const QString name = fileName.trimmed();
    // The names "." and ".." stand for folders, not files, and are turned away with the empty one.
    // Trimming serves these checks only; the name is passed on as it was given.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        PNImageCache::shared().imageFromDisk(fileName).isNull()) {
        ShareMethodsClient::showAlertBy(kNoPictureText);
        return;
    }
    if (!tagLogic_ || !tagModel_) return;
    if (!tagLogic_->canPostReview()) {
        ShareMethodsClient::showAlertBy(kPostFailedText);
        return;
    }
    // The description comes before the file name in this call. Both are strings, so swapping them
    // would still compile.
    tagLogic_->sendPicEvaluateByOptId(tagModel_->strUid, tagModel_->strOwnerTagId, reviewToolbar_->anonymity(),
                                      description, fileName, sentCallback());
}

void TagReview_ViewController::sendAudioWithFileName(const QString& fileName, const QString& description) {
    const QString name = fileName.trimmed();
    // isFile is false for a folder as well as for a missing file, so a name that leads to either
    // is reported as no recording.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        !QFileInfo(RecordBase::getPathByFileName(fileName)).isFile()) {
        ShareMethodsClient::showAlertBy(kNoVoiceText);
        return;
    }
    if (!tagLogic_ || !tagModel_) return;
    if (!tagLogic_->canPostReview()) {
        ShareMethodsClient::showAlertBy(kPostFailedText);
        return;
    }
    tagLogic_->sendVoiceEvaluateByOptId(tagModel_->strUid, tagModel_->strOwnerTagId, reviewToolbar_->anonymity(),
                                        description, fileName, sentCallback());
}

void TagReview_ViewController::sendVideoWithVideoName(const QString& videoName, const QString& description) {
    if (!tagLogic_ || !tagModel_) return;
    if (!tagLogic_->canPostReview()) {
        ShareMethodsClient::showAlertBy(kPostFailedText);
        return;
    }
    // Here the video's name comes before the anonymity flag, unlike the file names of the picture
    // and voice calls. It is not looked up on disk first.
    tagLogic_->sendVideoEvaluateByOptId(tagModel_->strUid, tagModel_->strOwnerTagId, videoName,
                                        reviewToolbar_->anonymity(), description, sentCallback());
}

void TagReview_ViewController::_returnSendSuccess(const HobbyAndIntrestBaseLogic::SentReview& sent) {
    // The entry is renewed before the review is added, because the review may be linked to
    // tagModel_ in the next step.
    if (sent.tagModel) {
        _updateMyReviewDataWithTagModel(std::make_shared<HobbyAndInterestModelBase>(*sent.tagModel), false, false);
    } else if (tagModel_) {
        // Not stored here: the shown entry counts the new review.
        auto next = std::make_shared<HobbyAndInterestModelBase>(*tagModel_);
        // Counted on a copy, so the summary sees another pointer and lays itself out again.
        ++next->iReviewCount;
        _updateMyReviewDataWithTagModel(next, false, false);
    }
    _pushOptReviewWithReviewModel(sent.reviewModel);
    if (reviewToolbar_) {
        // Anonymity is switched off after each sent review, so the next one is anonymous only if
        // that is chosen again.
        reviewToolbar_->setAnonymity(false);
        reviewToolbar_->setText(QString());
        reviewToolbar_->close();
    }
}

void TagReview_ViewController::_pushOptReviewWithReviewModel(const TagReviewModelBase& review) {
    auto shown = std::make_shared<TagReviewModelBase>(review);
    // The row takes the kind of entry from this link when the author's avatar is tapped. An entry
    // that came with the review is kept.
    if (!shown->tagModel) shown->tagModel = tagModel_;
    // Added at the end without sorting, as the newest review. It gets an object of its own, so it
    // is measured and shown as a new row while the others keep their heights.
    reviewDatas_ << shown;
    tableView_->reloadDataWithScroll(3, true);
}
