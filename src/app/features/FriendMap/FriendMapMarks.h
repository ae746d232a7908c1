#pragma once
// What the friend map draws for people: a marker image per group on the map, a sign at the
// corner of a person's avatar in the lists, and the images both use (drawn in code).
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <memory>

class CD_User;

namespace FriendMapMarks {

// A person's relations to the signed-in user, and the marks his record carries.
struct Relation {
    bool isFriend = false;
    bool inQun = false;
    bool inOrganization = false;
    bool hasIsOrg = false;   // the record carries an "is_org" value, whatever it is
    bool isOrgTrue = false;  // that value is true
};
Relation relationOf(const CD_User& user);

// The marker of a group: one person by his relation (friend, qun, organisation, then a
// marked stranger; empty: no image), more by their number capped at 10.
QString markerImageName(qint64 groupSize, const Relation& leader);
// The sign of a person in the lists (organisation before qun); empty: none.
QString signImageName(const Relation& person);

inline constexpr int kMaxNumberedMarker = 10;

// The picture of an image name, made once and kept: markers are laid out anew on every pan.
QImage markerImage(const QString& name);

// Registers a map pin of the colour with a short text on it under the name (the tag map's
// marks are pins too).
void registerPinImage(const QString& name, const QColor& color, const QString& text);

// Registers the drawn images of the friend map (markers, signs, legend, buttons); once.
void installImages();

}  // namespace FriendMapMarks
