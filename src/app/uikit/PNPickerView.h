#pragma once
// A value picker around a wheel picker whose columns and rows come as a list of columns, each
// a list of row texts. The user's choice is a ValueChanged event and selectedRow() /
// selectedComponent().
#include <QtCore/QStringList>

#include "ui/Control.h"
#include "ui/PickerView.h"

class PNPickerView : public platform::Control, private platform::PickerViewDataSource {
    Q_OBJECT
public:
    explicit PNPickerView(const QRectF& frame, QWidget* parent = nullptr);

    QList<QStringList> dataSource() const { return dataSource_; }
    void setDataSource(const QList<QStringList>& columns);
    // Every row of every column is rowHeight high and every column rowWidth wide (the columns
    // centred in the control); initially a third of the control's height and its width.
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double rowWidth() const { return rowWidth_; }
    void setRowWidth(double w);
    qint64 selectedRow() const { return selectedRow_; }
    qint64 selectedComponent() const { return selectedComponent_; }
    platform::PickerView* pickerView() const { return picker_; }

    void selectRow(qint64 row, qint64 component, bool animated);

private:
    int numberOfComponents(platform::PickerView*) override { return int(dataSource_.size()); }
    int numberOfRows(platform::PickerView*, int component) override;
    QString titleForRow(platform::PickerView*, int row, int component) override;
    void didSelectRow(platform::PickerView*, int row, int component) override;
    qreal rowHeightForComponent(platform::PickerView*, int) override { return rowHeight_; }
    qreal columnWidthForComponent(platform::PickerView*, int) override { return rowWidth_; }

    QList<QStringList> dataSource_;
    double rowHeight_ = 0, rowWidth_ = 0;
    qint64 selectedRow_ = 0, selectedComponent_ = 0;
    platform::PickerView* picker_ = nullptr;
};
