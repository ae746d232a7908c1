/*
 * Shows the newspaper channel as a pull-to-load list, opens an issue in a web page and lets the
 * user end or renew the subscription. requestData raises the page number and asks PaperManager;
 * the answer travels as a notification to refreshView, which appends the new issues and takes the
 * number back when the page was short. Selecting an unread row stores its read mark and updates
 * its cell before the detail page is pushed. The observer must be registered before the first
 * request, or that page could reach nobody.
 */
#include "PapersViewController.h"

#include <QtCore/QLoggingCategory>

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "stores/ConversationCategory.h"
#include "DiscoverImages.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNStringExtension.h"
#include "Logic/ApplicationManager.h"
#include "stores/CD_Application.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/ShareMethodsClient.h"
#include "foundation/PNIconCodes.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Images.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

constexpr int kPaperChannelCategory = categoryValue(ConversationCategory::Channel);
constexpr double kPaperHeaderHeight = 118;
const QString kPaperCancelTitle = QStringLiteral("取消订阅");
const QString kPaperCancelText = QStringLiteral("您将取消Tarvel移动频道的订阅。如需重新订阅，请在应用订阅中打开");

QLabel* paperLabel(QWidget* parent, int pixelSize) {
    auto* label = new QLabel(parent);
    // Titles come from the server, so they are shown as plain text and not read as rich text; the
    // labels also let the mouse through so that a click reaches the cell.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

PaperCell::PaperCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    QWidget* content = contentView();
    statusImageView_ = new QLabel(content);
    statusImageView_->setGeometry(10, 5, 35, 35);
    statusImageView_->setScaledContents(true);
    lbDate_ = paperLabel(content, 12);
    lbDate_->setGeometry(55, 5, 100, 15);
    lbDate_->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    lbTitle_ = paperLabel(content, 16);
    lbTitle_->setGeometry(55, 20, 200, 30);
}

void PaperCell::setModel(const PaperModel& model) {
    model_ = model;
    DiscoverImages::registerDrawnImages();
    grey_ = model.state == 1;
    statusImageView_->setPixmap(platform::Images::named(grey_ ? QStringLiteral("read_unread.png")
                                                              : QStringLiteral("read_read.png")));
    lbDate_->setText(model.dateText());
    // Shortened to 200 pixels, the width the constructor gave the label; the measure uses the
    // label's own font, which paperLabel has set.
    lbTitle_->setText(lbTitle_->fontMetrics().elidedText(model.title, Qt::ElideRight, 200));
    // The style is written for both states, so a cell that was grey loses the colour when it gets
    // an unread issue.
    lbTitle_->setStyleSheet(grey_ ? QStringLiteral("color: grey; background: transparent;")
                                  : QStringLiteral("background: transparent;"));
}

PapersDetailViewController::PapersDetailViewController(QObject* parent) : BaseWebView_VC(parent) {}

void PapersDetailViewController::setMode(const PaperModel& model) {
    // The address is only kept here and viewDidLoad hands it on, so this has to be called before
    // the page is shown.
    url_ = model.url;
    setTitle(model.title);
}

void PapersDetailViewController::viewDidLoad() {
    BaseWebView_VC::viewDidLoad();
    setRequestUrl(url_);
}

PapersViewController::PapersViewController(QObject* parent) : BaseViewController(parent) {}

// The observer was added under this pointer and is taken off before the pointer dies.
PapersViewController::~PapersViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void PapersViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    DiscoverImages::registerDrawnImages();
    attachLeftBackButton();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kNotificationUpdatePapersViewUI, platform::guard(this, [this](const platform::Notification& n) {
            refreshView(n.object.value<QList<PaperModel>>());
        }));
    const auto theme = PNColor::c();
    subscribeBtn_ = attachRightButtonWithNormalImage(
        PNIcon::imageWithCode(PNIconCodes::E842, PNString::color(theme->pn_navbar_icon_n()), 25),
        PNIcon::imageWithCode(PNIconCodes::E842, PNString::color(theme->pn_navbar_icon_p()), 25),
        platform::guard(this, [this] {
            btnApplicationClicked();
        }));
    const double w = viewWidth();
    tableView_ = new UITableViewEx(viewFrame(), platform::TableView::Style::Plain, view());
    auto* header = new QLabel;
    header->setPixmap(platform::Images::named(QStringLiteral("PaperTitleImage.png")));
    header->setScaledContents(true);
    header->resize(int(w), int(kPaperHeaderHeight));
    tableView_->setTableHeaderView(header);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();
    refreshHeader_ = new PullRefreshTableHeaderView(QRectF(0, -65, w, 65), tableView_);
    refreshHeader_->setDelegate(this);
    list_.clear();
    // Set before requestData so that page 1 is asked from the server each time this view loads;
    // the flag lives in the shared manager and may still be off from an earlier visit.
    PaperManager::shareInstance().setIsDataSync(true);
    updateSubscribeButton();
    requestData();
}

void PapersViewController::updateSubscribeButton() {
    if (!subscribeBtn_) return;
    // Without an application record there is nothing to subscribe to, so the button is hidden. Its
    // selected state follows isEnable, and btnApplicationClicked chooses its branch by that state.
    subscribeBtn_->setHidden(!model_);
    subscribeBtn_->setSelected(model_ && model_->isEnable());
}

void PapersViewController::requestData() {
    ++currentPageIndex_;
    loading_ = true;
    // A later page follows the oldest issue shown.
    const std::optional<PaperModel> after =
        currentPageIndex_ > 1 && !list_.isEmpty() ? std::optional<PaperModel>(list_.last()) : std::nullopt;
    PaperManager::shareInstance().getListByWhereAndPageIndex(
        QString(), currentPageIndex_,
        [](const QList<PaperModel>& page) {
            // The callback holds no pointer to the page, so an answer that comes after it was
            // closed touches nothing of it.
            PNNotificationCenter::postNotificationInMainName(kNotificationUpdatePapersViewUI, QVariant::fromValue(page));
        },
        after);
}

void PapersViewController::refreshView(const QList<PaperModel>& page) {
    loading_ = false;
    if (refreshHeader_ && tableView_) refreshHeader_->pullRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
    // Anything under 10 issues gives the number back: if page 3 brings 7, or none after a failure,
    // the next request asks for page 3 again and can pick up what is new.
    if (page.size() <= PaperManager::kPageSize - 1) --currentPageIndex_;
    // A short last page asked again would repeat its issues: each shows once.
    for (const PaperModel& p : page) {
        const bool shown = std::any_of(list_.cbegin(), list_.cend(), [&p](const PaperModel& m) { return m.ID == p.ID; });
        if (!shown) list_ << p;
    }
    if (tableView_) tableView_->reloadData();
}

platform::TableViewCell* PapersViewController::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // Section and row make the identifier, so a reused cell returns to the row it was made for.
    // That is why the model is set only on creation; it holds as long as list_ only grows at its
    // end, and a changed read mark has to be given to the cell directly.
    const QString id = QStringLiteral("cellid_%1_%2").arg(ip.section).arg(ip.row);
    auto* cell = qobject_cast<PaperCell*>(tv->dequeueReusableCell(id));
    if (!cell) {
        cell = new PaperCell(id);
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
        if (ip.row >= 0 && ip.row < list_.size()) cell->setModel(list_[ip.row]);
    }
    cells_.insert(ip.row, cell);
    return cell;
}

// Null for a row that has no cell recorded, so callers test the result.
PaperCell* PapersViewController::cellAt(int row) const { return cells_.value(row).data(); }

void PapersViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    if (ip.row < 0 || ip.row >= list_.size()) {
        ShareMethodsClient::showAlertBy(QStringLiteral("获取cell为空值"));
        return;
    }
    // A reference, so the mark is set in list_ itself and a cell created later for this row shows
    // it too.
    PaperModel& paper = list_[ip.row];
    if (paper.state != 1) {
        paper.state = 1;
        if (!PaperManager::shareInstance().updateModel(paper)) qCWarning(lcDatabase) << "a paper's read mark was not stored";
        if (PaperCell* cell = cellAt(ip.row)) cell->setModel(paper);
    }
    auto* detail = new PapersDetailViewController;
    detail->setMode(paper);
    pushViewController(detail, true);
}

void PapersViewController::btnApplicationClicked() {
    if (!model_) return;
    if (!subscribeBtn_ || !subscribeBtn_->isSelected()) {
        // Subscribing again goes to the server too: marking the record alone was undone by the
        // next application list.
        model_->setUser_subscribe_the_aplication_already(1);
        model_->save();
        ApplicationManager::shareInstance().subscribeApplicationByApplicationID(model_->aplication_id());
        updateSubscribeButton();
        return;
    }
    auto* ask = AlertView_Alert::alertYesAndNoWithTitle(kPaperCancelTitle, kPaperCancelText);
    if (!ask) return;
    const auto app = model_;
    // The subscription ends even when this page is gone.
    const auto leave = platform::guard(this, [this] { back(); });
    // The handler keeps its own hold on the record and does not read the page's member; only the
    // guarded leave needs the page.
    ask->setConfirmHandler([leave, app] {
        if (app->is_default_subscriptions()) app->setIs_default_subscriptions(0);
        app->setUser_subscribe_the_aplication_already(2);
        app->save();
        ApplicationManager::shareInstance().cancelSubscribeApplicationByApplicationID(app->aplication_id());
        const QList<MessageModel_New> rows = MessageManage_New::getModelsByCategoryId(kPaperChannelCategory);
        if (!rows.isEmpty()) {
            MessageModel_New row = rows.first();
            // The channel's row in the message list is marked deleted, not removed, and the reload
            // is posted after the write so that the list reads the new state.
            row.deleted = 1;
            // A failed hide is logged by the store; the reload shows the row as it stands.
            static_cast<void>(MessageManage_New::updateModel(row));
        }
        PNNotificationCenter::postNotificationInMainName(QStringLiteral("kNotificationConversationReload"));
        leave();
    });
}

void PapersViewController::scrollViewDidScroll(platform::ScrollView* sv) {
    // The table has its delegate before the refresh header is created, so a scroll reported in
    // between finds it null.
    if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDidScroll(sv);
}

void PapersViewController::scrollViewDidEndDragging(platform::ScrollView* sv, bool) {
    if (refreshHeader_) refreshHeader_->pullRefreshScrollViewDidEndDragging(sv);
}

void PapersViewController::pullRefreshTableDidTriggerRefresh(int which) {
    if (which == 0) _handleFooterRefresh();
}
