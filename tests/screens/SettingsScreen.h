/*
 * Loading the view adds header and cell records from top to bottom, each cell joining the section
 * of the latest header, and the tap blocks append a word to a list that tests compare.
 */
#pragma once
// A grouped settings page built from static sections, recording its taps.
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include "basescreens/BaseStaticTable_VC.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"

class SettingsScreen : public BaseStaticTable_VC {
    Q_OBJECT
public:
    SettingsScreen() : BaseStaticTable_VC(platform::TableView::Style::Grouped) {}
    QStringList taps;

protected:
    void viewDidLoad() override {
        BaseStaticTable_VC::viewDidLoad();
        // A "?" in the list means the block was handed an owner other than this screen.
        addStaticHeader(UIStaticTableView::newHeaderViewWithTitle("账号与安全"),
                        [this](StaticHeaderOBJ*, QObject* owner) { taps << (owner == this ? "header" : "?"); });
        addStaticCell(SNTableViewCell::newCellWithTitle("昵称", "小明", 44),
                      [this](StaticCellOBJ*, QObject* owner) { taps << (owner == this ? "nick" : "?"); });
        addStaticCell(SNTableViewCell::newCellWithTitle("手机号", "138****0000", 44), nullptr);
        auto* spacer = new QWidget;
        spacer->resize(375, 10);
        // The blank 10-point header opens the second section, so the two cells added after it land
        // there, not under the titled header.
        addStaticHeader(spacer, nullptr);
        addStaticCellWithBlock([](QObject*) { return SNTableViewCell::newCellWithTitle("新消息通知", "已开启", 44); },
                               nullptr);
        addStaticCell(SNTableViewCell::newCellWithTitle("关于", "", 44), nullptr);
        reloadData();
    }
};

