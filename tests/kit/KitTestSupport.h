#pragma once
// Shared bits of the kit tests: a recording page-view delegate and small helpers.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <ostream>

#include "TestHelpers.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kittest {

inline void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A plain page of a fixed size and colour.
inline QWidget* page(double w, double h, const QColor& c = Qt::white) {
    auto* v = new QWidget();
    v->setGeometry(0, 0, int(w), int(h));
    v->setAutoFillBackground(true);
    QPalette p = v->palette();
    p.setColor(QPalette::Window, c);
    v->setPalette(p);
    return v;
}

}  // namespace kittest
