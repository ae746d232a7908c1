#include "OrganizationChoose_Cell.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_Organization.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"

OrganizationChoose_Cell::OrganizationChoose_Cell(const QString& reuseIdentifier, QWidget* parent)
    : ContactCell_User(Style::Default, reuseIdentifier, parent) {
    PNView::setSize(this, QSizeF(PNView::width(this), kRowHeight));
    if (avatarView()) avatarView()->setUserInteractionEnabled(false);
    radioBtn_ = new platform::Button(platform::Button::Type::Custom, this);
    radioBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setSize(radioBtn_, QSizeF(kButtonWidth, kRowHeight));
    setRightView(radioBtn_);
    drawMark();
}

void OrganizationChoose_Cell::drawGlyph(const QString& code, const QString& hexColor) {
    glyphCode_ = code;
    glyphColor_ = hexColor;
    radioBtn_->setTitle(QString());
    radioBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, hexColor, kGlyphSize)));
}

void OrganizationChoose_Cell::drawMark() {
    const auto theme = PNColor::c();
    if (status_ == Locked) {
        drawGlyph(checkStyle_ ? PNIconCodes::E853 : PNIconCodes::E851, theme->pn_btngray_n());
    } else if (checkStyle_) {
        drawGlyph(chosen_ ? PNIconCodes::E853 : PNIconCodes::E83F,
                  chosen_ ? theme->pn_common() : theme->pn_btngray_n());
    } else {
        drawGlyph(chosen_ ? PNIconCodes::E849 : PNIconCodes::E854,
                  chosen_ ? theme->pn_common() : theme->pn_btngray_n());
    }
}

void OrganizationChoose_Cell::setChosen(bool chosen) {
    if (status_ == Sent || status_ == Issued) return;
    const bool changed = chosen != chosen_;
    chosen_ = chosen;
    drawMark();
    if (changed) emit chosenChanged(chosen);
}

void OrganizationChoose_Cell::setIsCheckStyle(bool checkStyle) {
    checkStyle_ = checkStyle;
    if (status_ != Sent && status_ != Issued) drawMark();
}

void OrganizationChoose_Cell::setOrganization(const std::shared_ptr<CD_Organization>& organization,
                                              bool chosen) {
    organization_ = organization;
    showPerson(nullptr, organization ? organization->org_name() : QString());
    if (PNAvatarViewEx* avatar = avatarView()) {
        avatar->setAvatarImage(organization ? organization->org_avatar_local_image() : QImage());
        avatar->setAvatarPath(organization ? organization->org_avatar_breviary_img_url() : QString());
    }
    if (status_ != Sent && status_ != Issued) {
        chosen_ = chosen;
        drawMark();
    }
}

void OrganizationChoose_Cell::setChooseStatus(unsigned status) {
    if (status_ == Sent || status_ == Issued) return;
    switch (status) {
    case Open:
    case Marked:
        radioBtn_->setEnabled(true);
        takesTouches_ = true;
        setSelectionStyle(SelectionStyle::Gray);
        status_ = status;
        setChosen(status == Marked);
        drawMark();
        break;
    case Locked:
        status_ = status;
        setChosen(true);
        radioBtn_->setEnabled(false);
        takesTouches_ = false;
        setSelectionStyle(SelectionStyle::None);
        break;
    case Sent:
    case Issued: {
        setChosen(false);
        status_ = status;
        radioBtn_->setEnabled(false);
        radioBtn_->setImage(QPixmap());
        glyphCode_.clear();
        glyphColor_.clear();
        radioBtn_->setTitle(status == Sent ? kSentText : kIssuedText);
        radioBtn_->setTitleColor(PNString::color(PNColor::c()->pn_text_gray0()));
        radioBtn_->setTitleFont(PNFont::font().pn_smallest());
        takesTouches_ = false;
        setSelectionStyle(SelectionStyle::None);
        break;
    }
    default:
        status_ = status;
        break;
    }
}

void OrganizationChoose_Cell::prepareForReuse() {
    ContactCell_User::prepareForReuse();
    // A reused row starts afresh, even after a final status.
    status_ = Open;
    chosen_ = false;
    takesTouches_ = true;
    radioBtn_->setEnabled(true);
    setSelectionStyle(SelectionStyle::Gray);
    drawMark();
}
