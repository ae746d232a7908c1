#pragma once
// One red-dot marker. Markers form chains along the path to a new feature (a home tab, a
// settings row, the feature's row); every dot of a chain shows until the user reaches the
// chain's last member (its leaf), then the whole chain goes out for good for that user.
// A catalogue handle (UnreadCode) carries only the identifier and names the stored markers.
#include <QtCore/QMetaType>
#include <QtCore/QString>

class UnreadObj {
public:
    QString identifier;
    QString explain;  // where the dot shows, for people reading the file
    QString supId;    // one step nearer the root; null on a root
    QString subId;    // the next member; null on the leaf
    QString ids;      // on a root only: the chain's identifiers joined by ","
    bool valid = true;
    QString gid;  // the chain's group number in decimal

    // The stored markers of this identifier that still show; a dot shows while above 0.
    int unreadCount() const;
    // The user reached this identifier's feature: when a valid stored marker of it is a leaf,
    // its whole chain goes out and is saved. Reading a root or middle member changes nothing.
    void read() const;
};

Q_DECLARE_METATYPE(UnreadObj)
