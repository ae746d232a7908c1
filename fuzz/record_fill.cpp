// Records filled by name from a server reply: arbitrary JSON handed to the fill walk. What must
// hold: a text field given a text holds exactly that text, and filling twice gives the same record.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaProperty>

#include "FuzzSupport.h"
#include "stores/MessageModel_New.h"

FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject()) return 0;
    const QVariantMap dict = doc.object().toVariantMap();
    const MessageModel_New a = MessageModel_New::initModelWithDictionary(dict);
    const MessageModel_New b = MessageModel_New::initModelWithDictionary(dict);
    for (const char* key : {"opt_id", "image_url", "title", "content"}) {
        const QVariant given = dict.value(QString::fromLatin1(key));
        const int index = MessageModel_New::staticMetaObject.indexOfProperty(key);
        if (index < 0) continue;
        const QMetaProperty p = MessageModel_New::staticMetaObject.property(index);
        FUZZ_CHECK(p.readOnGadget(&a) == p.readOnGadget(&b));
        if (given.typeId() == QMetaType::QString)
            FUZZ_CHECK(p.readOnGadget(&a).toString() == given.toString());
    }
    return 0;
}
