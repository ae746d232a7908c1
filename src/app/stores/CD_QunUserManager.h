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
    // createWithDictionary for each member of a list of one qun, with the stored members, their
    // people and the qun read once for the whole list rather than for each member. Not saved.
    static QList<MemberPtr> createWithDictionaries(const QList<QVariantMap>& dics, const QString& reserve);

    static MemberPtr getQunUserByUid(const QString& uid, const QString& qid);
    static QList<MemberPtr> getQunUsersByQid(const QString& qid);
    static QList<MemberPtr> getQunUsersByUid(const QString& uid);
    static QList<MemberPtr> getAllUsersInMyQuns();
    // For the signed-in uid all his rows; for another uid the rows in quns the signed-in
    // user belongs to as well.
    static QList<MemberPtr> getQunUsersByUidWithMe(const QString& uid);
    static bool checkUserInQunByUid(const QString& uid);
    static bool checkUserInQunByQid(const QString& qid, const QString& optUid);
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();

    // While one lives, the member list it names stands written for its qun, so that writing
    // the very same list again (the replay of what was just taken in) can be skipped. Only
    // for a write and what it runs synchronously after it; scopes nest.
    class WrittenListScope {
    public:
        WrittenListScope(const QString& qid, const QVariantList& list);
        ~WrittenListScope();
        WrittenListScope(const WrittenListScope&) = delete;
        WrittenListScope& operator=(const WrittenListScope&) = delete;

    private:
        QString previousQid_;
        QVariantList previousList_;
    };
    static bool isListJustWritten(const QString& qid, const QVariantList& list);
};
