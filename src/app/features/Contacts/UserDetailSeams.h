#pragma once
// What the user detail page needs from features built elsewhere: the tag logics (a person's
// stored entries of one tag kind), map attention, the personal settings, the group chooser
// with its invitation and the request that adds an organisation member. Each neighbour
// installs its part at start-up (the contacts hooks plug in the qun chooser and the
// organisation member request); until then tags show nothing and the controls that would open
// what is missing are not offered (the map attention items, the own page's settings button).
// The in-app call is the chat screens' (ChatScreenServices::callUser).
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <optional>

class CD_User_Protocol;
class PNEnterInfo;

struct UserDetailSeams {
    // A person's stored entries of a tag kind (1 hobby, 2 need, 3 adept, 4 tutor demand, 5
    // tutor supply, 8 industry with its industry id); nullopt when there is no such logic.
    std::function<std::optional<QVariantList>(int kind, const QString& industryId, const QString& uid)>
        tagEntries;
    // A chip of one such entry (its dictionary) whose tap opens the entry's reviews; null: the
    // entries are listed as names.
    std::function<QWidget*(int kind, const QString& industryId, const QVariantMap& entry)> tagChip;
    std::function<bool(const QString& uid)> isMapAttended;
    std::function<void(const QString& uid)> askForMapAttention;
    std::function<void(const QString& uid)> openFootprint;
    // Null: not installed, the control is not offered.
    std::function<void()> openPersonalSetting;
    // Opens the group chooser (title, groups left out); `chosen` gets the chosen qids, and
    // `close` closes the chooser. Null: no group chooser, the item is not offered.
    std::function<void(const QString& title, const QStringList& filterQids,
                       std::function<void(const QStringList& qids, std::function<void()> close)> chosen)>
        chooseQun;
    std::function<void(const QString& qid, const QStringList& uids, std::function<void(bool ok)> done)>
        inviteUsersToQun;
    // Adds the person (his row: uid and the name he is to have there) to an organisation;
    // `done` gets the uids the server reports added, empty on failure.
    std::function<void(const QString& orgId, const std::shared_ptr<CD_User_Protocol>& member,
                       std::function<void(const QStringList& addedUids)> done)>
        addOrganizationMember;

    static UserDetailSeams& shared();
};
