#pragma once
// The base of screens built from fixed sections and ready cells (settings pages, menus,
// detail pages, forms): a screen adds section headers and cells with their tap blocks in
// viewDidLoad (or in a rebuild of its own) and calls reloadData; the table's questions are
// answered from the records by the rules of UIStaticTableView. Here tableItems holds the
// section records.
//
// To refresh, a screen empties tableItems(), adds everything again and reloads; the old cells
// go with their records.
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "uikit/UIStaticTableView.h"

class BaseStaticTable_VC : public BaseTable_ViewController, public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit BaseStaticTable_VC(platform::TableView::Style style = platform::TableView::Style::Plain,
                                QObject* parent = nullptr);
    ~BaseStaticTable_VC() override;

    // The section records, in display order (hides the base's row list).
    StaticSectionList& tableItems() { return sections_; }

    // The making blocks get this screen; tap and selection blocks get the record and this
    // screen. A first cell of an empty table opens a section with a 0.01-high header.
    std::shared_ptr<StaticHeaderOBJ> addStaticHeader(QWidget* headerView, StaticHeaderOBJ::Callback selected) {
        return builder_.addStaticHeader(headerView, std::move(selected));
    }
    std::shared_ptr<StaticHeaderOBJ> addStaticHeaderWithBlock(const std::function<QWidget*(QObject* owner)>& make,
                                                              StaticHeaderOBJ::Callback selected) {
        return addStaticHeader(make(this), std::move(selected));
    }
    std::shared_ptr<StaticCellOBJ> addStaticCell(platform::TableViewCell* cell, StaticCellOBJ::Callback selected) {
        return builder_.addStaticCell(cell, std::move(selected));
    }
    std::shared_ptr<StaticCellOBJ> addStaticCellWithBlock(
        const std::function<platform::TableViewCell*(QObject* owner)>& make, StaticCellOBJ::Callback selected) {
        return addStaticCell(make(this), std::move(selected));
    }

    bool animatedForSendViewBack() const { return animatedForSendViewBack_; }
    void setAnimatedForSendViewBack(bool on) { animatedForSendViewBack_ = on; }

    // --- The chat bar under the table, on request (as on BaseTableBar_ViewController) ---
    // Call once the view has loaded; the bar's buttons go to the send hooks, and the vote
    // button to sendVoteWithToolbar.
    void attachMessageToolbar();
    virtual void sendVoteWithToolbar(UIChatToolbarBase* bar) {}
    UIChatToolbarBase* messageToolbar() const { return toolbar_ ? toolbar_->messageToolbar() : nullptr; }
    platform::Button* messageBgBtn() const { return toolbar_ ? toolbar_->messageBgBtn() : nullptr; }
    double messageViewOffset() const { return toolbar_ ? toolbar_->layout().messageViewOffset : 0; }
    double messageViewInitOffset() const { return toolbar_ ? toolbar_->layout().messageViewInitOffset : 0; }
    double messageViewFrameY() const { return toolbar_ ? toolbar_->messageViewFrameY() : 0; }
    void modifyTableViewHeight(float h) {
        if (toolbar_) toolbar_->modifyTableViewHeight(h);
    }
    void _presentSendFileWithFileData(const QVariant& fileData) {
        if (toolbar_) toolbar_->presentSendFileWithFileData(fileData);
    }

    int numberOfSections(platform::TableView*) override { return builder_.numberOfSections(); }
    int numberOfRows(platform::TableView*, int section) override { return builder_.numberOfRows(section); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override {
        return builder_.cellForRow(tv, ip);
    }
    qreal heightForRow(platform::TableView*, const platform::IndexPath& ip) override { return builder_.heightForRow(ip); }
    qreal heightForHeader(platform::TableView*, int section) override { return builder_.heightForHeader(section); }
    QWidget* viewForHeader(platform::TableView*, int section) override { return builder_.viewForHeader(section); }
    qreal heightForFooter(platform::TableView*, int) override { return StaticTableBuilder::heightForFooter(); }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override { builder_.didSelectRow(tv, ip); }

protected:
    bool hasNoTableItems() const override { return sections_.isEmpty(); }

private:
    StaticSectionList sections_;
    StaticTableBuilder builder_{sections_, this};
    bool animatedForSendViewBack_ = true;
    std::unique_ptr<ChatTableToolbar> toolbar_;
};
