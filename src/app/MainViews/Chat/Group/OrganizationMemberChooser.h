#pragma once
// Choosing organisation members to mention: the organisation's stored members but the user,
// each row ticked or unticked by a tap, and "确定" handing the chosen names back in the order
// they were chosen, after which the chooser closes. Until the contacts part brings its own
// member chooser, the organisation chat's "@" opens this one.
#include <QtCore/QPointer>

#include <functional>

#include "AppCore/BaseViewController.h"
#include "MassMessageChoice.h"
#include "ui/TableView.h"

class UITableViewEx;

class OrganizationMemberChooser : public BaseViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
    Q_OBJECT
public:
    inline static const QString kTitle = QStringLiteral("选择人员");
    using Chosen = std::function<void(const QStringList& names)>;

    OrganizationMemberChooser(const QString& orgId, const QString& myUid, Chosen chosen,
                              QObject* parent = nullptr);
    // Pushes a chooser; `chosen` runs once with the names when the user confirms.
    static OrganizationMemberChooser* open(const QString& orgId, const QString& myUid,
                                           Chosen chosen);

    const MassMessageChoice& choice() const { return choice_; }
    void toggleRow(int row);
    void confirm();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    QString orgId_;
    QString myUid_;
    Chosen chosen_;
    MassMessageChoice choice_;
    QPointer<UITableViewEx> table_;
};
