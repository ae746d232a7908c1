#pragma once
// The choice behind the mass message screen, without widgets: which members of the
// organisation are offered, who is chosen in which order, and sending one message to each
// chosen member as a one-to-one message. The chosen flag is also written into each
// member's person record, which the list cells read.
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class CD_OrganizationUser;
class PNEnterInfo;

class MassMessageChoice {
public:
    using Member = std::shared_ptr<CD_OrganizationUser>;

    inline static const QString kNobodyText = QStringLiteral("没有选择联系人!");
    inline static const QString kEmptyTitle = QStringLiteral("温馨提示");
    inline static const QString kEmptyText = QStringLiteral("请输入内容后发送");

    // Who of the organisation is offered.
    struct Filter {
        bool leaveOutNoDisturb = true;  // members who set do-not-disturb in it
        QString leaveOutUid;            // a person left out (the user, when mentioning)
    };
    // The stored organisation's members that pass the filter (by default all but those who
    // set do-not-disturb in it; the user himself stays), sorted by name (pinyin, case
    // ignored, then uid), with their chosen marks reset to this choice. Empty for an
    // organisation that is not stored.
    const QList<Member>& loadMembers(const QString& orgId, const Filter& filter);
    const QList<Member>& loadMembers(const QString& orgId) { return loadMembers(orgId, Filter()); }
    const QList<Member>& offered() const { return offered_; }
    const QList<Member>& chosen() const { return chosen_; }

    // Flips a member's choice. Answers the strip index it was added at or removed from.
    struct Toggle {
        bool nowChosen = false;
        int index = -1;
    };
    Toggle toggle(const Member& member);
    // Removes a chosen member (the strip's remove button); its index, -1 when not chosen.
    int remove(const Member& member);

    // The result of a send: what the user is told, and whether anything went out.
    struct SendResult {
        bool sent = false;
        QString alertTitle;  // empty: an alert without title
        QString alertText;
    };
    // One one-to-one message per chosen member, in choosing order, with the entry info made
    // the current one-to-one context first. Text sends refuse empty text.
    SendResult send(quint64 contentType, const QString& textOrName,
                    const std::shared_ptr<PNEnterInfo>& enterInfo);

    // "消息已发送给<first>" and, for more than one, "等<n>位".
    static QString confirmationText(const QString& firstName, int count);

private:
    QList<Member> offered_;
    // The offered members' person records, held so that their transient chosen marks live as
    // long as the choice does (the store keeps no record nobody holds).
    QList<std::shared_ptr<class CD_User>> persons_;
    QList<Member> chosen_;
};
