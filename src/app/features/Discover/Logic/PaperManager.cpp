/*
 * Serves the newspaper issues page by page from the Paper table or the server, under the signed-in
 * user. A page request refreshes the stored time bounds, then tries the table unless isDataSync_
 * is set, and otherwise asks the server. A reply is parsed, inserted in one transaction, given the
 * stored read marks and handed to the callback. The flag isDataSync_ is set when the table falls
 * short and cleared by either outcome of the request, so the next page tries the table again.
 */
#include "PaperManager.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>

#include "foundation/RtData.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "client/GetData/GetData.h"
#include "foundation/Dispatch.h"

namespace {

// The id breaks ties between issues of one day, so the order is fixed and two pages cut from the
// same rows neither share nor skip an issue.
const QString kPaperSelectPage = QStringLiteral(
    "SELECT id, title, url, create_time, state FROM Paper WHERE myUid = ? "
    "ORDER BY create_time DESC, id DESC LIMIT ? OFFSET ?");
// The page after a shown issue, in the same order: read from the page index, however deep.
const QString kPaperSelectAfter = QStringLiteral(
    "SELECT id, title, url, create_time, state FROM Paper WHERE myUid = ? AND (create_time, id) < (?, ?) "
    "ORDER BY create_time DESC, id DESC LIMIT ?");
const QString kPaperSelectOne =
    QStringLiteral("SELECT id, title, url, create_time, state FROM Paper WHERE id = ? AND myUid = ?");
const QString kPaperMaxMin =
    QStringLiteral("SELECT IFNULL(MAX(create_time), 0) AS max, IFNULL(MIN(create_time), 0) AS min "
                   "FROM Paper WHERE myUid = ?");
// The table's key is (id, myUid): an issue stored already keeps its row and its read mark, so a
// second issue of a stored day is still added (a rule by date lost it).
const QString kPaperInsert = QStringLiteral(
    "INSERT OR IGNORE INTO Paper (id, title, url, create_time, state, myUid) VALUES (?, ?, ?, ?, ?, ?)");
const QString kPaperUpdate =
    QStringLiteral("UPDATE Paper SET title = ?, url = ?, create_time = ?, state = ? WHERE id = ? AND myUid = ?");

QString paperUid() { return GetData::data().myUid(); }

// Rows without a usable id are dropped; a page shortened this way no longer counts as full and
// sends the request to the server.
QList<PaperModel> paperRows(const QVariantList& rows) {
    QList<PaperModel> out;
    for (const QVariant& row : rows)
        if (auto m = PaperModel::fromDictionary(row.toMap())) out << *m;
    return out;
}

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void paperAsk(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
              FailurePolicy onFailure) {
    GetData::data().request(route, params, RequestOptions{}, std::move(onSuccess), std::move(onFailure));
}

}  // namespace

std::optional<PaperModel> PaperModel::fromDictionary(const QVariantMap& dict) {
    PaperModel m = initModelWithDictionary(dict);
    const QVariant id = dict.contains(QStringLiteral("id")) ? dict.value(QStringLiteral("id"))
                                                            : dict.value(QStringLiteral("ID"));
    // Only text and number types pass, so a missing id, a null, a bool or a nested value is
    // refused here before toString could make a text of it.
    const int type = id.typeId();
    if (type != QMetaType::QString && type != QMetaType::Int && type != QMetaType::LongLong &&
        type != QMetaType::Double && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    m.ID = id.toString();
    if (m.ID.isEmpty()) return std::nullopt;
    if (m.title.isNull()) m.title = QStringLiteral("");
    if (m.url.isNull()) m.url = QStringLiteral("");
    return m;
}

QString PaperModel::dateText() const {
    // The number is split by decimal places: 20240315 gives 2024, 3 and 15, shown as 2024-03-15. A
    // number such as 20240230 fails the validity test and comes back as its own digits.
    const qint64 n = qint64(create_time);
    const QDate date(int(n / 10000), int(n / 100 % 100), int(n % 100));
    if (n < 10000101 || n > 99991231 || !date.isValid()) return QString::number(n);
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

PaperManager& PaperManager::shareInstance() {
    static PaperManager manager;
    return manager;
}

void PaperManager::getMaxMinTime() {
    // The overload calls back before it returns, so both bounds are set when this method ends.
    // Without a database or stored issues they become 0 in place of the initial -1.
    getMaxMinTime([this](const QVariantMap& range) {
        dbMaxTime_ = range.value(QStringLiteral("max")).toDouble();
        dbMinTime_ = range.value(QStringLiteral("min")).toDouble();
    });
}

void PaperManager::getMaxMinTime(const std::function<void(const QVariantMap&)>& callback) {
    QVariantMap range{{QStringLiteral("max"), 0}, {QStringLiteral("min"), 0}};
    if (const auto db = DBDataAccess::shareInstance()) {
        const QVariantList rows = db->ExecuteQueryWithParam(kPaperMaxMin, {paperUid()});
        if (!rows.isEmpty()) {
            const QVariantMap row = rows.first().toMap();
            range = {{QStringLiteral("max"), qint64(row.value(QStringLiteral("max")).toDouble())},
                     {QStringLiteral("min"), qint64(row.value(QStringLiteral("min")).toDouble())}};
        }
    }
    if (callback) callback(range);
}

QList<PaperModel> PaperManager::localPage(int pageIndex, const std::optional<PaperModel>& after) {
    const auto db = DBDataAccess::shareInstance();
    if (!db || pageIndex < 1) return {};
    // With `after` the page number only has to be at least 1; the position comes from the issue's
    // time and id. Without it page 3 skips (3 - 1) * 10 = 20 rows.
    if (after)
        return paperRows(
            db->ExecuteQueryWithParam(kPaperSelectAfter, {paperUid(), after->create_time, after->ID, kPageSize}));
    return paperRows(
        db->ExecuteQueryWithParam(kPaperSelectPage, {paperUid(), kPageSize, qint64(pageIndex - 1) * kPageSize}));
}

bool PaperManager::insertModel(const PaperModel& m) {
    const auto db = DBDataAccess::shareInstance();
    return db && db->ExecuteUpdateWithArray(kPaperInsert, {m.ID, m.title, m.url, m.create_time, m.state, paperUid()});
}

bool PaperManager::updateModel(const PaperModel& m) {
    const auto db = DBDataAccess::shareInstance();
    return db && db->ExecuteUpdateWithArray(kPaperUpdate, {m.title, m.url, m.create_time, m.state, m.ID, paperUid()});
}

std::optional<PaperModel> PaperManager::storedModel(const QString& id) {
    const auto db = DBDataAccess::shareInstance();
    if (!db) return std::nullopt;
    const QList<PaperModel> rows = paperRows(db->ExecuteQueryWithParam(kPaperSelectOne, {id, paperUid()}));
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

void PaperManager::getListByWhereAndPageIndex(const QString&, int pageIndex, PageCallback callback,
                                              const std::optional<PaperModel>& after) {
    getMaxMinTime();
    if (!isDataSync_) {
        const QList<PaperModel> page = localPage(pageIndex, after);
        // Only a full page counts as an answer from the table: with 7 rows left there may be more
        // on the server, so the flag is set and the server is asked for the same page.
        if (page.size() == kPageSize) {
            if (callback) callback(page);
            return;
        }
        isDataSync_ = true;
    }
    askServer(pageIndex, std::move(callback));
}

void PaperManager::askServer(int pageIndex, PageCallback callback) {
    GetData& session = GetData::data();
    // Pages count from 1 here and from 0 in the request, so page 1 goes out as index 0.
    const QVariantMap params{{QStringLiteral("my_uid"), session.myUid()},
                             {QStringLiteral("page_index"), qMax(0, pageIndex - 1)},
                             {QStringLiteral("page_size"), kPageSize}};
    // The list waits for the page: a failure hands on an empty one.
    paperAsk(kPageRoute, params, [this, callback](const QVariantMap& reply) {
        QList<PaperModel> out;
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        for (const QVariant& entry : data.value(QStringLiteral("tarvel_newspaper_list")).toList()) {
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            if (auto model = PaperModel::fromDictionary(entry.toMap())) out << *model;
        }
        const auto db = DBDataAccess::shareInstance();
        const auto connection = db ? db->database() : nullptr;
        // One transaction for the page: a page is ten statements. It is stored whole or not at
        // all; the page is shown either way, with the read marks stored before.
        if (connection && !connection->transaction([this, &out](DBConnection&) {
                for (const PaperModel& model : out)
                    if (!insertModel(model)) return false;
                return true;
            })) {
            qWarning("the page of papers was not stored");
        }
        // The insert skips issues already stored, so an opened issue may have state 0 in the reply
        // and 1 in the table. The stored state wins, which is why this runs after the transaction
        // and before the callback; an issue not found in the table keeps the reply's state.
        for (PaperModel& model : out)
            if (const auto stored = storedModel(model.ID)) model.state = stored->state;
        // Cleared before the callback, so that a further page asked for from inside it already
        // tries the table first.
        isDataSync_ = false;
        if (callback) callback(out);
    }, FailurePolicy::caller([this, callback](const RequestAnswer&) {
        isDataSync_ = false;
        if (callback) callback({});
    }));
}
