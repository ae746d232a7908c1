/*
 * Shows one wallet offer as a column of three wrapped labels: its description, its cause and its
 * validity period. Each call to setModel discards the old labels and builds new ones, stacking
 * them by measured text height, and the cell height comes out of the same pass. The height is
 * therefore meaningful only after a model has been set.
 */
#include "MyCoupon_Cell.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_WalletAccount_Preferentials.h"
#include "uikit/PNFont.h"
#include "ui/Window.h"

MyCoupon_Cell::MyCoupon_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {}

QString MyCoupon_Cell::validityText(qint64 fromMs, qint64 toMs) {
    const QString format = QStringLiteral("yyyy.MM.dd");
    return QStringLiteral("有效期：%1~%2")
        .arg(QDateTime::fromMSecsSinceEpoch(fromMs).toLocalTime().toString(format),
             QDateTime::fromMSecsSinceEpoch(toMs).toLocalTime().toString(format));
}

QStringList MyCoupon_Cell::texts() const {
    QStringList out;
    for (QLabel* l : labels_) out << l->text();
    return out;
}

// A null model leaves the cell with no labels and a height of 0.
void MyCoupon_Cell::setModel(const std::shared_ptr<CD_WalletAccount_Preferentials>& model) {
    qDeleteAll(labels_);
    labels_.clear();
    height_ = 0;
    if (!model) return;
    const auto theme = PNColor::c();
    const PNFont& fonts = PNFont::font();
    const double width = platform::ScreenMetrics::applicationFrame().width() - 20;
    double y = 10;
    auto add = [&](const QString& text, const QFont& font, const QString& colorHex, double gap) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
        label->setText(text);
        y += gap;
        // Measured at the width the label gets, so wrapped lines fit; the floor of 1 keeps a label
        // from having no height.
        const double h = std::max(1.0, PNString::heightWithFont(text, font, width));
        label->setGeometry(10, int(y), int(width), int(h));
        label->show();
        y += h;
        labels_ << label;
    };
    add(model->preferential_description(), fonts.pn_middle(), theme->pn_text_black(), 0);
    add(model->preferential_cause(), fonts.pn_smallest(), theme->pn_text_gray1(), 15);
    add(validityText(model->modify_time(), model->expiration_time()), fonts.pn_smallest(), theme->pn_text_gray1(), 2);
    // With text heights 20, 15 and 15 the labels start at 10, 45 and 62, the last ends at 77, and
    // the cell is 87 high.
    height_ = y + 10;
    resize(int(width + 20), int(height_));
}
