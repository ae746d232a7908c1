// Saving a page of announcement comments: 500 comments with 10 replies each (5,500 records),
// written by 200 people of 10 organisations, and a page of 50 with 10 replies each (550).
// Times, in turns, best of each:
//   - the comment logic's handling of the page as the list route answers it: the people,
//     organisations and memberships of its maps first, then every comment with its replies;
//   - plain SQLite doing the same job with the same durability, into the store file's tables
//     and indexes: the people, organisations and memberships of the maps looked up and written,
//     then for each record, by prepared statements, a look-up of the comment and of its message
//     record by id and an insert of each with its links; the page in one transaction,
//     committed at its end, as the comment logic stores a page (the same WAL journal and
//     synchronous setting).
// Each round saves records under new ids, so that both sides insert rather than update.
// Prints the ratios at both sizes (goal: within 2x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/PlainRecords.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "store/ObjectStore.h"

namespace {

const QString kSaveMe = QStringLiteral("10001");
constexpr int kComments = 500;
constexpr int kSmallComments = 50;
constexpr int kRepliesEach = 10;
// Rounds in turns for each size; a busy moment of the machine must fall on both sides.
constexpr int kRounds = 5;
constexpr int kPeople = 200;
constexpr int kOrgs = 10;
constexpr qint64 kFirstTime = 1'700'000'000'000LL;

QString personOf(int n) { return QStringLiteral("u%1").arg(n % kPeople); }
QString orgOf(int n) { return QStringLiteral("o%1").arg(n % kPeople % kOrgs); }

QVariantMap commentRecord(const QString& id, int n, const QString& parent) {
    return {{"_id", id},
            {"user_org_notice_id", "bench-ann"},
            {"org_notice_comment_id", parent},
            {"subject_org_notice_comment_id", parent},
            {"my_uid", personOf(n)},
            {"org_id", orgOf(n)},
            {"my_org_user_level", 100},
            {"is_anonymous", 0},
            {"msg_type", 2},
            {"text_content", QStringLiteral("第%1条评论，写得比较长一些，看看存下来要多久").arg(n)},
            {"create_time", kFirstTime + n},
            {"modify_time", kFirstTime + n},
            {"nickname", QStringLiteral("成员%1").arg(n % kPeople)},
            {"my_org_name", QStringLiteral("分部%1").arg(n % kPeople % kOrgs)},
            {"display_name", QStringLiteral("成员%1").arg(n % kPeople)},
            {"praise_count", n % 7},
            {"is_praise", 0},
            {"reply_number", parent.isEmpty() ? kRepliesEach : 0},
            {"all_reply_number", parent.isEmpty() ? kRepliesEach : 0},
            {"important_reply_number", 0},
            {"subject_publisher_uid", "u0"},
            {"is_sms_reply", 0}};
}

// The comments of a page under ids starting with `prefix`, each with its replies.
QVariantList commentsOf(const QString& prefix, int count = kComments) {
    QVariantList comments;
    for (int c = 0; c < count; ++c) {
        const QString id = QStringLiteral("%1-c%2").arg(prefix).arg(c);
        QVariantMap comment = commentRecord(id, c, QString());
        QVariantList replies;
        for (int r = 0; r < kRepliesEach; ++r)
            replies << commentRecord(QStringLiteral("%1-r%2").arg(id).arg(r), c * kRepliesEach + r + 1, id);
        comment.insert("org_notice_comment_replys", replies);
        comments << comment;
    }
    return comments;
}

QVariantMap pageOf(const QVariantList& comments) {
    QVariantMap users, orgs, members;
    for (int p = 0; p < kPeople; ++p) {
        const QString uid = personOf(p), org = orgOf(p);
        users.insert(uid, QVariantMap{{"uid", uid}, {"nickname", QStringLiteral("成员%1").arg(p)}});
        members.insert(org + "_" + uid, QVariantMap{{"org_id", org}, {"uid", uid}, {"org_user_level", 100}});
    }
    for (int o = 0; o < kOrgs; ++o)
        orgs.insert(orgOf(o), QVariantMap{{"org_id", orgOf(o)}, {"org_name", QStringLiteral("分部%1").arg(o)}});
    return {{"user_map", users}, {"org_map", orgs}, {"org_user_map", members}, {"comments_list", comments}};
}

// Plain SQLite doing the comment logic's job: the store file's tables and indexes, the page's
// people (each with its parts), organisations and memberships looked up by key and written,
// then for each comment and reply a look-up of the comment and of its message record by id
// and an insert of each, linked to its message, author, organisation and membership; the page
// in one transaction.
class PlainCommentStore {
public:
    PlainCommentStore(const QString& path, const QString& storeFile) : db_(path, storeFile, true) {}
    bool ok() const { return db_.ok(); }

    bool savePage(const QVariantMap& page) {
        bool ok = db_.begin();
        QHash<QString, qint64> people, orgs, members;
        const QVariantMap users = page.value("user_map").toMap();
        for (auto it = users.constBegin(); it != users.constEnd(); ++it)
            ok = (people[it.key()] = plainbench::putPerson(db_, it->toMap(), true)) >= 0 && ok;
        const QVariantMap orgMap = page.value("org_map").toMap();
        for (auto it = orgMap.constBegin(); it != orgMap.constEnd(); ++it)
            ok = (orgs[it.key()] = plainbench::putOrganisation(db_, it->toMap(), true)) >= 0 && ok;
        const QVariantMap memberMap = page.value("org_user_map").toMap();
        for (const QVariant& m : memberMap) {
            const QVariantMap member = m.toMap();
            const QString uid = member.value("uid").toString(), org = member.value("org_id").toString();
            const qint64 pk = db_.put("CD_OrganizationUser", {"uid", "org_id"}, member,
                                      {{"user", people.value(uid)}, {"organization", orgs.value(org)}});
            members.insert(org + u'\n' + uid, pk);
            ok = pk >= 0 && ok;
        }
        for (const QVariant& c : page.value("comments_list").toList())
            ok = save(c.toMap(), people, orgs, members) && ok;
        return db_.commit() && ok;
    }

private:
    bool save(const QVariantMap& record, const QHash<QString, qint64>& people, const QHash<QString, qint64>& orgs,
              const QHash<QString, qint64>& members) {
        const QString id = record.value("_id").toString();
        const QString uid = record.value("my_uid").toString(), org = record.value("org_id").toString();
        const qint64 message = db_.put("CD_Message", {"msg_id"}, record, {{"msg_id", id}, {"msg_content_type", 1}});
        const plainbench::PlainStore::Extras links{{"msg_id", id},
                                                   {"message", message},
                                                   {"myUser", people.value(uid)},
                                                   {"myOrg", orgs.value(org)},
                                                   {"myOrgUser", members.value(org + u'\n' + uid)}};
        bool ok = message >= 0 && db_.put("CD_Org_Ann_Comment", {"msg_id"}, record, links) >= 0;
        for (const QVariant& reply : record.value("org_notice_comment_replys").toList())
            ok = save(reply.toMap(), people, orgs, members) && ok;
        return ok;
    }

    plainbench::PlainStore db_;
};

QString gPlainPath, gStoreFile;

void BM_CommentSave(benchmark::State& state) {
    int round = 0;
    PlainCommentStore plainStore(gPlainPath, gStoreFile);
    if (!plainStore.ok()) return state.SkipWithError("no plain file");
    const auto logicOf = [&](int count) {
        return [&, count] {
            const QVariantMap page = pageOf(commentsOf(QStringLiteral("logic%1").arg(round++), count));
            return timed([&] { return AnnouncementCommentLogic::handleCommentLogicData(page).size() == count; });
        };
    };
    const auto plainOf = [&](int count) {
        return [&, count] {
            const QVariantMap page = pageOf(commentsOf(QStringLiteral("plain%1").arg(round++), count));
            return timed([&] { return plainStore.savePage(page); });
        };
    };
    // One unmeasured round of each, so that the people and organisations are stored.
    if (logicOf(kSmallComments)() < 0 || plainOf(kSmallComments)() < 0) return state.SkipWithError("a save failed");
    for (auto _ : state) {
        for (const int count : {kSmallComments, kComments}) {
            const auto [logic, plain] = bestInTurns(kRounds, logicOf(count), plainOf(count));
            if (logic < 0 || plain < 0) return state.SkipWithError("a save failed");
            std::printf("page of %d comments x %d replies: logic with maps %.1f ms, plain SQLite with a commit "
                        "per page %.1f ms: %.2fx (goal 2x)\n",
                        count, kRepliesEach, logic / 1e6, plain / 1e6, double(logic) / double(plain));
        }
    }
}
BENCHMARK(BM_CommentSave)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::SignedInHome home(kSaveMe);
    if (!home.openStore()) return 1;
    gPlainPath = home.filePath(QStringLiteral("plain.sqlite"));
    // The plain file copies the store file's tables, which exist once a page was saved.
    const QVariantMap first = pageOf(commentsOf(QStringLiteral("first"), 1));
    if (AnnouncementCommentLogic::handleCommentLogicData(first).size() != 1) return 1;
    gStoreFile = platform::store::ObjectStore::defaultContext()->filePath();
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
