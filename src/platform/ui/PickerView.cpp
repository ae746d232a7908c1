#include "PickerView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <cmath>

namespace platform {

// ================================================================ PickerView

qreal PickerViewDataSource::rowHeightForComponent(PickerView*, int) { return PickerView::kRowHeight; }

PickerView::PickerView(QWidget* parent) : QWidget(parent) {
    resize(sizeHint());
    QFont f = font();
    f.setPixelSize(20);
    setFont(f);
}

void PickerView::setDataSource(PickerViewDataSource* ds) {
    dataSource_ = ds;
    reloadAllComponents();
}

void PickerView::reloadAllComponents() {
    const int n = dataSource_ ? std::max(0, dataSource_->numberOfComponents(this)) : 0;
    columns_.resize(n);
    for (int c = 0; c < n; ++c) reloadComponent(c);
    update();
}

void PickerView::reloadComponent(int c) {
    if (c < 0 || c >= int(columns_.size()) || !dataSource_) return;
    Column& col = columns_[c];
    col.rows = std::max(0, dataSource_->numberOfRows(this, c));
    col.width = std::max<qreal>(0.01, dataSource_->widthForComponent(this, c));
    col.points = std::max<qreal>(0, dataSource_->columnWidthForComponent(this, c));
    col.rowHeight = std::max<qreal>(1, dataSource_->rowHeightForComponent(this, c));
    col.offset = std::clamp<qreal>(std::round(col.offset), 0, std::max(0, col.rows - 1));
    update();
}

int PickerView::numberOfRows(int c) const { return c >= 0 && c < int(columns_.size()) ? columns_[c].rows : 0; }

int PickerView::selectedRow(int c) const {
    if (c < 0 || c >= int(columns_.size()) || columns_[c].rows == 0) return -1;
    return int(std::round(columns_[c].offset));
}

void PickerView::selectRow(int row, int c, bool) {
    if (c < 0 || c >= int(columns_.size())) return;
    columns_[c].offset = std::clamp(row, 0, std::max(0, columns_[c].rows - 1));
    update();
}

qreal PickerView::rowHeight(int c) const { return c >= 0 && c < int(columns_.size()) ? columns_[c].rowHeight : kRowHeight; }

QRect PickerView::columnRect(int c) const {
    if (c < 0 || c >= int(columns_.size())) return {};
    bool inPoints = false;
    qreal total = 0, pointsTotal = 0;
    for (const auto& col : columns_) {
        total += col.width;
        inPoints = inPoints || col.points > 0;
    }
    if (inPoints) {
        // Columns of given widths side by side, the group centred; a column without a width
        // takes an equal share of what is left.
        int unsized = 0;
        for (const auto& col : columns_) {
            pointsTotal += col.points;
            if (col.points <= 0) ++unsized;
        }
        const qreal share = unsized ? std::max<qreal>(0, width() - pointsTotal) / unsized : 0;
        auto widthOf = [share](const Column& col) { return col.points > 0 ? col.points : share; };
        qreal all = 0;
        for (const auto& col : columns_) all += widthOf(col);
        qreal x = (width() - all) / 2;
        for (int i = 0; i < c; ++i) x += widthOf(columns_[i]);
        return QRectF(x, 0, widthOf(columns_[c]), height()).toRect();
    }
    qreal x = 0;
    for (int i = 0; i < c; ++i) x += columns_[i].width / total * width();
    return QRect(int(x), 0, int(columns_[c].width / total * width()), height());
}

QRectF PickerView::rowRect(int row, int c) const {
    if (c < 0 || c >= int(columns_.size())) return {};
    const QRect r = columnRect(c);
    const Column& col = columns_[c];
    return QRectF(r.x(), centreTop(c) + (row - col.offset) * col.rowHeight, r.width(), col.rowHeight);
}

int PickerView::columnAt(int x) const {
    for (int c = 0; c < int(columns_.size()); ++c)
        if (columnRect(c).contains(x, 1)) return c;
    return -1;
}

void PickerView::settle(int c, bool notify) {
    Column& col = columns_[c];
    col.offset = std::clamp<qreal>(std::round(col.offset), 0, std::max(0, col.rows - 1));
    update();
    if (notify && dataSource_ && col.rows > 0) dataSource_->didSelectRow(this, int(col.offset), c);
}

void PickerView::mousePressEvent(QMouseEvent* e) {
    dragColumn_ = columnAt(e->position().toPoint().x());
    dragStartY_ = e->position().toPoint().y();
    if (dragColumn_ >= 0) dragStartOffset_ = columns_[dragColumn_].offset;
    e->accept();
}

void PickerView::mouseMoveEvent(QMouseEvent* e) {
    if (dragColumn_ < 0) return;
    Column& col = columns_[dragColumn_];
    col.offset = std::clamp<qreal>(dragStartOffset_ - qreal(e->position().toPoint().y() - dragStartY_) / col.rowHeight, -0.4,
                                   col.rows - 0.6);
    update();
}

void PickerView::mouseReleaseEvent(QMouseEvent* e) {
    if (dragColumn_ < 0) return;
    const int c = dragColumn_;
    dragColumn_ = -1;
    const int dy = e->position().toPoint().y() - dragStartY_;
    if (std::abs(dy) < 4) {
        // A tap above or below the band moves to the tapped row.
        const int rowsFromCentre = int(std::floor((e->position().y() - centreTop(c)) / columns_[c].rowHeight));
        columns_[c].offset = dragStartOffset_ + rowsFromCentre;
    }
    settle(c, true);
}

void PickerView::wheelEvent(QWheelEvent* e) {
    const int c = columnAt(e->position().toPoint().x());
    if (c < 0) return;
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    columns_[c].offset -= steps;
    settle(c, true);
}

void PickerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    for (int c = 0; c < int(columns_.size()); ++c) {
        const QRect r = columnRect(c);
        const Column& col = columns_[c];
        const qreal top = centreTop(c), rh = col.rowHeight;
        // The text fits the row: small rows get a smaller font.
        QFont f = font();
        f.setPixelSize(std::clamp(int(rh * 0.62), 8, kRowFontPixels));
        p.setFont(f);
        p.save();
        p.setClipRect(r);
        const int first = std::max(0, int(std::floor(col.offset - top / rh)) - 1);
        const int last = std::min(col.rows - 1, int(std::ceil(col.offset + top / rh)) + 1);
        for (int row = first; row <= last && dataSource_; ++row) {
            const QRectF rowArea = rowRect(row, c);
            // Rows shrink and fade towards the edges, as on a wheel.
            const qreal dist = std::abs(rowArea.y() - top) / std::max(1.0, top + rh);
            QColor color = std::abs(row - col.offset) < 0.5 ? QColor(Qt::black) : QColor(160, 160, 160);
            color.setAlphaF(std::clamp(1.0 - dist * 0.8, 0.15, 1.0));
            p.setPen(color);
            p.drawText(rowArea.adjusted(4, 0, -4, 0), Qt::AlignCenter, dataSource_->titleForRow(this, row, c));
        }
        p.restore();
        // The centre band of the column: a line above and below the selected row.
        p.setPen(QPen(QColor(200, 199, 204), 1));
        p.drawLine(QPointF(r.left(), top), QPointF(r.right() + 1, top));
        p.drawLine(QPointF(r.left(), top + rh), QPointF(r.right() + 1, top + rh));
    }
}

// ================================================================ DatePicker

DatePicker::DatePicker(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    picker_ = new PickerView(this);
    if (mode != Mode::Time) kinds_ = {Kind::Year, Kind::Month, Kind::Day};
    if (mode != Mode::Date) kinds_.insert(kinds_.end(), {Kind::Hour, Kind::Minute});
    min_ = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    max_ = QDateTime(QDate(2100, 12, 31), QTime(23, 59));
    date_ = QDateTime::currentDateTime();
    date_.setTime(QTime(date_.time().hour(), date_.time().minute()));
    picker_->setDataSource(this);
    sync();
    resize(picker_->sizeHint());
}

void DatePicker::resizeEvent(QResizeEvent*) { picker_->setGeometry(rect()); }

void DatePicker::setDate(const QDateTime& d) {
    date_ = std::clamp(d, min_, max_);
    sync();
}

void DatePicker::setMinimumDate(const QDateTime& d) {
    min_ = d;
    setDate(date_);
}

void DatePicker::setMaximumDate(const QDateTime& d) {
    max_ = d;
    setDate(date_);
}

void DatePicker::setMinuteInterval(int m) {
    minuteInterval_ = std::clamp(m, 1, 30);
    sync();
}

int DatePicker::numberOfRows(PickerView*, int c) {
    switch (kinds_[c]) {
    case Kind::Year: return max_.date().year() - min_.date().year() + 1;
    case Kind::Month: return 12;
    case Kind::Day: return date_.date().daysInMonth();
    case Kind::Hour: return 24;
    case Kind::Minute: return 60 / minuteInterval_;
    }
    return 0;
}

QString DatePicker::titleForRow(PickerView*, int row, int c) {
    switch (kinds_[c]) {
    case Kind::Year: return QStringLiteral("%1年").arg(min_.date().year() + row);
    case Kind::Month: return QStringLiteral("%1月").arg(row + 1);
    case Kind::Day: return QStringLiteral("%1日").arg(row + 1);
    case Kind::Hour: return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
    case Kind::Minute: return QStringLiteral("%1").arg(row * minuteInterval_, 2, 10, QLatin1Char('0'));
    }
    return {};
}

int DatePicker::rowOf(Kind k) const {
    switch (k) {
    case Kind::Year: return date_.date().year() - min_.date().year();
    case Kind::Month: return date_.date().month() - 1;
    case Kind::Day: return date_.date().day() - 1;
    case Kind::Hour: return date_.time().hour();
    case Kind::Minute: return date_.time().minute() / minuteInterval_;
    }
    return 0;
}

void DatePicker::didSelectRow(PickerView*, int row, int c) {
    QDate d = date_.date();
    QTime t = date_.time();
    auto withDay = [](int y, int m, int day) {
        return QDate(y, m, std::min(day, QDate(y, m, 1).daysInMonth()));
    };
    switch (kinds_[c]) {
    case Kind::Year: d = withDay(min_.date().year() + row, d.month(), d.day()); break;
    case Kind::Month: d = withDay(d.year(), row + 1, d.day()); break;
    case Kind::Day: d = QDate(d.year(), d.month(), row + 1); break;
    case Kind::Hour: t = QTime(row, t.minute()); break;
    case Kind::Minute: t = QTime(t.hour(), row * minuteInterval_); break;
    }
    date_ = std::clamp(QDateTime(d, t), min_, max_);
    sync();
    if (onDateChanged) onDateChanged(date_);
}

void DatePicker::sync() {
    picker_->reloadAllComponents();
    for (int c = 0; c < int(kinds_.size()); ++c) picker_->selectRow(rowOf(kinds_[c]), c);
}

}  // namespace platform
