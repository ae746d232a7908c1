#include "AnnmentBuildRadio_Cell.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNIcon.h"

AnnmentBuildRadio_Cell::AnnmentBuildRadio_Cell(const QString& reuseIdentifier, QWidget* parent)
    : ContactCell_User(Style::Default, reuseIdentifier, parent) {
    setAvatarView(nullptr);
    setMarginLeft(25);
    mark_ = new QLabel;
    mark_->setObjectName(QStringLiteral("markView"));
    mark_->setAlignment(Qt::AlignCenter);
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Room for the whole glyph: a mark shorter than it shows a box cut at top and bottom.
    mark_->setFixedSize(kMarkWidth, kMarkHeight);
    setRightView(mark_);
    setChosen(false);
}

void AnnmentBuildRadio_Cell::setChosen(bool chosen) {
    chosen_ = chosen;
    mark_->setPixmap(QPixmap::fromImage(
        chosen ? PNIcon::imageWithCode(kChosenGlyph, PNString::color(PNColor::c()->pn_common()), kGlyphSize)
               : PNIcon::imageWithCode(kUnchosenGlyph, PNString::color(PNColor::c()->pn_btngray_n()), kGlyphSize)));
}

QString AnnmentBuildRadio_Cell::markGlyph() const { return chosen_ ? kChosenGlyph : kUnchosenGlyph; }

QString AnnmentBuildRadio_Cell::text() const { return fullName(); }

// The row's own name: the row lays its label out from it on every resize.
void AnnmentBuildRadio_Cell::setText(const QString& text) { showPerson(nullptr, text); }
