#pragma once
// The address-book picker's views: the entry row with its check mark, the strip column of a
// chosen entry and the list of search results laid over the picker's list.
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "Logic/ContactBookList.h"
#include "PellionUserAdd_View.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/TableView.h"

class QLabel;
class UITableViewEx;
namespace platform {
class ImageView;
}

class IPhoneContact_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr double kMarkSize = 25;

    explicit IPhoneContact_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    // Room at the right edge for the section index (the main list's rows).
    bool extensionLeft = false;
    std::shared_ptr<PNContactItem> contactItem() const { return contactItem_; }
    // Shows the entry; called again after its choice changed.
    void setContactItem(const std::shared_ptr<PNContactItem>& item);
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* numberLbl() const { return numberLbl_; }
    platform::ImageView* checkView() const { return checkView_; }
    QString glyphCode() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutRow();
    std::shared_ptr<PNContactItem> contactItem_;
    QLabel* nameLbl_ = nullptr;
    QLabel* numberLbl_ = nullptr;
    platform::ImageView* checkView_ = nullptr;
};

class IPhoneContact_HListCell : public AddPeopleStripCell {
    Q_OBJECT
public:
    explicit IPhoneContact_HListCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    std::shared_ptr<PNContactItem> item() const { return item_; }
    void setItem(const std::shared_ptr<PNContactItem>& item);

private:
    std::shared_ptr<PNContactItem> item_;
};

class IPhoneContactSearch_View : public QWidget,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit IPhoneContactSearch_View(const QRectF& frame, QWidget* parent = nullptr);

    const QList<std::shared_ptr<PNContactItem>>& tableItems() const { return tableItems_; }
    // Keeps the list; a shown view reloads at once.
    void setTableItems(const QList<std::shared_ptr<PNContactItem>>& items);
    std::function<void(const std::shared_ptr<PNContactItem>&)> selectCallback;
    UITableViewEx* tableView() const { return tableView_; }
    void reloadData();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QList<std::shared_ptr<PNContactItem>> tableItems_;
    UITableViewEx* tableView_ = nullptr;
};
