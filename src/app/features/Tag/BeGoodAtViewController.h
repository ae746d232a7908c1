#pragma once
// "选择擅长": a one-choice list of three fields of expertise. A tap makes the row the chosen
// value and closes the screen. Nothing in the app opens it yet; an opener may preset the
// choice so that the list opens with that row marked.
#include "basescreens/BaseTable_ViewController.h"

class BeGoodAtViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static const QString kTitle;  // "选择擅长"
    static const QStringList kFields;  // "教育", "医疗", "其他"
    static constexpr double kRowHeight = 48;
    static constexpr double kMarkSize = 25;

    explicit BeGoodAtViewController(QObject* parent = nullptr);
    ~BeGoodAtViewController() override;

    UITableViewEx* chooseGoodTable() const { return tableView(); }
    // The chosen field, empty before a choice.
    const QString& selectedStr() const { return selectedStr_; }
    void setSelectedStr(const QString& s) { selectedStr_ = s; }
    // Whether a row shows the accent mark.
    bool isRowMarked(int row) const;

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    QString selectedStr_;
};
