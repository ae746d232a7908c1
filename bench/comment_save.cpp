// Saving a page of announcement comments: 500 comments with 10 replies each (5,500 records),
// written by 200 people of 10 organisations, and a page of 50 with 10 replies each (550).
// Times, in turns, best of each:
//   - the comment logic's handling of the page as the list route answers it: the people,
//     organisations and memberships of its maps first, then every comment with its replies;
//   - plain SQLite doing the same job with the same durability: for each record, by prepared
//     statements, a look-up of the comment and of its message record by id and an insert of
//     each (every field of the server's record in a column); the page in one transaction,
//     committed at its end, as the comment logic stores a page (the same WAL journal and
//     synchronous setting).
// Each round saves records under new ids, so that both sides insert rather than update.
// Prints the ratios at both sizes (goal: within 2x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>

#include "BestInTurns.h"
#include "MainViews/Announcement/Logic/AnnouncementCommentLogic.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "Storage/StorageSession.h"
#include "Tools/GetData/GetData.h"

namespace {

const QString kSaveMe = QStringLiteral("10001");
constexpr int kComments = 500;
constexpr int kSmallComments = 50;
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

qint64 timed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

// The columns of a comment record, and those of its message record, as plain tables hold them.
const QStringList& commentColumns() {
    static const QStringList columns = commentRecord(QStringLiteral("x"), 0, QString()).keys();
    return columns;
}

class PlainCommentStore {
public:
    explicit PlainCommentStore(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The object store's journal and synchronous settings.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        QStringList defs, places;
        for (const QString& c : commentColumns()) {
            defs << QStringLiteral("\"%1\"").arg(c);
            places << QStringLiteral("?");
        }
        for (const char* table : {"comment", "message"}) {
            exec(QStringLiteral("CREATE TABLE %1 (pk INTEGER PRIMARY KEY, %2)").arg(table, defs.join(", ")));
            exec(QStringLiteral("CREATE INDEX %1_id ON %1 (\"_id\")").arg(table));
            find_.push_back(prepare(QStringLiteral("SELECT pk FROM %1 WHERE \"_id\" = ?").arg(table)));
            insert_.push_back(prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(table, defs.join(", "), places.join(", "))));
        }
    }
    ~PlainCommentStore() {
        for (sqlite3_stmt* st : find_) sqlite3_finalize(st);
        for (sqlite3_stmt* st : insert_) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }
    // A page of comments in one transaction.
    bool savePage(const QVariantList& comments) {
        bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QVariant& c : comments) ok = save(c.toMap()) && ok;
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

private:
    // One record and its message record, looked up and inserted; then its replies.
    bool save(const QVariantMap& record) {
        bool ok = true;
        const QByteArray id = record.value("_id").toString().toUtf8();
        for (size_t t = 0; t < find_.size() && ok; ++t) {
            sqlite3_bind_text(find_[t], 1, id.constData(), int(id.size()), SQLITE_STATIC);
            while (sqlite3_step(find_[t]) == SQLITE_ROW) {
            }
            sqlite3_reset(find_[t]);
            std::vector<QByteArray> texts;
            texts.reserve(size_t(commentColumns().size()));
            int place = 1;
            for (const QString& c : commentColumns()) {
                const QVariant v = record.value(c);
                if (v.typeId() == QMetaType::QString) {
                    texts.push_back(v.toString().toUtf8());
                    sqlite3_bind_text(insert_[t], place, texts.back().constData(), int(texts.back().size()),
                                      SQLITE_STATIC);
                } else {
                    sqlite3_bind_int64(insert_[t], place, v.toLongLong());
                }
                ++place;
            }
            ok = sqlite3_step(insert_[t]) == SQLITE_DONE;
            sqlite3_reset(insert_[t]);
        }
        for (const QVariant& reply : record.value("org_notice_comment_replys").toList())
            ok = save(reply.toMap()) && ok;
        return ok;
    }

    void exec(const QString& sql) { sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        return st;
    }
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> find_, insert_;
};

QString gPlainPath;

void BM_CommentSave(benchmark::State& state) {
    int round = 0;
    PlainCommentStore plainStore(gPlainPath);
    const auto logicOf = [&](int count) {
        return [&, count] {
            const QVariantMap page = pageOf(commentsOf(QStringLiteral("logic%1").arg(round++), count));
            return timed([&] { return AnnouncementCommentLogic::handleCommentLogicData(page).size() == count; });
        };
    };
    const auto plainOf = [&](int count) {
        return [&, count] {
            const QVariantList comments = commentsOf(QStringLiteral("plain%1").arg(round++), count);
            return timed([&] { return plainStore.savePage(comments); });
        };
    };
    // One unmeasured round of the logic, so that the people and organisations are stored.
    if (logicOf(kSmallComments)() < 0) return state.SkipWithError("a save failed");
    for (auto _ : state) {
        for (const int count : {kSmallComments, kComments}) {
            const auto [logic, plain] = bestInTurns(3, logicOf(count), plainOf(count));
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
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    StorageSession::setMyUidProvider([] { return kSaveMe; });
    GetData::data().setMyUid(kSaveMe);
    if (!CoreDataModelManagerBase::setupStoreForUid(kSaveMe)) return 1;
    gPlainPath = home.filePath(QStringLiteral("plain.sqlite"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
