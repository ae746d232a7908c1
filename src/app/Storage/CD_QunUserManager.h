#pragma once
// Creates, refreshes and finds qun members; `reserve` is the qun's qid.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_QunUser;
class CD_User;

class CD_QunUserManager : public CoreDataModelManagerBase {
public:
    using MemberPtr = std::shared_ptr<CD_QunUser>;

    static MemberPtr createNoProtectWithDictionary(const QVariantMap& dic, const QString& reserve,
                                                   const std::shared_ptr<CD_User>& userModel);
    static MemberPtr createWithDictionary(const QVariantMap& dic, const QString& reserve);
    static MemberPtr saveWithDictionary(const QVariantMap& dic, const QString& reserve);

    static MemberPtr getQunUserByUid(const QString& uid, const QString& qid);
    static QList<MemberPtr> getQunUsersByQid(const QString& qid);
    static QList<MemberPtr> getQunUsersByUid(const QString& uid);
    static QList<MemberPtr> getAllUsersInMyQuns();
    // For the signed-in uid all his rows; for another uid the rows in quns the signed-in
    // user belongs to as well.
    static QList<MemberPtr> getQunUsersByUidWithMe(const QString& uid);
    static bool checkUserInQunByUid(const QString& uid);
    static bool checkUserInQunByQid(const QString& qid, const QString& optUid);
    static void deleteAllModel();
    static void deleteAllModelNoSave();
};
