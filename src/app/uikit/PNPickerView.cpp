/*
 * Feeds a wheel picker from lists of texts and remembers the last chosen row and column. The
 * control is the wheel's data source, so changes to texts or sizes are stored first and the wheel
 * is then told to ask again.
 */
#include "uikit/PNPickerView.h"

#include "uikit/PNFrameTransform.h"

PNPickerView::PNPickerView(const QRectF& frame, QWidget* parent) : platform::Control(parent) {
    PNView::setFrame(this, frame);
    rowWidth_ = frame.width();
    // Three rows fill the height: 216 gives rows of 72. Both sizes are set before the wheel gets
    // its data source and can ask for them.
    rowHeight_ = frame.height() / 3;
    picker_ = new platform::PickerView(this);
    PNView::setFrame(picker_, QRectF(0, 0, frame.width(), frame.height()));
    picker_->setDataSource(this);
    PNView::setSize(this, PNView::size(picker_));
}

void PNPickerView::setRowHeight(double h) {
    rowHeight_ = h;
    picker_->reloadAllComponents();
}

void PNPickerView::setRowWidth(double w) {
    rowWidth_ = w;
    picker_->reloadAllComponents();
}

void PNPickerView::setDataSource(const QList<QStringList>& columns) {
    dataSource_ = columns;
    picker_->reloadAllComponents();
}

// Columns may differ in length; an unknown column has no rows.
int PNPickerView::numberOfRows(platform::PickerView*, int component) {
    return component >= 0 && component < dataSource_.size() ? int(dataSource_[component].size()) : 0;
}

QString PNPickerView::titleForRow(platform::PickerView*, int row, int component) {
    if (component < 0 || component >= dataSource_.size()) return {};
    const QStringList& rows = dataSource_[component];
    return row >= 0 && row < rows.size() ? rows[row] : QString();
}

// Selecting in code updates the stored choice without sending ValueChanged.
void PNPickerView::selectRow(qint64 row, qint64 component, bool animated) {
    picker_->selectRow(int(row), int(component), animated);
    selectedRow_ = row;
    selectedComponent_ = component;
}

void PNPickerView::didSelectRow(platform::PickerView*, int row, int component) {
    // Both values are stored before the event, so its handlers read the new choice.
    selectedComponent_ = component;
    selectedRow_ = row;
    sendActions(platform::ControlEventFlag::ValueChanged);
}
