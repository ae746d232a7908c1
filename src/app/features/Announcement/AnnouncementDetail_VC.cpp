/*
 * Runs the detail screen of one announcement: its content, praise strip, poll blocks, comments and
 * the bar for sending a comment. The screen works on its own copy, annModel, which answers from
 * the server and the local store replace; reloadView then clears the table's items and builds all
 * rows again from that copy. The comment header and the poll blocks are kept across these
 * rebuilds, so their state survives. A pull to refresh is counted in refreshCount_, and the last
 * counted answer ends the animation and scrolls to a comment just sent. Once closing_ is set, by
 * expiry or deletion, rebuilding stops and the screen is popped.
 */
#include "AnnouncementDetail_VC.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>
#include <utility>

#include "AnnmentDetailManager_VC.h"
#include "AnnmentDetail_CView.h"
#include "AnnmentDetail_CommentHeader.h"
#include "AnnmentDetail_TitleView.h"
#include "AnnmentTeletextLive_VC.h"
#include "AnnouncementComment_Cell.h"
#include "AnnouncementComment_VC.h"
#include "AnnouncementPullHeader.h"
#include "AnnouncementPullTable.h"
#include "AnnouncementScreenSeams.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNOrderedDictionary.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Organization/Logic/OrganizationNetManage.h"
#include "client/NoticeManager/UnreadCode.h"
#include "client/NoticeManager/UnreadView.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "features/InputBar/UIChatToolbar.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

AnnouncementDetailSeams& AnnouncementDetailSeams::current() {
    // One instance for the whole program, handed out by reference, so a maker installed later is
    // picked up by the next rebuild of a screen that is already open.
    static AnnouncementDetailSeams seams;
    return seams;
}

namespace {

using CommentPtr = std::shared_ptr<CD_Org_Ann_Comment>;
// The values index the table of kinds in sendComment, so the order here and the order there have
// to change together.
enum SendKind { kTextKind, kPictureKind, kVoiceKind, kVideoKind };
// The lowest member level that may keep an expired announcement open: 199 is sent away, 200 stays.
constexpr int kVipLevel = 200;

QColor theme(const QString& hex) { return PNString::color(hex); }

QLabel* label(const QString& text, const QFont& font, const QString& colourHex) {
    QLabel* l = PNLabel::label1LineWithText(text, font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, theme(colourHex));
    l->setPalette(pal);
    return l;
}

QWidget* plainRow(double width, double height, const QString& backgroundHex) {
    auto* w = new QWidget;
    w->resize(int(width), int(height));
    // A plain child widget does not paint its palette's Window colour by itself; without the fill
    // the row would show what lies behind it.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, theme(backgroundHex));
    w->setPalette(pal);
    return w;
}

QFont smaller(const QFont& f, double by) {
    return PNFontExtension::withPointSize(f, PNFontExtension::pointSize(f) - by);
}

}  // namespace

AnnouncementDetail_VC::AnnouncementDetail_VC(QObject* parent)
    : BaseBar_ViewController(parent) {}

AnnouncementDetail_VC* AnnouncementDetail_VC::open(const AnnouncementModel& record, std::function<void()> back) {
    auto* screen = new AnnouncementDetail_VC;
    // The record has to be in place before the view loads, because viewDidLoad takes its ids from
    // annModel once and keeps them.
    screen->annModel = record;
    if (back) screen->setBackCallback([back](BaseViewController*) { back(); });
    BaseViewController::pushViewController(screen, true);
    return screen;
}

void AnnouncementDetail_VC::install() {
    AnnouncementScreenSeams::update([](AnnouncementScreenSeams& s) {
        // The record comes as a shared pointer that may be null, in which case nothing opens.
        // Otherwise open copies it, so the caller's object is not changed by this screen.
        s.openDetail = [](const std::shared_ptr<AnnouncementModel>& record, std::function<void()> back) {
            if (record) open(*record, std::move(back));
        };
    });
}

AnnouncementDetail_VC::~AnnouncementDetail_VC() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// Without a stored membership the level is 0, which is below kVipLevel, so such a viewer counts as
// having no right to expired announcements.
int AnnouncementDetail_VC::viewerLevel() const { return myUser_ ? myUser_->org_user_level() : 0; }

bool AnnouncementDetail_VC::recordExpired() const { return annModel.is_overdue; }

void AnnouncementDetail_VC::viewDidLoad() {
    BaseBar_ViewController::viewDidLoad();
    attachLeftBackButton();
    attachRightDetailButtonWithTarget([this] { handleAnnDetailManager(); });
    setPopInteractive(true);
    setTitle(kTitle);
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, theme(PNColor::c()->pn_page_dark_bg()));
    view()->setPalette(pal);

    annId_ = annModel.org_notice_board_id;
    orgId_ = annModel.to_org_id;
    myUser_ = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId_);
    // Two ids are kept. annId_ names this organisation's copy and is used for the store and the
    // detail request; oriAnnId_ is the one comments are sent under. With an empty ori_notice_id
    // both are the same: a record with id "12" gets "12" for each.
    oriAnnId_ = annModel.ori_notice_id.isEmpty() ? annId_ : annModel.ori_notice_id;

    table_ = new AnnouncementPullTable(viewFrame(), platform::TableView::Style::Plain, view());
    table_->tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    table_->show();
    // Made once and parented to the table's kept views, not to a row. Rebuilds only lend it a row,
    // so the chosen tab and the comments already fetched are still there after reloadView.
    commentHeader_ = new AnnmentDetail_CommentHeader(viewWidth(), table_->keptViews());
    commentHeader_->hide();
    commentHeader_->ann_id = annId_;
    commentHeader_->needReloadView = platform::guard(this, [this](AnnmentDetail_CommentHeader*) {
        reloadView();
    });

    if (UIChatToolbarBase* bar = messageToolbar()) {
        // The placeholder and the hidden buttons exist only on UIChatToolbar, so another kind of
        // bar is left as it is.
        if (auto* chatBar = qobject_cast<UIChatToolbar*>(bar)) {
            chatBar->setHideButtonType(kBarHideMask);
            if (chatBar->textView()) chatBar->textView()->setPlaceholder(QStringLiteral("请输入评论"));
        }
        bar->raise();
    }
    pullHeader_ = new AnnouncementPullHeader(table_->tableView(), platform::guard(this, [this] {
        _handleHeaderFrefesh();
    }));
    footer_ = new PullRefreshTableFooterView(QRectF(0, 0, viewWidth(), 65), table_->tableView());
    footer_->setDelegate(this);
    footer_->hide();
    table_->scrolled = platform::guard(this, [this](platform::ScrollView* sv) {
        // An expired record does not answer to pulling down. The footer follows only while
        // visible, and is placed again first because the content height may have changed since the
        // last scroll.
        if (pullHeader_ && !recordExpired()) pullHeader_->didScroll();
        if (footer_ && footer_->isVisible()) {
            placeFooter();
            footer_->pullRefreshScrollViewDidScroll(sv);
        }
    });
    table_->endedDragging = platform::guard(this, [this](platform::ScrollView* sv) {
        if (pullHeader_ && !recordExpired()) pullHeader_->didEndDragging();
        if (footer_ && footer_->isVisible()) footer_->pullRefreshScrollViewDidEndDragging(sv);
    });
    layoutTable();

    // Four requests, answered in any order; each rebuilds from what it adopts.
    askDetail(true);
    commentHeader_->refreshCommentListWithBlock(platform::guard(this, [this](AnnmentDetail_CommentHeader*) {
        reloadView();
    }));
    // Uncounted: no pull is under way while the screen loads, so this answer must not lower
    // refreshCount_.
    askStatistics(false);
    OrganizationNetManage::enterAnnouncementGetOrgManageInfo(orgId_, annId_, platform::guard(this, [this](const std::shared_ptr<CD_Organization>& org) {
        myOrg_ = org;
        adoptStoredCopy();
        // The membership is read again because the answer may have brought a newer one into the
        // store. The expiry check below depends on it, so it has to come after this line and after
        // the stored record is adopted.
        myUser_ = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId_);
        if (recordExpired() && viewerLevel() < kVipLevel) {
            closeExpired();
            return;
        }
        reloadView();
    }));

    // Registered under this screen as the observer, which is what the destructor uses to remove
    // it.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementCommentLogic::kDeletedNotice,
        platform::guard(this, [this](const platform::Notification& n) {
            _handleDeletedAnnment(n.object);
        }));
    _handleMarkReadEvent();
}

void AnnouncementDetail_VC::viewWillAppear(bool animated) {
    BaseBar_ViewController::viewWillAppear(animated);
    // Back from a screen above (the results, a comment's page): what others did meanwhile
    // (comments, scores, sign-ups) shows, as the figures and the list are asked again.
    if (std::exchange(appeared_, true) && !closing_) {
        refreshComments(false);
        askStatistics(false);
    }
}

void AnnouncementDetail_VC::adoptStoredCopy() {
    // Only this organisation's copy: another organisation's copy of the same announcement
    // carries other rights and other read marks.
    if (auto stored = AnnouncementChatManager::getModelByID(annId_, orgId_)) annModel = *stored;
}

void AnnouncementDetail_VC::askDetail(bool rebuildAfter) {
    AnnouncementManager::shareInstance().getAnnouncementDetailByID(
        annId_, orgId_,
        platform::guard(this, [this, rebuildAfter](const auto&) {
            // The answer's own argument is not used: the record is read back from the store under
            // this organisation's id.
            adoptStoredCopy();
            if (rebuildAfter) reloadView();
        }),
        platform::guard(this, [this] {
            // Once the screen has gone (closed as deleted, say), the failed detail is no news.
            if (!closing_) AnnouncementManager::alertDetailFailed();
        }));
}

void AnnouncementDetail_VC::askStatistics(bool counted) {
    // Asked under the first-published id; the counters land in this organisation's own copy,
    // which is what comes back.
    AnnouncementManager::shareInstance().getAnnouncementStatisticsInfo(
        annModel, platform::guard(this, [this, counted](std::optional<AnnouncementModel> record) {
            // An answer without a record keeps the old one, yet still rebuilds and still counts.
            // Skipping the count would leave the pull header spinning, as refreshCount_ would not
            // get down to 0.
            if (record) annModel = *record;
            reloadView();
            if (counted) _handleStopHeaderFrefeshAnimation();
        }));
}

// Pass counted as true only from a refresh that included this request in refreshCount_. An
// uncounted answer that lowered the counter would end the animation while another request was
// still out.
void AnnouncementDetail_VC::refreshComments(bool counted) {
    commentHeader_->refreshCommentListWithBlock(platform::guard(this, [this, counted](AnnmentDetail_CommentHeader*) {
        reloadView();
        if (counted) _handleStopHeaderFrefeshAnimation();
    }));
}

void AnnouncementDetail_VC::closeExpired() {
    if (closing_) return;
    // Set before the toast and the pop, so a second answer that finds the record expired does not
    // show the toast or pop again, and a late rebuild returns at once.
    closing_ = true;
    UINotify::notifyBottomWithText(kExpiredToast);
    if (auto* nav = rootNavController()) PNNavigationController::popViewControllerFullByClass<AnnouncementDetail_VC>(nav, true);
}

void AnnouncementDetail_VC::layoutTable() {
    UIChatToolbarBase* bar = messageToolbar();
    const bool barShown = bar && !recordExpired() && !annModel.is_comment_not_display;
    if (bar) bar->setVisible(barShown);
    // The table ends where the visible bar begins: with a view 600 high and the bar's top at 550
    // it gets 550, and without the bar the full 600. The bar is hidden for expired records and
    // where comments are not displayed.
    const double height = barShown ? bar->geometry().top() : viewHeight();
    table_->setGeometry(0, 0, int(viewWidth()), int(std::max(0.0, height)));
}

// Rebuilds the rows from top to bottom in the order they are added, so moving a call here moves
// its block on screen. The row factories mostly capture copies, because annModel may be replaced
// after they are stored. Does nothing before the table exists or once the screen is closing.
void AnnouncementDetail_VC::reloadView() {
    if (!table_ || closing_) return;
    const double width = viewWidth();
    table_->tableItems().clear();
    layoutTable();
    // These point into rows that are about to be replaced. They are emptied here and set again
    // when the factories build the new rows.
    praiseButton_ = nullptr;
    helpButton_ = nullptr;
    commentsNotice_ = nullptr;

    // Expiry line, or the expired notice.
    if (annModel.be_overdue_time > 0 && !recordExpired()) {
        const QString when = QDateTime::fromMSecsSinceEpoch(qint64(annModel.be_overdue_time)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        table_->addHeaderWithModel({}, [width, when](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
            QWidget* row = plainRow(width, 34, PNColor::c()->pn_page_dark_bg());
            QLabel* l = label(QStringLiteral("公告过期时间：%1").arg(when), smaller(PNFont::font().pn_middle(), 2),
                              PNColor::c()->pn_text_gray1());
            l->setParent(row);
            l->move((row->width() - l->width()) / 2, (row->height() - l->height()) / 2);
            return row;
        }, nullptr);
    } else {
        table_->addHeaderViewWithSpace(10, theme(PNColor::c()->pn_page_dark_bg()));
    }
    if (recordExpired()) {
        table_->addHeaderWithModel({}, [width](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
            QWidget* row = plainRow(width, 10, PNColor::c()->pn_page_dark_bg());
            QLabel* first = label(QStringLiteral("本公告已过期"), smaller(PNFont::font().pn_middle(), 1),
                                  PNColor::c()->pn_text_gray1());
            first->setParent(row);
            first->move(15, 0);
            QLabel* second = label(QStringLiteral("(仅本组织管理员及vip可查看)"), PNFont::font().pn_smallest(),
                                   PNColor::c()->pn_text_gray1());
            second->setParent(row);
            // QRect's right() is the last pixel inside, one less than x plus width. A first label
            // at 15 and 100 wide has its right at 114, so the second starts at 115, directly after
            // it. The bottom in the next line needs the same one pixel.
            second->move(first->geometry().right() + 1, first->y() + (first->height() - second->height()) / 2);
            row->resize(int(width), first->geometry().bottom() + 1 + 10);
            return row;
        }, nullptr);
    }

    // Title and content.
    const auto record = std::make_shared<AnnouncementModel>(annModel);
    table_->addHeaderWithModel({}, [record, width](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
        auto* v = new AnnmentDetail_TitleView(record, width);
        v->setAutoFillBackground(true);
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, theme(PNColor::c()->pn_cell_bg_n()));
        v->setPalette(pal);
        return v;
    }, nullptr);
    // The content view may have changed its record by itself, so that record is adopted before the
    // refresh. Otherwise the rebuild would start from the older one. Passing false lets a vote or
    // sign-up block be refreshed too.
    const auto reloadFromHeader = platform::guard(this, [this](AnnmentDetail_CView* view) {
        if (view->annModel()) annModel = *view->annModel();
        _handleHeaderFrefeshWithSender(false);
    });
    table_->addHeaderWithModel({}, [record, width, reloadFromHeader](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
        auto* v = new AnnmentDetail_CView(record, width);
        v->setAutoFillBackground(true);
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, theme(PNColor::c()->pn_cell_bg_n()));
        v->setPalette(pal);
        v->needReloadDataAction = reloadFromHeader;
        return v;
    }, nullptr);

    addPraiseStrip();
    // All three must hold: the record names related entries, a maker is installed, and at least
    // one of the entries is in the store. Otherwise no row is added, not even an empty one.
    if (!annModel.otherEnterIds.isEmpty() && AnnouncementDetailSeams::current().makeTopicsRow &&
        !CD_Org_Ann_OtherEnterManager::getModelsByIds(annModel.otherEnterIds).isEmpty()) {
        const AnnouncementModel copy = annModel;
        table_->addHeaderWithModel({}, [copy, width](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
            return AnnouncementDetailSeams::current().makeTopicsRow(copy, width);
        }, nullptr);
    }
    table_->addHeaderViewWithSpace(0, QColor(Qt::transparent));
    if (!annModel.shorthand_panel_id.isEmpty()) {
        table_->addCellWithModel({}, [width](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
            SNTableViewCell* cell = SNTableViewCell::newCellWithTitle(QStringLiteral("图文速记"), QString(), 50);
            UnreadView* dot = UnreadView::unreadViewWithObj(UnreadCode::shared().pn_ann_detail_shorthand(), cell);
            // The dot ends 28 from the right edge and is centred in the 50 high cell: at width 375
            // a dot 8 by 8 sits at 339, 21.
            dot->move(int(width - 28 - dot->width()), (50 - dot->height()) / 2);
            return cell;
        }, platform::guard(this, [this](UIDynamicCellOBJ*, platform::TableViewCell*) {
            auto* live = new AnnmentTeletextLive_VC;
            // Read from annModel at the moment of the tap, so the pushed screen gets the newest
            // record, not the one the row was built from.
            live->annModel = annModel;
            live->isEditMode = false;
            BaseViewController::pushViewController(live, QStringLiteral("图文速记"));
            UnreadCode::shared().pn_ann_detail_shorthand().read();
        }));
    }
    addPollRows();
    table_->addHeaderViewWithSpace(10, QColor(Qt::transparent));

    UIChatToolbarBase* bar = messageToolbar();
    if (annModel.is_comment_not_display) {
        const auto keepNotice = platform::guard(this, [this](QLabel* notice) { commentsNotice_ = notice; });
        table_->addHeaderWithModel({}, [width, keepNotice](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
            auto* l = new QLabel(AnnouncementDetail_VC::kNotDisplayedText);
            l->setAlignment(Qt::AlignCenter);
            l->setFont(PNFont::font().pn_middle());
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.4, 0.4, 0.4));
            l->setPalette(pal);
            l->resize(int(width), 60);
            keepNotice(l);
            return l;
        }, nullptr);
        // With the footer hidden the scroll handlers pass it by, so no further comments are asked
        // for where none are displayed.
        if (footer_) footer_->hide();
    } else {
        addCommentArea();
    }
    if (auto* chatBar = qobject_cast<UIChatToolbar*>(bar))
        chatBar->setDisabledText(kClosedText, !annModel.is_comment_close);
    // The footer is placed from the table's content height, so the new rows have to be loaded
    // first.
    table_->reloadData();
    placeFooter();
}

void AnnouncementDetail_VC::placeFooter() {
    // Below the last row (or the table's bottom), never over the rows.
    platform::ScrollView* sv = table_ ? table_->tableView() : nullptr;
    // The larger of the two heights wins: rows 300 high in a table of 500 put the footer at 500,
    // rows 900 high put it at 900.
    if (footer_ && sv) footer_->move(0, int(std::max(sv->contentSize().height(), double(sv->height()))));
}

// Adds the strip with the organisation's name, the optional explanation button and the praise
// button. It is laid out from the right, since the praise button's width depends on its count and
// the name gets whatever is left.
void AnnouncementDetail_VC::addPraiseStrip() {
    const double width = viewWidth();
    const AnnouncementModel m = annModel;
    const auto praise = platform::guard(this, [this] { handleGoodAction(); });
    const auto explain = platform::guard(this, [this] { handleHelpAction(); });
    const auto keepButtons = platform::guard(this, [this](platform::Button* good, platform::Button* help) {
        praiseButton_ = good;
        helpButton_ = help;
    });
    table_->addHeaderWithModel({}, [praise, explain, keepButtons, m, width](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
        QWidget* strip = plainRow(width, 35, PNColor::c()->pn_page_light_bg());
        PNView::attachBottomLine(strip);
        auto makeButton = [strip](double w) {
            auto* b = new platform::Button(strip);
            b->resize(int(w), 26);
            b->setCornerRadius(3);
            b->setBorder(1, theme(PNColor::c()->pn_text_gray0()));
            b->setTitleFont(PNFont::font().pn_small());
            b->setBackgroundColor(Qt::white);
            return b;
        };
        // Either flag is enough, the same test handleGoodAction makes before it sends, so the
        // filled state of the button and the refusal to praise twice agree.
        const bool praised = m.is_my_eulogized || m.is_my_eulogized_new();
        platform::Button* good = makeButton(70);
        good->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(praised ? 0xE824 : 0xE80A)),
                                                                        PNColor::c()->pn_common(), 20)));
        good->setTitle(ShareMethodsCore::convert2BigNumber(m.eulogize_count));
        good->setTitleColor(theme(PNColor::c()->pn_common()));
        // Has to follow the image, the title and the font, from which the size hint is worked out;
        // the 70 given above is only a starting width.
        good->resize(good->sizeHint().width() + 16, 26);
        good->move(int(width - 8 - good->width()), (35 - 26) / 2);
        // An expired announcement still shows its count but takes no more praise.
        good->setEnabled(!m.is_overdue);
        good->onTouchUpInside(praise);
        double leftmost = good->x();
        platform::Button* help = nullptr;
        if (!m.org_notice_board_explain.isEmpty()) {
            help = makeButton(30);
            help->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(0xE878)),
                                                                            PNColor::c()->pn_common(), 18)));
            help->move(good->x() - 10 - help->width(), (35 - 26) / 2);
            help->onTouchUpInside(explain);
            leftmost = help->x();
        }
        QLabel* name = label(m.org_text, PNFont::font().pn_small(), PNColor::c()->pn_text_gray1());
        name->setParent(strip);
        // Keeps the name clear of the buttons. At width 375 a praise button 60 wide sits at 307
        // and the explanation button at 267, so the name may be 242 wide: from 15 to 257, a gap of
        // 10. The clamp to 0 covers a strip too narrow for any name.
        if (name->width() > leftmost - 25) name->resize(int(std::max(0.0, leftmost - 25)), name->height());
        name->move(15, (35 - name->height()) / 2);
        keepButtons(good, help);
        return strip;
    }, nullptr);
}

// Adds the block that fits the record's type, and for sign-ups and scores a row leading to the
// results. That row needs both the matching right in the organisation and a record that belongs to
// the organisation it is shown in.
void AnnouncementDetail_VC::addPollRows() {
    const double width = viewWidth();
    AnnouncementDetailSeams& seams = AnnouncementDetailSeams::current();
    const auto changed = platform::guard(this, [this] {
        // A block that changed its height only needs the rows laid out again. The items stay, so
        // this does not go through reloadView, which would call the block's update again.
        if (table_) table_->reloadData();
    });
    const auto addBlock = [&](AnnouncementDetailSeams::Block& block, const AnnouncementDetailSeams::BlockMaker& make) {
        // A block is made once and then reused with update on each rebuild. Its view is held
        // weakly, so if the widget has been deleted the test is true again and a new block is
        // made.
        if (!block.view && make) block = make(annModel, width, changed);
        if (!block.view) return;  // built with the poll screens; nothing until then
        if (block.update) block.update(annModel);
        table_->addHeaderWithKeptView(block.view);
    };
    const auto authority = [this] {
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId_);
        // Null when the organisation is not stored, which the callers below treat as having no
        // rights.
        return org ? org->orgAuthority() : nullptr;
    };
    const bool own = annModel.org_id == annModel.to_org_id;
    if (annModel.type == 7) addBlock(voteBlock_, seams.makeVoteBlock);
    if (annModel.type == 8) {
        // Has to be noted before addBlock, which fills in the view. It limits the first load to
        // the rebuild that made the block; without it every reloadView would ask the server again.
        const bool fresh = !signUpBlock_.view;
        addBlock(signUpBlock_, seams.makeSignUpBlock);
        if (fresh && signUpBlock_.refresh) signUpBlock_.refresh(changed);
        const auto rights = authority();
        if (own && rights && rights->see_signup_deatil()) {
            table_->addHeaderViewWithSpace(0, QColor(Qt::transparent));
            // The figure as stored when the row is drawn: the block above stores the sign-up it
            // shows and has the table drawn again whenever it changes.
            const QString signUpId = annModel.signup_id;
            table_->addCellWithModel({}, [signUpId](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
                const auto signUp = CD_SignUpManager::getSignUpBySignUpId(signUpId);
                const QString count = QStringLiteral("%1人参与").arg(signUp ? signUp->signupusercount() : 0);
                return SNTableViewCell::newCellWithTitle(QStringLiteral("报名详情"), count, 50);
            }, platform::guard(this, [this](UIDynamicCellOBJ*, platform::TableViewCell*) {
                // Looked up again on the tap, since the count may have changed after the row was
                // drawn. With nobody signed up a notice appears instead of an empty result screen.
                const auto s = CD_SignUpManager::getSignUpBySignUpId(annModel.signup_id);
                if (!s || s->signupusercount() == 0) {
                    UINotify::notifyCenterWithText(QStringLiteral("暂无人报名"));
                    return;
                }
                if (const auto& open = AnnouncementDetailSeams::current().openSignUpDetail)
                    open(annModel, platform::guard(this, [this] {
                        // On the way back the block is brought up to date from the current record
                        // before the rows are built again.
                        if (signUpBlock_.update) signUpBlock_.update(annModel);
                        reloadView();
                    }));
            }));
        }
    }
    if (annModel.type == 9) {
        addBlock(scoreBlock_, seams.makeScoreBlock);
        const auto rights = authority();
        if (own && rights && rights->see_score_detail()) {
            table_->addHeaderViewWithSpace(0, QColor(Qt::transparent));
            const QString scoreId = annModel.score_id;
            table_->addCellWithModel({}, [scoreId](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
                const auto score = CD_ScoreManager::getScoreByScoreId(scoreId);
                // The first figure counts people without repeats, the second counts votes: 3
                // people with 5 votes read "3人参与,共5票". A score that is not stored shows 0 for
                // both.
                const QString text = QStringLiteral("%1人参与,共%2票")
                                         .arg(score ? score->totalscoreusercountnorepeat() : 0)
                                         .arg(score ? score->totalscoreusercount() : 0);
                return SNTableViewCell::newCellWithTitle(QStringLiteral("评分详情"), text, 50);
            }, platform::guard(this, [this](UIDynamicCellOBJ*, platform::TableViewCell*) {
                const auto s = CD_ScoreManager::getScoreByScoreId(annModel.score_id);
                // Decided on the total of votes, the second figure of the row, and not on the
                // number of people.
                if (!s || s->totalscoreusercount() == 0) {
                    UINotify::notifyCenterWithText(QStringLiteral("暂无人评分"));
                    return;
                }
                if (const auto& open = AnnouncementDetailSeams::current().openScoreDetail)
                    open(annModel, platform::guard(this, [this] {
                        if (scoreBlock_.update) scoreBlock_.update(annModel);
                        reloadView();
                    }));
            }));
        }
    }
}

// Makes a comment cell with what the kinds of rows share. The callers set their own line and reply
// flags and hand over the comment last.
AnnouncementComment_Cell* AnnouncementDetail_VC::newCommentCell(bool showRelayLabel) {
    auto* cell = new AnnouncementComment_Cell(QStringLiteral("commentCell"));
    cell->annModel = annModel;
    cell->bIsShowRelayLabel = showRelayLabel;
    cell->omitMode = true;
    cell->didGoodEvent = platform::guard(this, [this](AnnouncementComment_Cell*) {
        // Names the tab on show as the one to leave out, and starts no request by itself, so the
        // list the member is reading is not replaced by a tap on praise.
        commentHeader_->resetRefreshStatusWithout(commentHeader_->commentType());
    });
    return cell;
}

// Adds the kept comment header and under it one row per comment. A list holds either single
// comments or pairs of a comment and its reply, and a pair gives up to two rows.
void AnnouncementDetail_VC::addCommentArea() {
    commentHeader_->setCommentCount(annModel.total_comment_number);
    table_->addCellWithKeptView(commentHeader_);
    // The factories may be called when the screen is already gone. They check this pointer and
    // return an empty cell instead of touching a deleted object.
    QPointer<AnnouncementDetail_VC> self(this);
    AnnCommentList* list = commentHeader_->annCommentList();
    const QVariantList entries = list ? list->commentList() : QVariantList();
    const auto open = [this](const CommentPtr& c) {
        return platform::guard(this, [this, c](UIDynamicCellOBJ*, platform::TableViewCell*) {
            didSelectedComment(c);
        });
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool last = i == entries.size() - 1;
        if (list && !list->isPairList()) {
            const CommentPtr c = entries[i].value<CommentPtr>();
            // An entry that does not hold a comment converts to a null pointer and is skipped.
            if (!c) continue;
            // The message id serves as the row's model, which is how
            // find_comment_obj_with_commonid later finds the row of a comment just sent.
            auto obj = table_->addCellWithModel(c->msg_id(), [self, c](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
                if (!self) return new UITableViewCellEx;
                AnnouncementComment_Cell* cell = self->newCommentCell(true);
                cell->setAnnComment(c);
                return cell;
            }, open(c));
            continue;
        }
        const PNPair pair = entries[i].value<PNPair>();
        const CommentPtr c = pair.key().value<CommentPtr>();
        const CommentPtr reply = pair.value().value<CommentPtr>();
        if (!c) continue;
        table_->addCellWithModel(c->msg_id(), [self, c, reply, last](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
            if (!self) return new UITableViewCellEx;
            AnnouncementComment_Cell* cell = self->newCommentCell(true);
            cell->isLineIndent = reply != nullptr;
            // The separator is left out only under the very last row. If the last pair has a
            // reply, the comment keeps its line, indented, and the reply goes without; if it has
            // none, the comment itself goes without.
            cell->hiddenLine = last && !reply;
            cell->setAnnComment(c);
            return cell;
        }, open(c));
        if (reply) {
            // A reply is registered under its own id but gets no tap handler; the thread is opened
            // from the comment above it.
            table_->addCellWithModel(reply->msg_id(), [self, reply, last](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
                if (!self) return new UITableViewCellEx;
                AnnouncementComment_Cell* cell = self->newCommentCell(false);
                cell->isRelayComment = true;
                cell->hiddenLine = last;
                cell->setAnnComment(reply);
                return cell;
            }, nullptr);
        }
    }
    if (entries.isEmpty()) {
        // A tab whose fetch failed says so rather than that there are no comments.
        const QString text = commentHeader_->lastFetchFailed() ? kFetchFailedText : kNoCommentsText;
        const double width = viewWidth();
        table_->addHeaderWithModel({}, [text, width](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
            QLabel* l = label(text, PNFont::font().pn_middle(), PNColor::c()->pn_text_gray1());
            auto* row = new QWidget;
            row->resize(int(width), l->height() + 20);
            l->setParent(row);
            l->move((row->width() - l->width()) / 2, 10);
            return row;
        }, nullptr);
    }
    // Shown for an empty list too, so more comments can still be asked for by pulling up.
    if (footer_) footer_->show();
}

std::shared_ptr<UIDynamicCellOBJ> AnnouncementDetail_VC::find_comment_obj_with_commonid(const QString& id) const {
    if (!table_ || id.isEmpty()) return nullptr;
    for (const auto& section : table_->tableItems())
        for (const auto& cell : section->cells)
            if (cell->model.typeId() == QMetaType::QString && cell->model.toString() == id) return cell;
    return nullptr;
}

// The full refresh, used by the pull and on the way back from a comment's thread. The detail
// request is not part of refreshCount_, so the pull header may finish before the detail arrives.
void AnnouncementDetail_VC::_handleHeaderFrefesh() {
    commentHeader_->resetAllRefreshStatus();
    _handleHeaderFrefeshWithSender(false);
    askDetail(true);
}

void AnnouncementDetail_VC::_handleHeaderFrefeshWithSender(bool afterSend) {
    // The number of answers to wait for: 2 for comments and statistics, 3 when a vote or sign-up
    // block is refreshed as well. It is set before any request starts, so an answer that comes at
    // once already finds the right count. A new request that reports to the counter has to be
    // added here.
    refreshCount_ = 2;
    // Sending a comment does not alter a vote or a sign-up, so their blocks are left alone then.
    if (!afterSend) {
        const auto done = platform::guard(this, [this] {
            _handleStopHeaderFrefeshAnimation();
        });
        if (voteBlock_.view && voteBlock_.refresh) {
            refreshCount_ = 3;
            voteBlock_.refresh(done);
        } else if (signUpBlock_.view && signUpBlock_.refresh) {
            refreshCount_ = 3;
            signUpBlock_.refresh(done);
        }
    }
    refreshComments(true);
    askStatistics(true);
}

void AnnouncementDetail_VC::_handleStopHeaderFrefeshAnimation() {
    // Counts one answer: 3 goes to 2, to 1, to 0, and only at 0 does the code below run. An answer
    // that comes when the count is already 0 leaves it there, so the counter does not turn
    // negative.
    refreshCount_ = refreshCount_ > 0 ? refreshCount_ - 1 : 0;
    if (refreshCount_ > 0) return;
    if (pullHeader_) pullHeader_->endRefreshing();
    // By now the counted answers have rebuilt the rows, so the new comment can be looked up. It is
    // dropped even when its row is not found, for instance on a tab that does not list it; a later
    // refresh would otherwise jump there unasked.
    if (lastComment_) {
        if (auto obj = find_comment_obj_with_commonid(lastComment_->msg_id()))
            table_->scrollToCellOBJ(obj, platform::TableView::ScrollPosition::Middle, true);
        lastComment_.reset();
    }
}

void AnnouncementDetail_VC::_handleDeletedAnnment(const QVariant& announcementId) {
    const QString id = announcementId.toString();
    // The tabs ask under this copy's own id, the detail under the first-published one: either
    // names this announcement.
    if (closing_ || id.isEmpty() || (id != oriAnnId_ && id != annId_)) return;
    // Set first, so that a detail request failing from now on shows no alert and late answers
    // rebuild nothing.
    closing_ = true;
    // The detail asked alongside may have failed first, for the same reason: say only why.
    // It may be showing or still waiting its turn behind another alert.
    QList<AlertView_Base*> stale;
    // Collected first and removed together afterwards, so the list of alerts is not changed while
    // it is being walked. Only alerts with exactly the failed-detail text are taken; others stay.
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a); alert && alert->message() == AnnouncementManager::kDetailFailedText)
            stale << alert;
    if (!stale.isEmpty()) AlertView_Manager::shared().removeAlertViews(stale);
    AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kDeletedText);
    AnnouncementManager& service = AnnouncementManager::shareInstance();
    // Both ids are removed, as the store may hold the announcement under either. This comes before
    // the conversation update and the refresh notice, so whoever reads the store in response no
    // longer finds it.
    service.deleteFromAnnouncementID(annId_);
    if (oriAnnId_ != annId_) service.deleteFromAnnouncementID(oriAnnId_);
    service.postAnnouncementToConversation(orgId_);
    PNNotificationCenter::postNotificationInMainName(AnnouncementManager::kPostRefreshWithoutScroll);
    if (auto* nav = rootNavController()) PNNavigationController::popViewControllerFullByClass<AnnouncementDetail_VC>(nav, true);
}

void AnnouncementDetail_VC::_handleMarkReadEvent() {
    if (annModel.isRead) return;
    AnnouncementModel::setAnnouncementReadedWithCallback(std::make_shared<AnnouncementModel>(annModel),
                                                         platform::guard(this, [this](std::shared_ptr<AnnouncementModel>) {
                                                             // Only the flag is set, not the whole record taken
                                                             // over: annModel may have been replaced by a newer
                                                             // one while the request was out.
                                                             annModel.isRead = true;
                                                         }));
}

void AnnouncementDetail_VC::handleAnnDetailManager() {
    auto* manager = new AnnmentDetailManager_VC;
    manager->annModel = annModel;
    manager->needReloadView = platform::guard(this, [this](AnnmentDetailManager_VC*) {
        // The stored copy is shown at once, so a change made on the management screen is visible
        // without waiting; the detail request then confirms it from the server.
        adoptStoredCopy();
        reloadView();
        askDetail(true);
    });
    BaseViewController::pushViewController(manager, true);
}

void AnnouncementDetail_VC::handleGoodAction() {
    // Checked again here although the button shows the state, because the button stays enabled
    // after praising. A second tap gets the notice and sends nothing.
    if (annModel.is_my_eulogized || annModel.is_my_eulogized_new()) {
        UINotify::notifyBottomWithText(kPraisedText);
        return;
    }
    AnnouncementManager::shareInstance().eulogizeAnnouncementByAnnId(annId_, orgId_, platform::guard(this, [this](const RtData& result) {
        if (!result.status()) UINotify::notifyBottomWithText(result.msg());
        // A returned record is adopted whether or not the praise succeeded. Success without a
        // record falls back to the stored copy, and failure without one shows only the message,
        // leaving the screen as it was.
        if (result.data().canConvert<AnnouncementModel>()) {
            annModel = result.data().value<AnnouncementModel>();
            reloadView();
        } else if (result.status()) {
            adoptStoredCopy();
            reloadView();
        }
    }));
}

void AnnouncementDetail_VC::handleHelpAction() {
    AlertView_Alert::alertWithTitle(QStringLiteral("补充说明"), annModel.org_notice_board_explain);
}

void AnnouncementDetail_VC::didSelectedComment(const CommentPtr& comment) {
    if (!comment) return;
    auto* thread = new AnnouncementComment_VC;
    thread->annModel = annModel;
    thread->annComment = comment;
    thread->orgid = orgId_;
    thread->user_level = viewerLevel();
    // The thread may have added, praised or removed comments, so leaving it marks all tabs for a
    // new fetch and asks for everything again.
    thread->setBackCallback(platform::guard(this, [this](BaseViewController*) {
        _handleHeaderFrefesh();
    }));
    BaseViewController::pushViewController(thread, true);
}

void AnnouncementDetail_VC::_handleFootFrefresh() {
    // Stays true until the answer, and is what the footer gets when it asks whether a load is
    // already running.
    footerLoading_ = true;
    commentHeader_->loadMoreCommentListWithBlock(platform::guard(this, [this](AnnmentDetail_CommentHeader*) {
        // Cleared before the footer is told that loading has finished, so that it finds the
        // loading over if it asks. The rebuild comes last and moves the footer below the new rows.
        footerLoading_ = false;
        if (footer_) footer_->pullRefreshScrollViewDataSourceDidFinishedLoading(table_->tableView());
        reloadView();
    }));
}

void AnnouncementDetail_VC::pullRefreshTableDidTriggerRefresh(int which) {
    // Only the footer's load of further comments is started from here; pulling down has its own
    // callback, given to pullHeader_.
    if (which == 1) _handleFootFrefresh();
}

bool AnnouncementDetail_VC::pullRefreshTableDataSourceIsLoading(QWidget*) { return footerLoading_; }

// Uses oriAnnId_, the same id sendComment sends under, so both ways of sending name the same
// announcement.
ChatToolbarComposers::Target AnnouncementDetail_VC::chatTarget() const { return {oriAnnId_, 7}; }

void AnnouncementDetail_VC::sendComment(int kind, const QString& content) {
    static const AnnouncementCommentLogic::Kind kinds[] = {AnnouncementCommentLogic::Kind::Text,
                                                          AnnouncementCommentLogic::Kind::Picture,
                                                          AnnouncementCommentLogic::Kind::Voice,
                                                          AnnouncementCommentLogic::Kind::Video};
    // The kind is used directly as an index and must be one of the SendKind values, 0 to 3:
    // kVoiceKind is 2 and picks Voice.
    AnnouncementCommentLogic::sendComment(kinds[kind], orgId_, viewerLevel(), oriAnnId_, QString(), false, content,
                                          platform::guard(this, [this](CommentPtr c) {
                                              _handleReturnSendComment(c);
                                          }));
}

void AnnouncementDetail_VC::sendTextWithContent(const QString& text) {
    // Trimming is only for the test: text of nothing but spaces or line breaks is refused, while
    // other text is sent just as it was typed.
    if (text.trimmed().isEmpty()) {
        GetDataHooks::current().showAlertBy(QStringLiteral("内容不能为空！"));
        return;
    }
    sendComment(kTextKind, text);
}

void AnnouncementDetail_VC::sendImageWithFileName(const QString& fileName, const QString&) {
    if (fileName.isEmpty()) {
        GetDataHooks::current().showAlertBy(QStringLiteral("请选择您要发送的图片！"));
        return;
    }
    sendComment(kPictureKind, fileName);
}

void AnnouncementDetail_VC::sendAudioWithFileName(const QString& fileName, const QString&) {
    if (fileName.isEmpty()) {
        GetDataHooks::current().showAlertBy(QStringLiteral("请录入您要说的话！"));
        return;
    }
    sendComment(kVoiceKind, fileName);
}

void AnnouncementDetail_VC::sendVideoWithVideoName(const QString& videoName, const QString&) {
    sendComment(kVideoKind, videoName);
}

void AnnouncementDetail_VC::_handleReturnSendComment(const CommentPtr& comment) {
    if (!comment) return;  // the send said why; the typed text stays
    // Remembered until the refresh below has finished, when _handleStopHeaderFrefeshAnimation
    // scrolls to its row.
    lastComment_ = comment;
    if (UIChatToolbarBase* bar = messageToolbar()) {
        bar->setText(QString());
        bar->close();
    }
    // Decides which tabs fetch anew. On the time tab all are reset. On the hot tab a manager
    // resets all, while others leave the hot list out. On any other tab the current one is left
    // out.
    const quint64 type = commentHeader_->commentType();
    if (type == AnnCommentList::kByTime) {
        commentHeader_->resetAllRefreshStatus();
    } else if (type == AnnCommentList::kHot) {
        if (myOrg_ && myOrg_->user_level_is_manager()) commentHeader_->resetAllRefreshStatus();
        else commentHeader_->resetRefreshStatusWithout(AnnCommentList::kHot);
    } else {
        commentHeader_->resetRefreshStatusWithout(type);
    }
    // Passing true keeps the count at 2, comments and statistics, with no poll block asked again.
    _handleHeaderFrefeshWithSender(true);
}
