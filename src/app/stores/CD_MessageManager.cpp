/*
 * Fills message, history page and teletext records from dictionaries. For messages, both
 * saveWithDictionary overloads lead into fillWithDictionary, which applies the dictionary and then
 * sets the content kind computed from msg_type. A page record is looked up by category and opt id
 * before one is created, whereas a teletext dictionary makes a new item each time. Only the two
 * message overloads save; page records and teletext items are returned unsaved.
 */
#include "CD_MessageManager.h"

#include <algorithm>

#include "foundation/PNDictionaryExtension.h"
#include "store/ObjectStore.h"

using platform::store::Attr;

namespace {

// Takes the place of the text of a message whose type is unknown. The teletext notice below is
// worded slightly differently, so merging the two would change what is stored.
const QString kUnsupportedMessage = QStringLiteral("当前版本不支持该消息类型");
const QString kUnsupportedShortHand = QStringLiteral("当前版本暂不支持该消息类型");

}  // namespace

// Several server types share a kind: 2, 19, 24 and 113 all give 1. The result 0 makes
// fillWithDictionary store the unsupported notice, so a new server type needs a case here before
// its own text_content is kept.
int CD_MessageManager::contentTypeForMsgType(qint64 msgType) {
    return platform::store::ObjectStore::onStoreThread([&]() -> int {
        switch (msgType) {
        case 2: case 19: case 24: case 113: return 1;
        case 10: case 21: case 26: case 114: return 2;
        case 6: case 20: case 25: case 115: return 3;
        case 49: case 50: case 51: case 116: return 4;
        case 8: case 22: case 27: return 6;
        default: return 0;
        }
    });
}

std::shared_ptr<CD_Message> CD_MessageManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Message> {
        // The same preference as in fillRenamingId, "msg_id" before "_id", so that the record
        // found is the one whose id is then filled in. A dictionary with "_id" "a" and "msg_id"
        // "b" uses "b" in both places.
        const QString msgId = textOf(dic.contains(QStringLiteral("msg_id")) ? dic.value(QStringLiteral("msg_id"))
                                                                             : dic.value(QStringLiteral("_id")));
        return saveWithDictionary(dic, platform::store::findFirst<CD_Message>(Attr(QStringLiteral("msg_id")) == msgId));
    });
}

std::shared_ptr<CD_Message> CD_MessageManager::saveWithDictionary(const QVariantMap& dic,
                                                                  std::shared_ptr<CD_Message> stored) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Message> {
        auto message = fillWithDictionary(dic, std::move(stored));
        if (message) message->save();
        return message;
    });
}

std::shared_ptr<CD_Message> CD_MessageManager::fillWithDictionary(const QVariantMap& dic,
                                                                  std::shared_ptr<CD_Message> stored) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Message> {
        // No look-up happens here: a caller that passes nullptr must already have searched for the
        // id, or a second record of the same message can arise.
        std::shared_ptr<CD_Message> message = stored ? std::move(stored) : platform::store::create<CD_Message>();
        if (!message) return nullptr;
        fillRenamingId(*message, dic);
        // Read from the filled record and not from the dictionary, so an update that leaves out
        // msg_type still gets the kind of the stored type.
        const int kind = contentTypeForMsgType(message->msg_type());
        if (kind == 0) {
            // An unknown type becomes a text message, and the notice replaces any text_content the
            // dictionary brought. Type 77, for instance, gives 0 above and is stored with kind 1.
            message->setMsg_content_type(1);
            message->setText_content(kUnsupportedMessage);
        } else {
            message->setMsg_content_type(kind);
        }
        return message;
    });
}

void CD_MessageManager::fillRenamingId(platform::store::ManagedObject& record, const QVariantMap& dic) {
    const QString from = QStringLiteral("_id"), to = QStringLiteral("msg_id");
    // A nested dictionary is renamed inside too, and a record with a field named "_id" would
    // take the key as it is: those take the renamed copy.
    const bool nested = std::any_of(dic.cbegin(), dic.cend(),
                                    [](const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; });
    if (nested || record.entity().fieldIndex(from) >= 0) {
        record.setCoreDataValueWithDictionary(PNDictionary::replaceKeyFrom(dic, from, to));
        return;
    }
    // "_id" names no field, so the dictionary fills as the renamed one would but for the id,
    // which follows: a "msg_id" given beside it wins, as in the renamed copy.
    record.setCoreDataValueWithDictionary(dic);
    // The id goes through the same fill as the other values, as a dictionary of one entry, so it
    // is converted in the same way.
    const auto id = dic.constFind(from);
    if (id != dic.constEnd() && !dic.contains(to)) record.setCoreDataValueWithDictionary(QVariantMap{{to, *id}});
}

std::shared_ptr<CD_Message> CD_MessageManager::getMessageByMsgId(const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Message> {
        // A null id is compared as the empty text, so the predicate always holds a text and never
        // a null string.
        return platform::store::findFirst<CD_Message>(Attr(QStringLiteral("msg_id")) ==
                                                      (msgId.isNull() ? QStringLiteral("") : msgId));
    });
}

std::shared_ptr<CD_MessagePageInfo> CD_MessagePageInfoManager::saveWithCategory(
    qint64 category, const QString& optId, const QVariantMap& dicData) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_MessagePageInfo> {
        // Refused before the look-up, so an empty answer leaves the record of the former page
        // untouched.
        if (optId.isEmpty() || dicData.isEmpty()) return nullptr;
        auto info = getMsgPageInfoByCategory(category, optId);
        if (!info) info = platform::store::create<CD_MessagePageInfo>();
        if (!info) return nullptr;
        // A new record has no key yet; without these two values the next look-up would miss it and
        // another record would be made.
        info->setMsg_category(category);
        info->setOpt_id(optId);
        info->setCoreDataValueWithDictionary(dicData);
        return info;
    });
}

std::shared_ptr<CD_MessagePageInfo> CD_MessagePageInfoManager::getMsgPageInfoByCategory(
    qint64 category, const QString& optId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_MessagePageInfo> {
        if (optId.isEmpty()) return nullptr;
        return platform::store::findFirst<CD_MessagePageInfo>(
            Attr(QStringLiteral("msg_category")) == category && Attr(QStringLiteral("opt_id")) == optId);
    });
}

// The text is written only for an unknown kind, so a caller can pass in the item's own text and
// store it back in either case. Kind 126 gives 2 and leaves the text alone, 130 gives 1 and the
// notice. A null pointer is accepted when only the kind is wanted.
int CD_ShortHandsManager::contentTypeOf(int msgType, QString* text) {
    switch (msgType) {
    case 125: return 1;
    case 126: return 2;
    case 127: return 10;
    default:
        if (text) *text = kUnsupportedShortHand;
        return 1;
    }
}

std::shared_ptr<CD_ShortHands> CD_ShortHandsManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_ShortHands> {
        auto item = platform::store::create<CD_ShortHands>();
        if (!item) return nullptr;
        item->setCoreDataValueWithDictionary(dic);
        // Starts as the item's own text, which is what gets stored again below when the kind is
        // known.
        QString text = item->text();
        item->setContent_type(contentTypeOf(item->msg_type(), &text));
        item->setText(text);
        return item;
    });
}
