/*
 * Supplies an organization's fallback avatar and its wallet. An organization with an industry_id
 * gets a fixed icon; for the others a square is painted in the theme colour with the first
 * character of the name, or a stock picture is used when no theme or style 0 is active. The wallet
 * is looked up on first use and then kept in the object.
 */
#include "CD_Organization.h"

#include <QtGui/QPainter>

#include "CD_Org_MapInfo.h"
#include "CD_Org_OrgAuthority.h"
#include "CD_OrganizationUser.h"
#include "CD_WalletAccount.h"
#include "CD_WalletAccountManager.h"
#include "Foundation/PNColor.h"
#include "Foundation/PNHexColor.h"
#include "Foundation/PNStyleImageHelper.h"

PN_ENTITY_IMPL(CD_Organization, CD_Organization_FIELDS, "org_id")

namespace {
constexpr int kAvatarSide = 120;
// Passed to setPixelSize, so it counts pixels of the 120-pixel image and not points.
constexpr int kAvatarFontPoints = 84;
// The centre lies at 13.32 + 46.2 = 59.52 across and 10.8 + 46.2 = 57 down, so the character sits
// slightly above the middle of the image at 60.
const QRectF kAvatarTextRect(13.32, 10.8, 92.4, 92.4);
constexpr qint64 kOrganizationWalletType = 2;
}  // namespace

QString CD_Organization::org_avatar_local_url() const {
    return industry_id().isEmpty() ? QStringLiteral("trv_pic.png")
                                   : QStringLiteral("industry_icon.png");
}

QImage CD_Organization::org_avatar_local_image() const {
    if (!industry_id().isEmpty()) {
        return PNStyleImageHelper::imageNamed(QStringLiteral("industry_icon.png"));
    }
    return watermarkImageWithText(org_name().isEmpty() ? QString() : org_name());
}

QImage CD_Organization::org_avatar_image_with_name(const QString& name) {
    return watermarkImageWithText(name);
}

QImage CD_Organization::watermarkImageWithText(const QString& text) {
    const auto theme = PNColor::c();
    if (!theme || theme->style() == 0) {
        return PNStyleImageHelper::imageNamed(QStringLiteral("trv_pic.png"));
    }
    QImage image(kAvatarSide, kAvatarSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(PNHexColor::colorWithHexString(theme->pn_organization_avatar()));
    // An empty text gives the plain coloured square; returning here also keeps text.at(0) below
    // from reading past the end.
    if (text.isEmpty()) return image;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setBold(true);
    font.setPixelSize(kAvatarFontPoints);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The first character, whole even when it lies outside the basic plane.
    const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    painter.drawText(kAvatarTextRect, Qt::AlignCenter, text.left(length));
    return image;
}

std::shared_ptr<CD_WalletAccount> CD_Organization::wallet() const {
    // Only a found account is kept: after a null result the next call searches again, so a wallet
    // stored later is still picked up.
    if (!wallet_) {
        wallet_ = CD_WalletAccountManager::getWalletAccountByOptId(org_id(),
                                                                   kOrganizationWalletType);
    }
    return wallet_;
}
