#pragma once
// The plain baseline of the list benches: each row's texts laid out in a word-wrapped label.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtWidgets/QLabel>

namespace benchsupport {

// Nanoseconds to build one word-wrapped label `width` wide on `host` per row, holding textOf(row)
// in `format` and laid out to its height; -1 when the last label has no height. The labels are
// taken down outside the timing.
template <class Rows, class TextOf>
qint64 timeWrappedLabels(QWidget* host, int width, Qt::TextFormat format, const Rows& rows, TextOf textOf) {
    QElapsedTimer t;
    t.start();
    QList<QLabel*> labels;
    for (const auto& row : rows) {
        auto* label = new QLabel(host);
        label->setTextFormat(format);
        label->setWordWrap(true);
        label->setFixedWidth(width);
        label->setText(textOf(row));
        label->adjustSize();
        labels << label;
    }
    const qint64 ns = labels.last()->height() > 0 ? t.nsecsElapsed() : -1;
    QCoreApplication::processEvents();
    qDeleteAll(labels);
    return ns;
}

}  // namespace benchsupport
