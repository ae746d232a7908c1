#include "PickerView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <cmath>

namespace platform {

// ================================================================ PickerView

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

QRect PickerView::columnRect(int c) const {
    qreal total = 0;
    for (const auto& col : columns_) total += col.width;
    qreal x = 0;
    for (int i = 0; i < c; ++i) x += columns_[i].width / total * width();
    return QRect(int(x), 0, int(columns_[c].width / total * width()), height());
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
    col.offset = std::clamp<qreal>(dragStartOffset_ - qreal(e->position().toPoint().y() - dragStartY_) / kRowHeight, -0.4,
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
        const int rowsFromCentre = int(std::floor((e->position().y() - (height() - kRowHeight) / 2.0) / kRowHeight));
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
    const qreal centreTop = (height() - kRowHeight) / 2.0;
    for (int c = 0; c < int(columns_.size()); ++c) {
        const QRect r = columnRect(c);
        const Column& col = columns_[c];
        p.save();
        p.setClipRect(r);
        const int first = std::max(0, int(std::floor(col.offset - centreTop / kRowHeight)) - 1);
        const int last = std::min(col.rows - 1, int(std::ceil(col.offset + centreTop / kRowHeight)) + 1);
        for (int row = first; row <= last && dataSource_; ++row) {
            const qreal y = centreTop + (row - col.offset) * kRowHeight;
            // Rows shrink and fade towards the edges, as on a wheel.
            const qreal dist = std::abs(y - centreTop) / std::max(1.0, centreTop + kRowHeight);
            QColor color = std::abs(row - col.offset) < 0.5 ? QColor(Qt::black) : QColor(160, 160, 160);
            color.setAlphaF(std::clamp(1.0 - dist * 0.8, 0.15, 1.0));
            p.setPen(color);
            p.drawText(QRectF(r.x() + 4, y, r.width() - 8, kRowHeight), Qt::AlignCenter, dataSource_->titleForRow(this, row, c));
        }
        p.restore();
    }
    p.setPen(QPen(QColor(200, 199, 204), 1));
    p.drawLine(QPointF(0, centreTop), QPointF(width(), centreTop));
    p.drawLine(QPointF(0, centreTop + kRowHeight), QPointF(width(), centreTop + kRowHeight));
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
