#pragma once
// A time row of the teletext line: the circle on the line and the time beside it.
#include <QtCore/QDateTime>

#include "uikit/UITableViewCellEx.h"

class QLabel;

class AnnmentTeletextLive_TimeCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 24;
    static inline const QString kStartSuffix = QStringLiteral(" 图文开始");

    explicit AnnmentTeletextLive_TimeCell(QWidget* parent = nullptr);

    double time = 0;  // seconds since 1970
    bool isFirst = false;
    bool isLast = false;
    bool isEnd = false;
    // Lays the row out for `time` and the flags.
    void setTime(double seconds);
    QLabel* timeLbl() const { return timeLbl_; }

    // "yyyy-M-d HH:mm" before the current year, else "M-d HH:mm"; a closing row that ends the
    // panel reads "M-d HH:mm 图文开始", any other closing row nothing.
    static QString timeText(double seconds, const QDateTime& now, bool isLast, bool isEnd);

private:
    QLabel* timeLbl_ = nullptr;
    QWidget* upperLine_ = nullptr;
    QWidget* lowerLine_ = nullptr;
    QLabel* circle_ = nullptr;
};
