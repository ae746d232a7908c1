// Filling records by property name from parsed JSON, against the same struct filled by hand.
// Prints records per second for both and the ratio (by-name time / by-hand time).
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/AbsuluteModel.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"

namespace {

// Measures what it costs to fill a record through its declared property names instead of through
// hand-written assignments. A JSON array is built and parsed once, and both benchmarks walk the
// same parsed list, turning each entry into a record. A reporter passed to the benchmark run
// gathers the rate of each run, and main prints the two medians and their ratio after the normal
// table. The parsing must come before the run so that neither benchmark is charged for it.
constexpr int kRecords = 100000;

// The property names are the JSON keys, which is how the by-name fill finds its fields. A new
// field needs a property and a member here, a key and an assignment in fillByHand(), and a value
// in rows(); otherwise the two fills no longer do the same work.
class WideRecord : public AbsuluteModelOf<WideRecord> {
    Q_GADGET
    Q_PROPERTY(qint64 msg_id MEMBER msg_id)
    Q_PROPERTY(qint64 opt_id MEMBER opt_id)
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(int categoryId MEMBER categoryId)
    Q_PROPERTY(int unread MEMBER unread)
    Q_PROPERTY(int status MEMBER status)
    Q_PROPERTY(qint64 time MEMBER time)
    Q_PROPERTY(qint64 seq MEMBER seq)
    Q_PROPERTY(double score MEMBER score)
    Q_PROPERTY(double lat MEMBER lat)
    Q_PROPERTY(bool read MEMBER read)
    Q_PROPERTY(bool deleted MEMBER deleted)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString color MEMBER color)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString org_name MEMBER org_name)
    Q_PROPERTY(QString remark MEMBER remark)
public:
    qint64 msg_id = 0, opt_id = 0;
    int type = 0, categoryId = 0, unread = 0, status = 0;
    qint64 time = 0, seq = 0;
    double score = 0, lat = 0;
    bool read = false, deleted = false;
    QString title, content, avatar, name, color, url, org_name, remark;
};

// The same conversions written out per field, as a hand-made fill would do.
qint64 num(const QVariantMap& d, const QString& k) {
    const QVariant v = d.value(k);
    return platform::TextValue::isText(v) ? platform::TextValue::integerValue(v.toString())
                                          : v.toLongLong();
}
// The reverse case: a number arriving for a text field goes through numberText(). In the test data
// `remark` is such a field.
QString text(const QVariantMap& d, const QString& k) {
    const QVariant v = d.value(k);
    return platform::TextValue::isNumber(v) ? platform::TextValue::numberText(v) : v.toString();
}

WideRecord fillByHand(const QVariantMap& d) {
    // Static, so the key strings are made once and not for each record. The assignments below pick
    // keys by position, so this order and the indices must stay in step; k[9], for instance, has
    // to remain "lat".
    static const QString k[] = {"msg_id", "opt_id", "type", "categoryId", "unread", "status",
                                "time", "seq", "score", "lat", "read", "deleted", "title",
                                "content", "avatar", "name", "color", "url", "org_name", "remark"};
    WideRecord r;
    r.msg_id = num(d, k[0]);
    r.opt_id = num(d, k[1]);
    r.type = int(num(d, k[2]));
    r.categoryId = int(num(d, k[3]));
    r.unread = int(num(d, k[4]));
    r.status = int(num(d, k[5]));
    r.time = num(d, k[6]);
    r.seq = num(d, k[7]);
    r.score = d.value(k[8]).toDouble();
    r.lat = d.value(k[9]).toDouble();
    r.read = d.value(k[10]).toBool();
    r.deleted = d.value(k[11]).toBool();
    r.title = text(d, k[12]);
    r.content = text(d, k[13]);
    r.avatar = text(d, k[14]);
    r.name = text(d, k[15]);
    r.color = text(d, k[16]);
    r.url = text(d, k[17]);
    r.org_name = text(d, k[18]);
    r.remark = text(d, k[19]);
    return r;
}

const QVariantList& rows() {
    // The list is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    static const QVariantList parsed = [] {
        QByteArray json = "[";
        for (int i = 0; i < kRecords; ++i) {
            if (i) json += ',';
            // Each arg() call replaces every occurrence of the lowest-numbered marker left, so %1
            // serves several fields. Record 13 gets msg_id 13, opt_id "91", unread 3 and remark 3.
            // The key "extra" has no property, so the by-name fill also meets a key it has no
            // field for.
            json += QStringLiteral(
                        "{\"msg_id\":%1,\"opt_id\":\"%2\",\"type\":1,\"categoryId\":2,"
                        "\"unread\":%3,\"status\":0,\"time\":1420070400000,\"seq\":%1,"
                        "\"score\":4.5,\"lat\":31.2,\"read\":true,\"deleted\":false,"
                        "\"title\":\"会话 %1\",\"content\":\"hello %1\","
                        "\"avatar\":\"http://127.0.0.1/a/%1.png\",\"name\":\"张三\","
                        "\"color\":\"#45c01a\",\"url\":\"http://127.0.0.1/u\","
                        "\"org_name\":\"组织\",\"remark\":%3,\"extra\":\"x\"}")
                        .arg(i)
                        .arg(i * 7)
                        .arg(i % 10)
                        .toUtf8();
        }
        json += ']';
        return platform::Json::parse(json).toList();
    }();
    return parsed;
}

double gByName = 0, gByHand = 0;

void BM_FillByName(benchmark::State& state) {
    const QVariantList& list = rows();
    for (auto _ : state) {
        // Both benchmarks convert the entry with toMap() inside the loop, so that cost falls
        // equally on each. DoNotOptimize keeps the compiler from dropping a record nobody reads.
        for (const QVariant& v : list)
            benchmark::DoNotOptimize(WideRecord::initModelWithDictionary(v.toMap()));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    gByName = state.iterations() * kRecords;
}

void BM_FillByHand(benchmark::State& state) {
    const QVariantList& list = rows();
    for (auto _ : state) {
        for (const QVariant& v : list) benchmark::DoNotOptimize(fillByHand(v.toMap()));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    gByHand = state.iterations() * kRecords;
}

// Both use the same minimum time and wall-clock time, so their rates can be compared.
BENCHMARK(BM_FillByName)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FillByHand)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Collects the two rates for the closing summary: the median over the runs of each
// benchmark (one run, or one per repetition). The mean, median and deviation rows that
// repetitions add are summaries, not runs, and are left out.
class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.real_accumulated_time <= 0)
                continue;
            // Total records over total seconds: 10 iterations taking 2 s give 10 * 100,000 / 2 =
            // 500,000 records per second.
            const double perSecond = r.iterations * double(kRecords) / r.real_accumulated_time;
            // Sorting is by function name, and whatever lacks "ByName" counts as by hand. A third
            // benchmark added here would land in that group and shift its median.
            if (r.run_name.function_name.find("ByName") != std::string::npos) byName_.push_back(perSecond);
            else byHand_.push_back(perSecond);
        }
    }
    double byName() const { return median(byName_); }
    double byHand() const { return median(byHand_); }
    size_t runs() const { return std::min(byName_.size(), byHand_.size()); }

private:
    // Takes a copy because it sorts. An even count averages the middle two: 10, 20, 30, 40 gives
    // (20 + 30) / 2 = 25. No runs give 0, which main takes as "nothing to compare".
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
    std::vector<double> byName_, byHand_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    rows();  // parse once, outside the timings
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    const double byName = summary.byName(), byHand = summary.byHand();
    // A command-line filter can leave one side without runs. The summary is then skipped, which
    // also avoids dividing by zero.
    if (byName > 0 && byHand > 0) {
        std::printf("\nrecords of 20 fields from parsed JSON, %d per pass (median of %zu run%s):\n",
                    kRecords, summary.runs(), summary.runs() == 1 ? "" : "s");
        std::printf("  by name: %.0f records/s\n  by hand: %.0f records/s\n", byName, byHand);
        // Time is the inverse of rate, so the rates are divided the other way round: 200,000 by
        // name and 400,000 by hand give 2.00.
        std::printf("  by-name time / by-hand time: %.2f\n", byHand / byName);
    }
    benchmark::Shutdown();
    return 0;
}

#include "record_fill.moc"
