#pragma once
// A contacts download's reply ("data" of the contacts route) of a given size, as the server
// answers it: friend groups, organisations and quns with their members, no activities. The
// member names carry the round, so that no round finds the pinyin of the one before remembered.
#include <QtCore/QString>

#include <algorithm>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace benchsupport {

struct ContactsSize {
    int orgs = 10;
    int membersPerOrg = 500;
    int quns = 200;
    int membersPerQun = 25;
    int friends = 100;
};

inline QVariantMap contactsMember(int n, int round) {
    const QString uid = QString::number(100000 + n);
    return {{"uid", uid},
            {"nickname", QStringLiteral("成员%1之%2").arg(n).arg(round)},
            {"avatar_url", "http://127.0.0.1/a/" + uid},
            {"mobile_no", "1380000" + uid},
            {"org_user_level", 100},
            {"sex", n % 2 + 1}};
}

// `me` is listed first in every organisation, as the server lists the user himself.
inline QVariantMap contactsReply(const ContactsSize& size, const QString& me, int round) {
    QVariantList orgs, quns, friends;
    const int people = std::max(1, size.orgs * size.membersPerOrg);
    for (int o = 0; o < size.orgs; ++o) {
        QVariantList users{QVariantMap{{"uid", me}, {"nickname", "我"}}};
        for (int m = 0; m < size.membersPerOrg; ++m) users.append(contactsMember(o * size.membersPerOrg + m, round));
        orgs.append(QVariantMap{{"org_id", QString::number(5000 + o)},
                                {"org_name", QStringLiteral("组织%1").arg(o)},
                                {"user_list", users}});
    }
    for (int q = 0; q < size.quns; ++q) {
        QVariantList users;
        // Qun members are people of the organisations, as they are in a real organisation.
        for (int m = 0; m < size.membersPerQun; ++m) users.append(contactsMember((q * 37 + m * 11) % people, round));
        quns.append(QVariantMap{{"qid", QString::number(7000 + q)},
                                {"qun_name", QStringLiteral("群%1").arg(q)},
                                {"user_list", users}});
    }
    for (int f = 0; f < size.friends; ++f) friends.append(contactsMember((f * 7) % people, round));
    const QVariantList groups{QVariantMap{{"gid", "900"}, {"group_name", "好友"}, {"user_list", friends}}};
    return {{"group_list", groups}, {"org_list", orgs}, {"qun_list", quns}, {"activities_list", QVariantList()}};
}

}  // namespace benchsupport
