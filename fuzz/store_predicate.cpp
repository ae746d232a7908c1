// Fetch conditions built from outside text: an attribute name and a value as a peer could send
// them, under every operator, in a sort order, inside a to-many condition. What must hold: no
// text changes what the query does (the stored rows are all still there afterwards, and an
// equality on a real field finds exactly the rows holding that value), and nothing crashes.
#include "FuzzSupport.h"
#include "stores/CD_User.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/StorageSession.h"
#include "store/ObjectStore.h"

FUZZ_INIT

namespace store = platform::store;

namespace {

const QStringList kStoredNicknames{QStringLiteral("甲"), QStringLiteral("o'brien"), QStringLiteral("x\"; DROP")};

bool openStoreWithRows() {
    StorageSession::setMyUidProvider([] { return QStringLiteral("12"); });
    if (!CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("12"))) return false;
    for (int i = 0; i < kStoredNicknames.size(); ++i) {
        auto user = store::create<CD_User>();
        user->setUid(QString::number(100 + i));
        user->setNickname(kStoredNicknames[i]);
    }
    return store::saveAndWait();
}

store::Predicate conditionOf(quint8 op, const QString& key, const QVariant& value) {
    const store::Attr a(key);
    switch (op % 12) {
    case 0: return a == value;
    case 1: return a != value;
    case 2: return a < value;
    case 3: return a <= value;
    case 4: return a > value;
    case 5: return a >= value;
    case 6: return a.in(QVariantList{value, key});
    case 7: return a.contains(value.toString());
    case 8: return a.containsIgnoringCase(value.toString());
    case 9: return a.beginsWith(value.toString());
    case 10: return a.endsWith(value.toString());
    default: return store::any(key, store::Attr(value.toString()) == key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = openStoreWithRows();
    FUZZ_CHECK(ready);
    if (size < 2) return 0;
    // First byte: operator and value kind; the rest: "key\0value".
    const quint8 control = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QString key = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    const QString text = split < 0 ? QString() : QString::fromUtf8(rest.mid(split + 1));
    const QVariant value = (control & 0x80) ? QVariant(text.toLongLong()) : QVariant(text);

    bool ok = true;
    const store::Predicate where = conditionOf(control, key, value) || (store::Attr(text) == key);
    (void)store::findAll<CD_User>(where, {{key, bool(control & 0x40)}}, 10, &ok);
    (void)store::countOf<CD_User>(!where, &ok);

    // An equality on a real field finds exactly the rows that hold the value.
    qsizetype expected = 0;
    for (const QString& n : kStoredNicknames) expected += (n == text);
    bool okEq = false;
    const auto found = store::findAll<CD_User>(store::Attr(QStringLiteral("nickname")) == text, {}, -1, &okEq);
    FUZZ_CHECK(okEq);
    FUZZ_CHECK(found.size() == expected);

    bool okAll = false;
    FUZZ_CHECK(store::countOf<CD_User>({}, &okAll) == kStoredNicknames.size());
    FUZZ_CHECK(okAll);
    return 0;
}
