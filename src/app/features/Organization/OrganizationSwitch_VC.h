#pragma once
// One of the member's own flags across all his organisations, one switch per organisation and
// "全选" over them: being visible, receiving the messages, the ring or the vibration of the
// organisation's message notices. A switch change asks the server; every reply re-reads the
// stored flags, so a refused change returns the switch to what is stored.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseTable_ViewController.h"

class CD_Organization;
class PNSwitch;

class OrganizationSwitch_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    enum class Kind { Visible, ReceiveMessages, Ring, Vibration };
    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 42;

    explicit OrganizationSwitch_VC(Kind kind, QObject* parent = nullptr);
    ~OrganizationSwitch_VC() override;

    Kind kind() const { return kind_; }
    // The screen's title, which is also its row in the settings menu.
    static QString titleOf(Kind kind);

    // The organisations listed and the switch positions shown.
    const QList<std::shared_ptr<CD_Organization>>& organizations() const { return organizations_; }
    bool rowOn(int row) const { return shownOn_.value(row); }
    bool allOn() const;
    PNSwitch* allSwitch() const;
    PNSwitch* rowSwitch(int row) const;
    // What the user does with a switch.
    void switchRow(int row, bool on);
    void switchAll(bool on);
    // Reads the organisations and their stored flags again and redraws.
    void refreshData();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    // Whether the organisation's switch is on by its stored own record.
    bool storedOn(const CD_Organization& org) const;
    // Asks the server to set the flag of these organisations to the switch position `on`.
    void send(const QStringList& orgIds, bool on);
    PNSwitch* makeSwitch(bool on);

    Kind kind_;
    QList<std::shared_ptr<CD_Organization>> organizations_;
    QList<bool> shownOn_;
    QList<QPointer<PNSwitch>> rowSwitches_;
    QPointer<PNSwitch> allSwitch_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
