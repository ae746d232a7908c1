#pragma once
// The notice table: 117 rows in a fixed order, built once and never changed. A look-up scans
// in table order and the first match wins, which settles the routes and types that several
// rows share ("notify_activity_msg" gives the row of type 55, type 0 the row of
// "notify_org_user_status", type 33 the row without handler).
#include <QtCore/QList>

#include "NoticeCategory_New.h"

class NoticeCategoryFactory {
public:
    static NoticeCategoryFactory& shareInstance();

    const QList<NoticeCategory_New>& arrCategory() const { return arrCategory_; }

    // The first row whose route equals the text exactly (case-sensitive). A null route
    // matches the first row that has none; an empty one matches nothing.
    const NoticeCategory_New* getNoticeCategoryByRouting(const QString& routing) const;
    const NoticeCategory_New* getNoticeCategoryByType(int type) const;

private:
    NoticeCategoryFactory();
    void fillData();

    QList<NoticeCategory_New> arrCategory_;
};
