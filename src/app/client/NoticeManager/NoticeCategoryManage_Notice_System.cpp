// System notices from the operators (a text, or a text with a link) as notice-list lines, and
// the change of another user's hobby entry, which keeps the local hobby table in step.
#include <QtCore/QLoggingCategory>

#include <atomic>

#include "foundation/PNDictionaryExtension.h"
#include "NoticeCategoryManage_Notice.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"

// Operator notices become notice-list lines through one shared writer, which takes the plain and
// the linked form alike and gives each line a message id made on this device. A changed hobby
// entry of another user writes no line; it deletes, updates or inserts one row of the local hobby
// table.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

constexpr int kSystemTextType = 117;
constexpr int kSystemUrlTextType = 118;

void writeSystemNotice(NoticeCategoryManage_Notice& handler, const QVariantMap& content,
                       const NoticeCategory_New& category, bool withLink) {
    using Notice = NoticeCategoryManage_Notice;
    const QString title = Notice::text(content, QStringLiteral("title"));
    Notice::NoticeListEntry entry;
    entry.optId = GetData::data().myUid();
    // An empty title is replaced by the standard one, so the line has a heading even when the
    // notice brings none.
    entry.title = title.isEmpty() ? Notice::kSystemNoticeTitle : title;
    entry.content = Notice::text(content, QStringLiteral("text_content"));
    entry.icon = Notice::kSystemNoticeIcon;
    entry.msgType = withLink ? kSystemUrlTextType : kSystemTextType;
    entry.time = PNDictionary::doubleForKey(content, QStringLiteral("modify_time"));
    // The id is made here rather than read from the notice, and the entry is told to be identified
    // by it. Two notices with the same text thus carry different ids.
    entry.msgId = Notice::nextSystemNoticeMsgId();
    entry.identifyByMsgId = true;
    if (withLink) {
        entry.urlTitle = Notice::text(content, QStringLiteral("url_title"));
        entry.urlContent = Notice::text(content, QStringLiteral("url_content"));
    }
    entry.rowOptId = entry.optId;
    handler.writeNoticeListEntry(entry, category);
}

}  // namespace

QString NoticeCategoryManage_Notice::nextSystemNoticeMsgId() {
    // The counter keeps ids apart when two are made at the same clock reading, and being atomic it
    // does so across threads. It starts again with each run, where the time part tells ids apart.
    // At 1700000000.25 the first id is "1700000000.250000_1".
    static std::atomic<quint64> counter{0};
    return QString::asprintf("%f", platform::nowSeconds()) + QLatin1Char('_') + QString::number(++counter);
}

void NoticeCategoryManage_Notice::handleSysTextMsg(const QVariantMap& content, const NoticeCategory_New& category) {
    writeSystemNotice(*this, content, category, false);
}

void NoticeCategoryManage_Notice::handleSysUrlTextMsg(const QVariantMap& content,
                                                      const NoticeCategory_New& category) {
    writeSystemNotice(*this, content, category, true);
}

void NoticeCategoryManage_Notice::handleHobbyRelationChanged(const QVariantMap& content, const NoticeCategory_New&) {
    // Changes to the user's own entries are ignored; this path follows other people's.
    if (isMe(text(content, QStringLiteral("uid")))) return;
    std::optional<HobbyAndInterestModelBase> record = HobbyTagModel::initWithDictionaryFromNet(content);
    // An entry without its id names no row.
    if (!record || record->strOwnerTagId.isEmpty()) return;
    HobbyAndInterestManagerBase& store = HobbyTagManager::shareInstance();
    bool stored = false;
    // The key's presence alone selects deletion; its value is not read.
    if (content.contains(QStringLiteral("is_delete"))) {
        stored = store.deleteModel(*record);
    } else if (const auto before = store.getModelByOwnerTagId(record->strOwnerTagId)) {
        // The tag name already stored is kept over the one in the notice, so an update changes the
        // other fields and not the name. An entry seen for the first time is inserted with what
        // the notice brings.
        record->strTagName = before->strTagName;
        stored = store.updateModel(*record);
    } else {
        stored = store.insertModel(*record);
    }
    if (!stored) qCWarning(lcDatabase) << "a changed hobby relation was not stored";
}
