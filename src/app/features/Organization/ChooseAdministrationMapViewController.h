#pragma once
// "设置行政级别": picks an organisation's administrative level from the server's three-level
// division tree. The chosen level is the names of the nodes from the top down to the chosen
// one, joined by "," (mapString), and the chosen node's id (objId). With a selectedCallback
// the done button hands the picker to it (the creation form); without one it saves the chosen
// level for orgId itself (the detail page). The tree is fetched at each opening and lives only
// as long as the screen.
#include <QtCore/QSet>

#include <functional>

#include "basescreens/BaseTable_ViewController.h"
#include "features/Organization/Logic/AdministrationTree.h"

class ChooseAdministrationMapViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 44;
    static constexpr int kIndentPerLevel = 3;
    static inline const QString kTitle = QStringLiteral("设置行政级别");
    static inline const QString kBadTreeText = QStringLiteral("行政区划数据有误");
    static inline const QString kTruncatedText = QStringLiteral("行政区划过多，只显示了一部分");
    using SelectedCallback = std::function<void(ChooseAdministrationMapViewController*)>;

    // Opens the picker for an organisation's stored level and saves the choice itself. `done`
    // runs exactly once: true after the server took a new level, false when the screen closed
    // without one (nothing chosen, a refusal, back). `host` lends its navigation controller.
    static ChooseAdministrationMapViewController* open(platform::ViewController* host, const QString& orgId,
                                                       std::function<void(bool saved)> done);

    explicit ChooseAdministrationMapViewController(QObject* parent = nullptr);
    ~ChooseAdministrationMapViewController() override;

    QString mapString() const { return mapString_; }
    void setMapString(const QString& s) { mapString_ = s; }
    QString orgId() const { return orgId_; }
    void setOrgId(const QString& id) { orgId_ = id; }
    QString objId() const { return objId_; }
    SelectedCallback selectedCallback() const { return selectedCallback_; }
    void setSelectedCallback(SelectedCallback cb) { selectedCallback_ = std::move(cb); }
    TreeDataObject::Ptr expanded() const { return tree_.expanded(); }
    TreeDataObject::Ptr chosen() const { return chosen_; }
    const AdministrationTree& tree() const { return tree_; }

    // The rows shown now, top to bottom.
    struct Row {
        TreeDataObject::Ptr item;
        int depth = 0;
    };
    const QList<Row>& visibleRows() const { return rows_; }
    // The row of a node among the visible ones, -1 when hidden.
    int rowOf(const TreeDataObject::Ptr& item) const;
    // The colour a row's text is drawn in now.
    QColor textColorOf(const TreeDataObject::Ptr& item) const;

    // The tree's answer (tests hand one in the same way).
    void takeTree(const QVariantMap& data);
    void _handleMenuDoneEvent();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void willDisplayCell(platform::TableView* tv, platform::TableViewCell* cell,
                         const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void choose(const TreeDataObject::Ptr& item);
    void rebuildRows();
    void finish(bool saved);

    QString mapString_;
    QString orgId_;
    QString objId_;
    SelectedCallback selectedCallback_;
    std::function<void(bool)> savedCallback_;
    AdministrationTree tree_;
    TreeDataObject::Ptr chosen_;
    QSet<const TreeDataObject*> open_;
    QList<Row> rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
