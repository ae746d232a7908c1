// Saving a page of announcement comments: 500 comments with 10 replies each (5,500 records),
// written by 200 people of 10 organisations. Times, in turns, best of each:
//   - the comment logic's handling of the page as the list route answers it: the people,
//     organisations and memberships of its maps first, then every comment with its replies;
//   - the bare object-store saves of the same comment records (CD_Org_Ann_CommentManager::
//     saveWithDictionary of each comment with its replies, no maps): the store's own work per
//     comment, message record and links included, without anything the logic adds.
// Each round saves records under new ids, so that both sides insert rather than update.
// Prints the ratio; the aim is within 2x.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>

#include "../bench/BestInTurns.h"
#include "MainViews/Announcement/Logic/AnnouncementCommentLogic.h"
#include "Storage/CD_Org_Ann_CommentManager.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "Storage/StorageSession.h"
#include "Tools/GetData/GetData.h"

namespace {

const QString kSaveMe = QStringLiteral("10001");
constexpr int kComments = 500;
constexpr int kRepliesEach = 10;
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
QVariantList commentsOf(const QString& prefix) {
    QVariantList comments;
    for (int c = 0; c < kComments; ++c) {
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

qint64 timed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

void BM_CommentSave(benchmark::State& state) {
    int round = 0;
    const auto logic = [&] {
        const QVariantMap page = pageOf(commentsOf(QStringLiteral("logic%1").arg(round)));
        return timed([&] { return AnnouncementCommentLogic::handleCommentLogicData(page).size() == kComments; });
    };
    const auto bare = [&] {
        const QVariantList comments = commentsOf(QStringLiteral("bare%1").arg(round++));
        return timed([&] {
            int saved = 0;
            for (const QVariant& c : comments)
                if (CD_Org_Ann_CommentManager::saveWithDictionary(c.toMap())) ++saved;
            return saved == kComments;
        });
    };
    // One unmeasured round of each, so that the people and organisations are there for both.
    if (logic() < 0 || bare() < 0) return state.SkipWithError("a save failed");
    for (auto _ : state) {
        const auto [withMaps, alone] = bestInTurns(3, logic, bare);
        if (withMaps < 0) return state.SkipWithError("a save failed");
        state.counters["logic_ms"] = withMaps / 1e6;
        state.counters["bare_ms"] = alone / 1e6;
        state.counters["ratio"] = double(withMaps) / double(alone);
        std::printf("page of %d comments x %d replies: logic with maps %.1f ms vs bare store saves %.1f ms: %.2fx "
                    "(aim 2x)\n",
                    kComments, kRepliesEach, withMaps / 1e6, alone / 1e6, double(withMaps) / double(alone));
    }
}
BENCHMARK(BM_CommentSave)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    StorageSession::setMyUidProvider([] { return kSaveMe; });
    GetData::data().setMyUid(kSaveMe);
    if (!CoreDataModelManagerBase::setupStoreForUid(kSaveMe)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
