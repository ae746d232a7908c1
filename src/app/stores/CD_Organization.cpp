/*
 * Supplies an organisation's placeholder picture and its wallet on top of the stored fields. The
 * picture depends on `industry_id` first and then on the theme: it is either a fixed image or a
 * drawn square from a cache shared by all organisations. The wallet is looked up on first use and
 * then kept in the object.
 */
#include "CD_Organization.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QPainter>

#include "CD_Org_MapInfo.h"
#include "CD_Org_OrgAuthority.h"
#include "CD_OrganizationUser.h"
#include "CD_WalletAccount.h"
#include "CD_WalletAccountManager.h"
#include "foundation/PNColor.h"
#include "foundation/PNHexColor.h"
#include "foundation/PNStyleImageHelper.h"

PN_ENTITY_IMPL(CD_Organization, CD_Organization_FIELDS, "org_id")

namespace {
constexpr int kAvatarSide = 120;
constexpr int kAvatarFontPoints = 84;
// The centre is (59.52, 57), from 13.32 + 46.2 and 10.8 + 46.2, so the mark is centred 3 above the
// middle of the 120 square.
const QRectF kAvatarTextRect(13.32, 10.8, 92.4, 92.4);
constexpr qint64 kOrganizationWalletType = 2;
}  // namespace

// The skin is not consulted here: outside skin 0 this can answer "trv_pic.png" while
// org_avatar_local_image draws a watermark.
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
    // Having no theme at all is treated like skin 0.
    if (!theme || theme->style() == 0) {
        return PNStyleImageHelper::imageNamed(QStringLiteral("trv_pic.png"));
    }
    // The first character, whole even when it lies outside the basic plane.
    const qsizetype length = text.isEmpty() ? 0 : text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QString mark = text.left(length);
    const QString colour = theme->pn_organization_avatar();
    QFont font;
    font.setBold(true);
    font.setPixelSize(kAvatarFontPoints);

    // A list of organisations draws the same few marks over and over (most names begin alike):
    // each mark in each colour and font is drawn once and shared (an image is copied on write).
    struct Drawn {
        QMutex lock;
        QHash<QString, QImage> images;
    };
    static Drawn drawn;
    // Colour and font are part of the key, so after a change of skin a mark is not answered in the
    // old colour.
    const QString key = colour + QChar(u'\n') + font.key() + QChar(u'\n') + mark;
    {
        // The lock is released before drawing; two threads may draw the same mark at once, and the
        // later insert just replaces an equal image.
        QMutexLocker locker(&drawn.lock);
        if (const auto found = drawn.images.constFind(key); found != drawn.images.constEnd()) return *found;
    }

    QImage image(kAvatarSide, kAvatarSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(PNHexColor::colorWithHexString(colour));
    if (!mark.isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(kAvatarTextRect, Qt::AlignCenter, mark);
    }
    constexpr qsizetype kMostMarks = 1024;
    QMutexLocker locker(&drawn.lock);
    // At 1024 entries the whole cache is dropped and the new image becomes its first entry; images
    // already handed out keep their shared data.
    if (drawn.images.size() >= kMostMarks) drawn.images.clear();
    drawn.images.insert(key, image);
    return image;
}

std::shared_ptr<CD_WalletAccount> CD_Organization::wallet() const {
    if (!wallet_) {
        wallet_ = CD_WalletAccountManager::getWalletAccountByOptId(org_id(),
                                                                   kOrganizationWalletType);
    }
    return wallet_;
}
