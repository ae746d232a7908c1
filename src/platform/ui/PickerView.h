#pragma once
// Wheel-like pickers: PickerView shows columns (components) of rows, each column scrolled by
// dragging or the wheel and settling with one row in the centre band; DatePicker builds the
// columns for a date, a time or both.
#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace platform {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView* pv) { return 1; }
    virtual int numberOfRows(PickerView* pv, int component) = 0;
    virtual QString titleForRow(PickerView* pv, int row, int component) = 0;
    // Relative widths of the columns; equal by default.
    virtual qreal widthForComponent(PickerView* pv, int component) { return 1; }
    // A column's width in points; 0 (the default) shares the width by widthForComponent. When
    // any column has a width in points, the columns stand side by side, centred.
    virtual qreal columnWidthForComponent(PickerView* pv, int component) { return 0; }
    // The height of every row of a column, in points.
    virtual qreal rowHeightForComponent(PickerView* pv, int component);
    // The user settled on a row.
    virtual void didSelectRow(PickerView* pv, int row, int component) {}
};

class PickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;
    static constexpr int kRowFontPixels = 20;

    explicit PickerView(QWidget* parent = nullptr);
    void setDataSource(PickerViewDataSource* ds);
    PickerViewDataSource* dataSource() const { return dataSource_; }

    void reloadAllComponents();
    void reloadComponent(int component);
    int numberOfComponents() const { return int(columns_.size()); }
    int numberOfRows(int component) const;
    int selectedRow(int component) const;
    qreal rowHeight(int component) const;
    // Where a row of a column is drawn now, in the picker's points (the centre band holds the
    // selected row).
    QRectF rowRect(int row, int component) const;
    QRect columnRect(int component) const;
    // Selects without telling the data source.
    void selectRow(int row, int component, bool animated = false);
    QSize sizeHint() const override { return {320, 216}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    struct Column {
        int rows = 0;
        qreal offset = 0;  // rows scrolled (fractional while dragging)
        qreal width = 1;
        qreal points = 0;  // a width in points, or 0
        qreal rowHeight = kRowHeight;
    };
    qreal centreTop(int c) const { return (height() - columns_[c].rowHeight) / 2.0; }
    int columnAt(int x) const;
    void settle(int c, bool notify);

    PickerViewDataSource* dataSource_ = nullptr;
    std::vector<Column> columns_;
    int dragColumn_ = -1;
    qreal dragStartOffset_ = 0;
    int dragStartY_ = 0;
};

class DatePicker : public QWidget, private PickerViewDataSource {
    Q_OBJECT
public:
    enum class Mode { Date, Time, DateAndTime };
    explicit DatePicker(Mode mode = Mode::Date, QWidget* parent = nullptr);

    QDateTime date() const { return date_; }
    void setDate(const QDateTime& d);
    void setMinimumDate(const QDateTime& d);
    void setMaximumDate(const QDateTime& d);
    Mode mode() const { return mode_; }
    // Step of the minute column (1 by default).
    void setMinuteInterval(int m);
    PickerView* pickerView() const { return picker_; }

    // The user changed the date.
    std::function<void(const QDateTime&)> onDateChanged;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    enum class Kind { Year, Month, Day, Hour, Minute };
    int numberOfComponents(PickerView*) override { return int(kinds_.size()); }
    int numberOfRows(PickerView*, int component) override;
    QString titleForRow(PickerView*, int row, int component) override;
    void didSelectRow(PickerView*, int row, int component) override;
    int rowOf(Kind k) const;
    void sync();

    Mode mode_;
    PickerView* picker_;
    std::vector<Kind> kinds_;
    QDateTime date_, min_, max_;
    int minuteInterval_ = 1;
};

}  // namespace platform
