// Memory at a returning user's start with large stores: the built app restoring the session of a
// user whose files hold 20,000 conversations, 100,000 chat messages and 2,000 organisation
// members (4 organisations of 500, 20 quns of 25, 50 friends), to its first screen painted and
// quit (PELLION_QUIT_AFTER_FIRST_SCREEN), beside a bare Qt window of the same size that paints
// and quits, all on the offscreen platform, taken in turns. The figure is the peak resident
// set of each process (VmHWM, as wait4 reports it through a small launcher), median of the runs; goal: the app within 2x
// of the bare window. Beside it, the same start with the stores the login left (the demo data).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>


#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/GetData/GetData.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "stores/ChatTables.h"
#include "uikit/PNImageCache.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "support/BareRows.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ContactsReply.h"
#include "support/ConversationFill.h"
#include "support/ReturningUser.h"
#include "support/ServerBench.h"

namespace {

constexpr int kConversations = 20000;
constexpr int kMessages = 100000;
constexpr int kChatPartners = 200;
const benchsupport::ContactsSize kMembers{4, 500, 20, 25, 50};
constexpr int kRuns = 7;

QString programPath(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// The peak resident set in KiB of one run of the program, which paints its first screen and
// quits, in the home (through the small launcher, see PeakRss.cpp); -1 when it failed or took
// more than two minutes.
long peakKib(const QString& program, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PELLION_HOME"), home);
    env.insert(QStringLiteral("PELLION_QUIT_AFTER_FIRST_SCREEN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    // Its log is not what is measured; the launcher's figure is on the output.
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(programPath(QStringLiteral("bench_peak_rss")), {program});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    bool ok = false;
    const long kib = QString::fromLatin1(p.readAllStandardOutput()).trimmed().section(u'\n', -1).toLong(&ok);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !ok) {
        std::printf("%s failed\n", qPrintable(program));
        return -1;
    }
    return kib;
}

// The returning user's files in `home` grown to the large stores, written in this process through
// the app's own stores (the conversations and the contacts) and by plain inserts (the messages).
bool growStores(const QString& home) {
    qputenv("PELLION_HOME", home.toLocal8Bit());
    platform::UserDefaults::reloadStandard();
    const QString me = platform::UserDefaults::standard().stringForKey(QStringLiteral("k_my_uid")).value_or(QString());
    if (me.isEmpty()) return false;
    benchsupport::signIn(me);
    if (!CoreDataModelManagerBase::setupStoreForUid(me)) return false;
    GetData& session = GetData::data();
    session.clearContactTables();
    if (!session.rebuildContacts(benchsupport::contactsReply(kMembers, me, 1))) return false;
    benchsupport::fillConversations(0, kConversations);
    UserChat::getTheUserNewestMessageSeqByUid(me);  // creates the file and its tables
    const QByteArray mine = me.toUtf8();
    const bool stored = benchsupport::insertRows(
        DB::filePath(),
        "INSERT INTO UserChat (messageId, messageSeq, friendUid, isMyMessage, "
        "contentType, textContent, image_url, thumbnail_image_url, sound_url, "
        "audioText, description_color, msgTimestamp, isRead, isSend, isFailed, "
        "myUid, file_url, is_share_msg, from_msg_description, audio_length) VALUES "
        "(?,?,?,?,1,?,'','','','','',?,1,1,0,?,'',0,'',0)",
        kMessages, [&](sqlite3_stmt* insert, int i) {
            // The partners are the first conversations' one-to-one rows (every fifth, from 100000).
            const QByteArray partner = QByteArray::number(100000 + (i % kChatPartners) * 5);
            const QByteArray id = "m" + QByteArray::number(i);
            const QByteArray text = QStringLiteral("第 %1 条消息，明天下午三点见").arg(i).toUtf8();
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, i / kChatPartners + 1);
            sqlite3_bind_text(insert, 3, partner.constData(), int(partner.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, i % 2);
            sqlite3_bind_text(insert, 5, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 6, 1.7e12 + i * 1000.0);
            sqlite3_bind_text(insert, 7, mine.constData(), int(mine.size()), SQLITE_STATIC);
        });
    // A returning user's list shows the avatars it showed at his last start, kept in the image
    // cache: the first screen fetches none (nor does the demo user's, whose one row has no
    // avatar to fetch). Left uncached, the fill's addresses sent the first screen to the network
    // before it painted, which no returning user's start does.
    QByteArray avatar;
    QBuffer encoded(&avatar);
    QImage face(96, 96, QImage::Format_RGB32);
    face.fill(QColor(120, 160, 200));
    if (!encoded.open(QIODevice::WriteOnly) || !face.save(&encoded, "PNG")) return false;
    QStringList addresses{QStringLiteral("http://127.0.0.1/a.png")};
    for (int n = 0; n < kMembers.orgs * kMembers.membersPerOrg; ++n)
        addresses << QStringLiteral("http://127.0.0.1/a/") + QString::number(100000 + n);
    for (const QString& address : addresses) {
        QFile file(PNImageCache::shared().diskPathForKey(address));
        if (!file.open(QIODevice::WriteOnly) || file.write(avatar) != avatar.size()) return false;
    }
    platform::store::ObjectStore::cleanUp();
    DBDataAccess::releaseInstance();
    DB::close();
    return stored;
}

double medianMib(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : double(v[v.size() / 2]) / 1024.0;
}
double maxMib(const std::vector<long>& v) { return v.empty() ? -1 : double(*std::max_element(v.begin(), v.end())) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    const QString pellion = programPath(QStringLiteral("pellion"));
    const QString bare = programPath(QStringLiteral("bench_bare_window"));
    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    QTemporaryDir demoHome, largeHome;
    // With PELLION_BENCH_KEEP_HOME set, both homes stay (their paths printed), for a profiler.
    const bool keep = qEnvironmentVariableIsSet("PELLION_BENCH_KEEP_HOME");
    demoHome.setAutoRemove(!keep);
    largeHome.setAutoRemove(!keep);
    for (const QTemporaryDir* home : {&demoHome, &largeHome}) {
        if (peakKib(pellion, home->path()) < 0 || !benchsupport::loginThroughDriver(home->path(), server.httpPort()))
            return 1;
    }
    if (keep) std::printf("homes kept: demo data %s, large stores %s\n", qPrintable(demoHome.path()), qPrintable(largeHome.path()));
    if (!growStores(largeHome.path())) {
        std::printf("the large stores could not be written\n");
        return 1;
    }
    // One unmeasured start of each fills the page cache.
    if (peakKib(bare, demoHome.path()) < 0 || peakKib(pellion, largeHome.path()) < 0) return 1;
    std::vector<long> bareRuns, largeRuns, demoRuns;
    for (int run = 0; run < kRuns; ++run) {
        const long b = peakKib(bare, demoHome.path());
        const long l = peakKib(pellion, largeHome.path());
        const long d = peakKib(pellion, demoHome.path());
        if (b < 0 || l < 0 || d < 0) return 1;
        bareRuns.push_back(b);
        largeRuns.push_back(l);
        demoRuns.push_back(d);
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    std::printf("peak resident set (VmHWM) to the first screen painted, %d runs in turns (MiB; median / max):\n", kRuns);
    std::printf("  %-62s %6.1f / %6.1f\n", "bare Qt window", medianMib(bareRuns), maxMib(bareRuns));
    std::printf("  %-62s %6.1f / %6.1f\n", "app, returning user, demo data", medianMib(demoRuns), maxMib(demoRuns));
    std::printf("  %-62s %6.1f / %6.1f\n",
                "app, returning user, 20,000 conversations, 100,000 messages, 2,000 members", medianMib(largeRuns),
                maxMib(largeRuns));
    const double ratio = medianMib(largeRuns) / medianMib(bareRuns);
    std::printf("large stores / bare window: %.2f (goal 2 or less) %s; demo data / bare window: %.2f; "
                "the large stores add %.1f MiB\n",
                ratio, ratio <= 2.0 ? "met" : "missed", medianMib(demoRuns) / medianMib(bareRuns),
                medianMib(largeRuns) - medianMib(demoRuns));
    return 0;
}
