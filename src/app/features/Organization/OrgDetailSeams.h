#pragma once
// The screens the organisation detail page opens that live in other features: the
// administrative level picker, the avatar editor, the add-people menu, the organisation wallet
// and the creation of a meeting activity. Each is installed at start-up by its feature; until
// then the page still shows the row (its rights decide that) and a tap on it does nothing.
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>

struct OrgDetailSeams {
    // The level picker for the organisation, starting at its current level's text.
    std::function<void(const QString& orgId, const QString& mapString)> openLevelPicker;
    // The avatar editor with the picked picture; the new avatar comes back through
    // "kModifiedOrganizationAvator". Without it the avatar tap does not even open the picker.
    std::function<void(const QImage& image, const QString& uid, const QString& orgId)> editAvatar;
    // The add-people menu for the organisation (target kind 2, belonging to it).
    std::function<void(const QString& orgId)> openAddPeople;
    // The organisation's wallet (wallet type 2), titled "组织钱包".
    std::function<void(const QString& orgId)> openWallet;
    // The creation of a meeting activity of the organisation.
    std::function<void(const QString& orgId)> openMeetingActivity;

    static OrgDetailSeams& shared();
};
