#pragma once
// The profession picker: a three-level tree (first-level entries, groups, professions) read
// from our own resource "profession_data.json". Tapping a profession sets professionString to
// "<group>/<profession>" and closes the screen; the opener reads it when shown again. The tree
// and its open branches live in a State the opener may keep: a screen made again with the same
// State shows the branches as they were left (a popped screen itself is deleted).
#include <QtCore/QSet>

#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "uikit/TreeDataObject.h"

class ChooseProfessionViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kResourceName = QStringLiteral("profession_data.json");
    static constexpr double kRowHeight = 44;
    static constexpr int kIndentPerLevel = 30;

    struct State {
        QString professionString;
        // The profession that matched the text given at load, drawn in the accent colour.
        TreeDataObject::Ptr expanded;
        QList<TreeDataObject::Ptr> allDataArray;
        QSet<const TreeDataObject*> open;
        bool loaded = false;
    };

    explicit ChooseProfessionViewController(std::shared_ptr<State> state = nullptr,
                                            QObject* parent = nullptr);

    std::shared_ptr<State> state() const { return state_; }
    QString professionString() const { return state_->professionString; }
    void setProfessionString(const QString& text) { state_->professionString = text; }
    TreeDataObject::Ptr expanded() const { return state_->expanded; }
    const QList<TreeDataObject::Ptr>& allDataArray() const { return state_->allDataArray; }

    // The rows shown now, top to bottom, with their depth (0 first level).
    struct Row {
        TreeDataObject::Ptr item;
        TreeDataObject::Ptr parent;
        int depth = 0;
    };
    const QList<Row>& visibleRows() const { return rows_; }
    bool isOpen(const TreeDataObject::Ptr& item) const { return state_->open.contains(item.get()); }

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void willDisplayCell(platform::TableView* tv, platform::TableViewCell* cell,
                         const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void loadTree();
    void rebuildRows();

    std::shared_ptr<State> state_;
    QList<Row> rows_;
};
