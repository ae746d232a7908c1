// Temporary resources: a picture or a recording uploaded ahead of the request that uses it
// (a poll's pictures, a video announcement's main picture). The upload answers an id ("sid");
// a later publish names it and gets the stored address, which only the uploader may use.
#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// upload fills this table by position, without naming columns, so the column order here and the
// value list there must change together. The uid column keeps the uploader, which
// resourceAddressFor compares before it gives an address out.
const char* const kResourceSchema = R"SQL(
CREATE TABLE IF NOT EXISTS tmp_resources(sid TEXT PRIMARY KEY, uid TEXT NOT NULL, url TEXT NOT NULL,
  thumb TEXT NOT NULL, created INTEGER NOT NULL);
)SQL";

const QString kUploadRoute = QStringLiteral("pnresource/api/TmpResources/uploadResource");
// "#!AMR\n" in Base64: a recording; anything else must be a picture.
const QByteArray kAmrBase64Start = QByteArrayLiteral("IyFBTVIK");

class ResourceModule : public ServerModule {
public:
    explicit ResourceModule(ServerContext& context) : ServerModule(context) {}

    // Refusals answer at once; otherwise the answer comes later, from the second callback given to
    // offLoop. Each path ends in one call of answer.
    void upload(const HttpCall& call, RouteTable::HttpAnswer answer) {
        const QString me = call.me;
        const QVariant token = call.params.value(QStringLiteral("token"));
        if (token.typeId() != QMetaType::QString || ctx.tokenOwner(token.toString()) != me) {
            answer(error(ReplyCode::SignedOut, QStringLiteral("登录已失效，请重新登录")));
            return;
        }
        const QVariant content = call.params.value(QStringLiteral("content"));
        if (content.typeId() != QMetaType::QString || content.toString().isEmpty()) {
            answer(error(ReplyCode::BadRequest, QStringLiteral("文件内容不正确")));
            return;
        }
        // The kind is told from the Base64 text without decoding it. The mark is six bytes, two
        // full groups of three, so its eight Base64 characters come out the same whatever bytes
        // follow.
        const StoredMedia kind = content.toString().toLatin1().startsWith(kAmrBase64Start) ? StoredMedia::Voice
                                                                                            : StoredMedia::Picture;
        struct Stored {
            QString url, thumb, failure;
        };
        // The first callback writes this holder and the second reads it. Shared ownership keeps it
        // alive after upload has returned.
        auto stored = std::make_shared<Stored>();
        const QVariantMap body{{QStringLiteral("content"), content}};
        // The storing step works on copies of the directory and base address and touches neither
        // db nor ctx; the database write waits for the second callback.
        ctx.offLoop(
            [stored, kind, body, dataDir = ctx.options.dataDir, base = ctx.httpBase()] {
                stored->url = storeMediaFile(dataDir, base, kind, body, &stored->thumb, &stored->failure);
            },
            [this, stored, me, answer] {
                if (stored->url.isEmpty()) {
                    answer(error(ReplyCode::BadRequest, stored->failure));
                    return;
                }
                const QString sid = ServerCrypto::randomHex(16);
                // The sid is answered only once its row is written, so an id handed to the app has
                // an address behind it.
                if (!db.exec(QStringLiteral("INSERT INTO tmp_resources VALUES(?,?,?,?,?)"),
                             {sid, me, stored->url, stored->thumb, nowMs()})) {
                    answer(error(ReplyCode::ServerFault, QStringLiteral("保存失败")));
                    return;
                }
                answer(ok(QVariantMap{{QStringLiteral("sid"), sid}}));
            });
    }
};

}  // namespace

// Three outcomes: the address; nothing with foreign false, when no such sid exists; nothing with
// foreign true, when somebody else uploaded it. The foreign pointer is written first and must not
// be null.
std::optional<QString> resourceAddressFor(ServerContext& context, const QString& sid, const QString& owner,
                                          bool* foreign) {
    *foreign = false;
    const auto rows = context.db.rows(QStringLiteral("SELECT uid, url FROM tmp_resources WHERE sid = ?"), {sid});
    if (rows.isEmpty()) return std::nullopt;
    if (rows.first().value(0).toString() != owner) {
        *foreign = true;
        return std::nullopt;
    }
    return rows.first().value(1).toString();
}

void registerResourceRoutes(RouteTable& table, ServerContext& context) {
    if (!context.ensureSchema(QString::fromLatin1(kResourceSchema))) return;
    auto m = std::make_shared<ResourceModule>(context);
    table.httpDeferred(
        kUploadRoute, [m](const HttpCall& c, RouteTable::HttpAnswer answer) { m->upload(c, std::move(answer)); },
        Access::Token, ServerLimits::kMaxMediaBody);
}

}  // namespace pserver
