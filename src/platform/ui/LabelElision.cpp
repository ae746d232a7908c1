/*
 * Lets a QLabel paint a shortened copy of its text while text() keeps the whole. elideWhenLong
 * marks the label with a dynamic property and installs a shared event filter. On a paint event the
 * filter asks shownText what fits, draws that itself when it differs from text(), and otherwise
 * leaves the painting to QLabel.
 */
#include "LabelElision.h"

#include <QtCore/QEvent>
#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>

namespace platform {

namespace {

const char* const kElidesProperty = "pellionElidesWhenLong";

bool elisionApplies(const QLabel* label) {
    return !label->wordWrap() && label->textFormat() != Qt::RichText && !label->text().contains(QLatin1Char('\n'));
}

// Draws an elided label in place of QLabel's own painting, which would cut the text off.
class ElisionPainter : public QObject {
public:
    // One filter serves all the labels, since it keeps no state of its own and reads font, colour
    // and alignment from the label being painted.
    static ElisionPainter& shared() {
        static auto* painter = new ElisionPainter;
        return *painter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* label = static_cast<QLabel*>(watched);
        const QString shown = shownText(label);
        // Equal texts mean nothing was shortened: false lets QLabel paint as usual, while the true
        // below stops its painting, so the text is not drawn twice.
        if (shown == label->text()) return false;
        QPainter p(label);
        p.setFont(label->font());
        p.setPen(label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                        label->foregroundRole()));
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        p.drawText(label->contentsRect(), int(align | Qt::TextSingleLine), shown);
        return true;
    }
};

}  // namespace

void elideWhenLong(QLabel* label) {
    if (!label || elidesWhenLong(label)) return;
    label->setProperty(kElidesProperty, true);
    label->installEventFilter(&ElisionPainter::shared());
    label->update();
}

bool elidesWhenLong(const QLabel* label) { return label && label->property(kElidesProperty).toBool(); }

QString shownText(const QLabel* label) {
    if (!label) return QString();
    const QString text = label->text();
    if (!elidesWhenLong(label) || !elisionApplies(label)) return text;
    const int width = label->contentsRect().width();
    const QFontMetrics fm(label->font());
    if (fm.horizontalAdvance(text) <= width) return text;
    return fm.elidedText(text, Qt::ElideRight, width);
}

}  // namespace platform
