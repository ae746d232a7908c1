#pragma once
// The trade records of one wallet, newest first, ten more a page: the stored trades at once,
// then the server's page (stored, then read back from the store) in their place. A pull at the
// footer, or any return to the screen, asks for one page more (not while a page is under way);
// a page shorter than asked for ends the list. A page whose reply never comes (a failed page
// calls nothing back) stops the footer's waiting after 30 s.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "uikit/PullRefreshTableView.h"
#include "foundation/Dispatch.h"

class CD_WalletTrade;

class TradingRecord_VC : public BaseTable_ViewController, public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    static constexpr qint64 kFooterTimeoutMs = 30000;

    explicit TradingRecord_VC(QObject* parent = nullptr);
    ~TradingRecord_VC() override;

    QString operationId() const { return operationId_; }
    void setOperationId(const QString& id) { operationId_ = id; }
    quint64 walletType() const { return walletType_; }
    void setWalletType(quint64 type) { walletType_ = type; }
    qint64 loadIndex() const { return loadIndex_; }
    const QList<std::shared_ptr<CD_WalletTrade>>& trades() const { return trades_; }
    PullRefreshTableFooterView* footer() const { return footer_; }
    bool isLoading() const { return loading_; }
    bool isAllLoaded() const { return allLoaded_; }

    // One page more, as a pull at the footer asks.
    void loadMore();
    void _getLocalListByCount(qint64 count);
    void _loadViewWithLocalList(const QList<std::shared_ptr<CD_WalletTrade>>& list);
    void _getServerListByCount(qint64 count);
    void _loadViewWithServerList(const QList<std::shared_ptr<CD_WalletTrade>>& list);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;

    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget*) override { return loading_; }
    std::optional<bool> pullRefreshTableDataSourceIsLoadDone(QWidget*) override { return allLoaded_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void placeFooter();
    void endLoading();

    QString operationId_;
    quint64 walletType_ = 0;
    qint64 loadIndex_ = 0;
    bool loading_ = false;
    bool allLoaded_ = false;
    QList<std::shared_ptr<CD_WalletTrade>> trades_;
    QPointer<PullRefreshTableFooterView> footer_;
    platform::TimerPtr footerTimeout_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
