/*
 * Decides which image stands for a person or a group of people on the map, and paints those images
 * in code. relationOf collects what the user stores know about a person, and the two name
 * functions turn that into an image name by a fixed priority. installImages registers a painter
 * under each of these names, and markerImage fetches and caches the finished picture. The names
 * returned and the names registered must therefore stay the same, and registration has to come
 * before the first fetch.
 */
#include "FriendMapMarks.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "ui/Images.h"

namespace FriendMapMarks {

namespace {

const QColor kFriendColor(0xF5, 0x8A, 0x1F);
const QColor kOrgColor(0x2D, 0x8C, 0xF0);
const QColor kQunColor(0x19, 0xBE, 0x6B);
const QColor kManyColor(0xE0, 0x3C, 0x31);
const QColor kStrangerColor(0x8E, 0x8E, 0x93);

// A map pin: a disc on a short point, the point at the bottom centre of the image.
void paintPin(QPainter& p, const QSizeF& size, const QColor& color, const QString& text) {
    const double w = size.width();
    QPainterPath pin;
    // For a pin of 36 by 46 the disc spans 2 to 34 both ways. The point starts at y = 30, inside
    // the disc, and ends at (18, 45).
    pin.addEllipse(QRectF(2, 2, w - 4, w - 4));
    QPainterPath point;
    point.moveTo(w / 2 - 6, w - 6);
    point.lineTo(w / 2, size.height() - 1);
    point.lineTo(w / 2 + 6, w - 6);
    point.closeSubpath();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(color);
    // Disc and point are united into one shape, so the white outline does not cut across the place
    // where they overlap.
    p.drawPath(pin.united(point));
    p.setPen(Qt::white);
    QFont font = p.font();
    // Longer labels such as "10+" get the smaller size to fit the disc.
    font.setPixelSize(text.size() > 1 ? 13 : 15);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(2, 2, w - 4, w - 4), Qt::AlignCenter, text);
}

void registerPin(const QString& name, const QColor& color, const QString& text) {
    // Colour and text are captured by value, so the painter does not depend on the arguments of
    // this call.
    platform::Images::registerPainted(name, QSizeF(36, 46),
                                      [color, text](QPainter& p) { paintPin(p, QSizeF(36, 46), color, text); });
}

void registerDot(const QString& name, const QSizeF& size, const QColor& color) {
    platform::Images::registerPainted(name, size, [size, color](QPainter& p) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(color);
        // The half-unit inset keeps the one-unit outline inside the image: at size 10 the ellipse
        // runs from 0.5 to 9.5.
        p.drawEllipse(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)));
    });
}

}  // namespace

Relation relationOf(const CD_User& user) {
    Relation r;
    const QString uid = user.uid();
    r.isFriend = CD_FriendGroupUserManager::checkUserInFriendGroupByUid(uid);
    r.inQun = CD_QunUserManager::checkUserInQunByUid(uid);
    r.inOrganization = CD_OrganizationUserManager::checkUserInOrganizationByUid(uid);
    const QVariant isOrg = user.value(CD_User::f_is_org);
    // Whether the field is set is kept apart from its value: the stranger marker needs it only to
    // be present, the sign needs it to be true.
    r.hasIsOrg = isOrg.isValid();
    r.isOrgTrue = user.is_org();
    return r;
}

QString markerImageName(qint64 groupSize, const Relation& leader) {
    // From two people on, the count decides and the leader's relation is ignored. Larger groups
    // share the last numbered image, so no name is asked for beyond those registered.
    if (groupSize >= 2) return QString::asprintf("map_number%lld.png", qMin<qint64>(groupSize, kMaxNumberedMarker));
    // The first match wins: friend, then qun, then organization. A person with none of these and
    // no is_org value gets an empty name.
    if (leader.isFriend) return QStringLiteral("map_friend.png");
    if (leader.inQun) return QStringLiteral("map_qun.png");
    if (leader.inOrganization) return QStringLiteral("map_organization.png");
    if (leader.hasIsOrg) return QStringLiteral("map_stranger.png");
    return {};
}

QString signImageName(const Relation& person) {
    if (person.isFriend) return QStringLiteral("persion_sign_friend.png");
    // Here the organization comes before the qun, the reverse of markerImageName. Someone in both
    // gets the org sign but the qun marker.
    if (person.inOrganization) return QStringLiteral("persion_sign_org.png");
    if (person.inQun || person.isOrgTrue) return QStringLiteral("persion_sign_strange.png");
    return {};
}

void registerPinImage(const QString& name, const QColor& color, const QString& text) { registerPin(name, color, text); }

QImage markerImage(const QString& name) {
    static QHash<QString, QImage> cache;  // main thread only, as the maps are
    const auto found = cache.constFind(name);
    if (found != cache.cend()) return *found;
    // Whatever the first lookup yields is kept under that name, so an image registered again later
    // is not picked up here.
    return *cache.insert(name, platform::Images::named(name).toImage());
}

void installImages() {
    // The static initialiser runs the block once, so further calls do nothing.
    static const bool installed = [] {
        registerPin(QStringLiteral("map_friend.png"), kFriendColor, QStringLiteral("友"));
        registerPin(QStringLiteral("map_qun.png"), kQunColor, QStringLiteral("群"));
        registerPin(QStringLiteral("map_organization.png"), kOrgColor, QStringLiteral("组"));
        registerPin(QStringLiteral("map_stranger.png"), kStrangerColor, QStringLiteral("人"));
        // Covers each count markerImageName can return, starting at 2 because a single person gets
        // a relation marker.
        for (int n = 2; n <= kMaxNumberedMarker; ++n)
            registerPin(QStringLiteral("map_number%1.png").arg(n), kManyColor,
                        n == kMaxNumberedMarker ? QStringLiteral("10+") : QString::number(n));
        registerDot(QStringLiteral("persion_sign_friend.png"), QSizeF(10, 10), kFriendColor);
        registerDot(QStringLiteral("persion_sign_org.png"), QSizeF(10, 10), kOrgColor);
        // Painted in the qun colour, since this sign also stands for people known through a qun.
        registerDot(QStringLiteral("persion_sign_strange.png"), QSizeF(10, 10), kQunColor);
        registerDot(QStringLiteral("map_color_friend.png"), QSizeF(24, 24), kFriendColor);
        registerDot(QStringLiteral("map_color_org.png"), QSizeF(24, 24), kOrgColor);
        registerDot(QStringLiteral("map_color_qun.png"), QSizeF(24, 24), kQunColor);
        registerDot(QStringLiteral("map_color_many.png"), QSizeF(24, 24), kManyColor);
        for (const bool on : {true, false}) {
            const QString name = on ? QStringLiteral("map_location_on.png") : QStringLiteral("map_location_off.png");
            // The state is captured by value, as the loop variable is gone when the painter runs
            // later; it changes only the fill, white for on and grey for off.
            platform::Images::registerPainted(name, QSizeF(33, 33), [on](QPainter& p) {
                p.setPen(QPen(QColor(0, 0, 0, 90), 1));
                p.setBrush(on ? Qt::white : QColor(0xE6, 0xE6, 0xE6));
                p.drawRoundedRect(QRectF(0.5, 0.5, 32, 32), 4, 4);
                p.setPen(QPen(kOrgColor, 2));
                p.setBrush(Qt::NoBrush);
                // Everything is centred on 16.5, the middle of the 33-unit image. The ring reaches
                // from 9.5 to 23.5, and the four ticks run from 5 to 9 and from 24 to 28, equally
                // far out on each side.
                p.drawEllipse(QPointF(16.5, 16.5), 7, 7);
                p.drawLine(QPointF(16.5, 5), QPointF(16.5, 9));
                p.drawLine(QPointF(16.5, 24), QPointF(16.5, 28));
                p.drawLine(QPointF(5, 16.5), QPointF(9, 16.5));
                p.drawLine(QPointF(24, 16.5), QPointF(28, 16.5));
                p.setBrush(kOrgColor);
                p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
            });
        }
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace FriendMapMarks
