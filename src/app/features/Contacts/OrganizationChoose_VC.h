#pragma once
// Chooses one of the user's organisations, or several: the user detail page adds a person to
// one, the wallet pays one. The choice is a set of organisation ids kept by the screen (so no
// mark stays on the shared organisation records for the next chooser); confirming with
// nothing chosen says "请选择组织" and the screen stays. It never closes itself.
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

#include "basescreens/BaseTable_ViewController.h"

class CD_Organization;

class OrganizationChoose_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kNothingChosen = QStringLiteral("请选择组织");

    explicit OrganizationChoose_VC(QObject* parent = nullptr);

    void setFilterOids(const QStringList& oids) { filterOids_ = oids; }
    // Before the screen loads: the organisations marked when it opens.
    void setChooseOids(const QStringList& oids) { initialOids_ = oids; }
    // The marked organisations' ids, in list order.
    QStringList chooseOids() const;
    bool mutiChoose = false;
    std::function<void(OrganizationChoose_VC*)> chosenCallback;

    const QList<std::shared_ptr<CD_Organization>>& organizations() const { return organizations_; }
    // A tap on the row.
    void chooseRow(int row);
    void _handleRightDone();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    QStringList filterOids_, initialOids_;
    QList<std::shared_ptr<CD_Organization>> organizations_;
    QSet<QString> chosen_;
};
