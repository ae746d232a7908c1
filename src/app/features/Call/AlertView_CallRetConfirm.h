#pragma once
// The cost confirmation of a conference call-back: the price of the call and the wallets that
// may pay it (the personal wallet first, then the organisation and qun wallets by balance,
// the wallet of the screen the call started from in front and chosen by default). Built at
// once from the stored wallets, then again from the server's. "确定" runs the callback;
// "取消" only closes.
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <memory>

#include "uikit/AlertView_Base.h"

class CD_WalletAccount;
class QLabel;
class QScrollArea;

// One wallet that may pay.
class AlertView_CallRetItemData {
public:
    QString name;
    QString belongId;
    double balance = 0;
    quint64 accountType = 0;
    std::shared_ptr<CD_WalletAccount> walletAccount;
};

class AlertView_CallRetConfirm : public AlertView_Base {
    Q_OBJECT
public:
    static constexpr double kDefaultCost = 0.40;
    static constexpr int kVisibleRows = 4;
    static constexpr int kAppTypeRecall = 1;

    static AlertView_CallRetConfirm* alertWithOptUid(const QString& optUid, const QString& operId, quint64 operType);

    explicit AlertView_CallRetConfirm(QWidget* parent = nullptr);

    // The price of a call paid by the account: 0.40, or its lowest call-back preferential price
    // below that.
    static double costForAccount(const std::shared_ptr<CD_WalletAccount>& account);
    // The paying items, in the order shown, and the default row, for these org and qun items.
    struct Plan {
        QList<AlertView_CallRetItemData> items;
        int defaultRow = 0;
        QString walletName;  // "个人钱包", "组织钱包" or "群钱包", for the second line
    };
    static Plan plan(QList<AlertView_CallRetItemData> orgAndQunItems,
                     const std::shared_ptr<AlertView_CallRetItemData>& personal, const QString& operationId,
                     quint64 operationType);

    void initWithOptUid(const QString& optUid, const QList<AlertView_CallRetItemData>& itemDatas);
    void askNetworkDatas();
    void _loadNetworkDatas(const QList<AlertView_CallRetItemData>& itemDatas);

    double cost() const { return cost_; }
    const QList<AlertView_CallRetItemData>& paymentItems() const { return paymentItems_; }
    const AlertView_CallRetItemData* selectedItemData() const;
    int selectedRow() const { return selectedRow_; }
    void selectRow(int row);
    QString optUid() const { return optUid_; }
    QString operationId() const { return operationId_; }
    quint64 operationType() const { return operationType_; }
    QString describe1() const;
    QString describe2() const { return describe2_; }
    QScrollArea* tableView() const { return tableView_; }
    // The row widgets, for a tap.
    QList<QWidget*> rowViews() const { return rowViews_; }

private:
    void _initDescription();
    void _initTableView();
    void _redrawRows();

    double cost_ = kDefaultCost;
    QList<AlertView_CallRetItemData> paymentItems_;
    int selectedRow_ = -1;
    QString optUid_;
    QString operationId_;
    quint64 operationType_ = 0;
    QString describe2_;
    QPointer<QWidget> titleView_;
    QPointer<QLabel> describe1Lbl_;
    QPointer<QLabel> describe2Lbl_;
    QPointer<QScrollArea> tableView_;
    QList<QWidget*> rowViews_;
};

// Items of the stored organisations and quns (kind 2 and 3) with their wallets.
QList<AlertView_CallRetItemData> callRetItemsOf(const QList<std::shared_ptr<class CD_Organization>>& orgs,
                                                const QList<std::shared_ptr<class CD_Qun>>& quns);
