#pragma once
// How the user reached a one-to-one chat, a call or a profile: from his friends, a qun, an
// organisation, an activity, the friend map, a tag list, the Q&A service, an industry page,
// map attention or the call log. The server receives it with one-to-one messages, call
// reports and shared messages; the call log stores it. A shared instance keeps the context
// of the one-to-one chat that is open, so that sending can attach it without being told.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <memory>

class CD_User_Protocol;

class PNEnterInfo {
public:
    // The entry codes.
    enum EnterType : quint64 {
        None = 0,
        Friend = 1,
        Qun = 2,
        Organization = 3,
        Activity = 4,
        FriendMap = 5,
        Hobbies = 6,
        Tutoring = 7,
        Volunteers = 8,
        ZeltaVoice = 9,
        Industry = 10,
        MapAttention = 11,
        CallLog = 12,
        ZeltaOrganization = 13,
    };

    PNEnterInfo() = default;
    // From the serialised form: "enter_type" (0 when missing), "enter_id", "enter_name".
    explicit PNEnterInfo(const QVariantMap& dictionary);
    PNEnterInfo(quint64 enterType, const QString& enterId);
    // From a person row: a friend gives type 1 with the friend group, an organisation member
    // type 3 with the organisation, a qun member type 2, an activity member type 4; anything
    // else type 0 and no id.
    explicit PNEnterInfo(const CD_User_Protocol& user);

    // The serialised form; "enter_id" and "enter_name" are absent when none.
    QVariantMap getDictionaryObject() const;

    // The shared instance.
    static PNEnterInfo& shared();
    static std::shared_ptr<PNEnterInfo> getUserChatEnterInfo();
    // Stores the context (the very object, which the caller keeps seeing) and completes its
    // name by its type from the stores, unless a name is set (type 1 always gets "联系人").
    static void setUserChatEnterInfo(const std::shared_ptr<PNEnterInfo>& info);

    quint64 enterType() const { return enterType_; }
    void setEnterType(quint64 type) { enterType_ = type; }
    QString enterId() const { return enterId_; }
    void setEnterId(const QString& id) { enterId_ = id; }
    QString enterName() const { return enterName_; }
    void setEnterName(const QString& name) { enterName_ = name; }
    // Used on the shared instance only: the context of the open one-to-one chat. Set it
    // through the class operation setUserChatEnterInfo.
    std::shared_ptr<PNEnterInfo> userChatEnterInfo() const;

private:
    void completeName();

    quint64 enterType_ = None;
    QString enterId_;
    QString enterName_;
    std::shared_ptr<PNEnterInfo> userChatEnterInfo_;
};
