#pragma once
// The pop-up list of one marker of the friend map: the group's people with their signs over
// the dimmed map; a tap on a person opens his page, a touch on the dimmed area closes it.
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class CD_User;
class UIDynamicTableView;

class MapCallOutView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr double kScrollingHeight = 295;
    static constexpr int kScrollFrom = 6;

    // `leader` is the group's leader; his group (users()) is listed in group order.
    MapCallOutView(const QRectF& frame, std::shared_ptr<CD_User> leader, QWidget* parent = nullptr);

    std::function<void()> callback;

    UIDynamicTableView* tableView() const { return table_; }
    QRectF tableFrame() const;
    // The people listed, with the sign each was given.
    const QList<std::pair<std::shared_ptr<CD_User>, QString>>& members() const { return members_; }
    // The list's height for n people.
    static double tableHeightFor(int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _parseUsers();
    void _initContentView();

    std::shared_ptr<CD_User> leader_;
    QList<std::pair<std::shared_ptr<CD_User>, QString>> members_;
    UIDynamicTableView* table_ = nullptr;
};
