// Records filled by property name, the object extensions and run-time introspection.
#include <gtest/gtest.h>

#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

#include "foundation/AbsuluteModel.h"
#include "foundation/PNObjectExtension.h"
#include "foundation/PNRuntime.h"
#include "foundation/Json.h"

namespace {

// Shaped like the notice categories: a `className` property beside the class's own name.
class CategoryRecord : public AbsuluteModelOf<CategoryRecord> {
    // Gives the class a static meta-object without making it a QObject, so records can be filled
    // by property name and still be copied as plain values.
    Q_GADGET
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(QString className MEMBER className)
    Q_PROPERTY(qint64 categoryId MEMBER categoryId)
    Q_PROPERTY(double score MEMBER score)
    Q_PROPERTY(bool read MEMBER read)
    Q_PROPERTY(QString desc MEMBER desc)
    Q_PROPERTY(QVariantList items MEMBER items)
    Q_PROPERTY(QVariantMap extra MEMBER extra)
    Q_PROPERTY(QVariant anything MEMBER anything)
public:
    // Entries that are skipped leave these initial values in place, and the conversion table below
    // expects exactly them.
    int type = 0;
    QString className;
    qint64 categoryId = 0;
    double score = 0;
    bool read = false;
    QString desc;
    QVariantList items;
    QVariantMap extra;
    QVariant anything;
};

// The QObject counterpart of the record, filled through a pointer. Its fields start with values
// other than 0 and empty, so a skipped entry can be told from a cleared one. The class info holds
// the comma-separated list that conformedProtocols reads.
class Holder : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QString title MEMBER title)
    Q_CLASSINFO("protocols", "CD_User_Protocol, NSCopying")
public:
    int count = 7;
    QString title = QStringLiteral("keep");
    // Q_INVOKABLE enters the method in the meta-object; without it the introspection test could
    // not find it.
    Q_INVOKABLE void reload() {}
};

// Declares nothing of its own, so any name listed for it would have leaked in from QObject.
class Bare : public QObject {
    Q_OBJECT
};

// A valid QVariant holding a null pointer, the counterpart of a JSON null. It differs from
// QVariant(), which is invalid.
QVariant null() { return QVariant::fromValue(nullptr); }

}  // namespace

TEST(AbsuluteModel, FillsDeclaredPropertiesAndIgnoresOtherKeys) {
    const auto rec = CategoryRecord::initModelWithDictionary(
        {{"type", 3}, {"className", "NoticeHandler"}, {"not_a_property", "x"}});
    EXPECT_EQ(rec.type, 3);
    EXPECT_EQ(rec.className, "NoticeHandler");
    // The names come in the order of their declaration, so reordering the Q_PROPERTY lines changes
    // this result.
    EXPECT_EQ(rec.getPropertyList(),
              QStringList({"type", "className", "categoryId", "score", "read", "desc", "items",
                           "extra", "anything"}));
}

TEST(AbsuluteModel, ConvertsByThePlatformRulesAndSkipsWhatDoesNotFit) {
    struct Case {
        const char* key;
        QVariant value;
        QVariant expected;  // read back through the property
    };
    // Text is read up to the first character that does not fit, so "42abc" gives 42. 2^40 is held
    // at INT_MAX, where wrapping to 32 bits would give 0. 9007199254740993 is 2^53 + 1, which a
    // detour through double would turn into ...992.
    const Case cases[] = {
        {"type", "42abc", 42},
        {"type", "abc", 0},
        {"type", 3.9, 3},                      // numbers cut toward zero
        {"type", qint64(1) << 40, INT_MAX},    // held at the bound, never wrapped
        {"type", true, 1},
        {"categoryId", "9007199254740993", qint64(9007199254740993LL)},
        {"score", " 2.5e1x", 25.0},
        {"read", "YES", true},
        {"read", "0", false},
        {"read", 2, true},
        {"desc", 5, "5"},                      // a number into a text keeps its text
        {"desc", 2.5, "2.5"},
        {"items", QVariantList{1, "a"}, QVariantList{1, "a"}},
        {"extra", QVariantMap{{"k", 1}}, QVariantMap{{"k", 1}}},
        {"anything", 17, 17},
        // Skipped: nulls and wrong kinds leave the initial value.
        {"type", null(), 0},
        {"type", QVariantList{1}, 0},
        {"type", QVariantMap{{"a", 1}}, 0},
        {"desc", QVariantMap{{"a", 1}}, ""},
        {"desc", null(), ""},
        {"items", "text", QVariantList{}},
        {"extra", QVariantList{}, QVariantMap{}},
        {"anything", null(), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + platform::Json::toText(QVariantList{c.value}).toStdString());
        // A fresh record for each case, so no value carries over from the case before.
        const auto rec = CategoryRecord::initModelWithDictionary({{c.key, c.value}});
        // Looks the property up by name and reads it with readOnGadget, since the record is not a
        // QObject.
        const QMetaProperty p = CategoryRecord::staticMetaObject.property(
            CategoryRecord::staticMetaObject.indexOfProperty(c.key));
        EXPECT_EQ(p.readOnGadget(&rec), c.expected);
    }
}

TEST(AbsuluteModel, ExcludeFormAndCopies) {
    const QVariantMap d{{"type", 1}, {"desc", "d"}, {"items", QVariantList{1, 2}}};
    // The second argument names keys to leave out: desc stays empty although the dictionary has a
    // text for it. Without the list, the call below fills it.
    const auto rec = CategoryRecord::initModelWithDictionaryAndExclude(d, {"desc"});
    EXPECT_EQ(rec.type, 1);
    EXPECT_TRUE(rec.desc.isEmpty());
    EXPECT_EQ(CategoryRecord::initModelWithDictionaryAndExclude(d).desc, "d");

    // A copy shares nothing that can be seen from outside: appending to its list detaches it, so
    // the source keeps two items.
    CategoryRecord copy = rec;
    EXPECT_EQ(copy.items, rec.items);
    copy.items.append(3);
    copy.type = 9;
    EXPECT_EQ(rec.items.size(), 2);
    EXPECT_EQ(rec.type, 1);
}

TEST(PNObject, SetVariableValuesSkipsNullUnlessGivenAnExclusionList) {
    CategoryRecord rec;
    rec.desc = "before";
    rec.type = 4;
    // The null is skipped, "8" is converted to a number, and the unknown key "zz" is ignored.
    PNObject::setVariableValuesWithDictionary(rec, {{"desc", null()}, {"type", "8"}, {"zz", 1}});
    EXPECT_EQ(rec.desc, "before");
    EXPECT_EQ(rec.type, 8);

    // In this form a null is not skipped: it clears desc. The type field keeps its 8 only because
    // it is on the exclusion list.
    PNObject::setVariableValuesWithDictionaryWithout(rec, {{"desc", null()}, {"type", null()}},
                                                     {"type"});
    EXPECT_TRUE(rec.desc.isEmpty());
    EXPECT_EQ(rec.type, 8);

    Holder h;
    // The pointer form follows the same rules: the text "12" is converted and the null leaves the
    // title alone.
    PNObject::setVariableValuesWithDictionary(&h, {{"count", "12"}, {"title", null()}});
    EXPECT_EQ(h.count, 12);
    EXPECT_EQ(h.title, "keep");
}

TEST(PNObject, PropertyNamesAttributesAndMemberListing) {
    Holder h;
    EXPECT_EQ(PNObject::propertyNames(&h), QStringList({"count", "title"}));
    const QVariantMap attrs = PNObject::propertyNamesForAttributes(CategoryRecord::staticMetaObject);
    // The format is that of Objective-C property attributes: T and a type code, i for int, q for a
    // 64-bit integer, @ with the class name for an object, and V with the name of the variable.
    // Only the object type carries the & mark.
    EXPECT_EQ(attrs.value("type").toString(), "Ti,N,Vtype");
    EXPECT_EQ(attrs.value("categoryId").toString(), "Tq,N,VcategoryId");
    EXPECT_EQ(attrs.value("className").toString(), "T@\"QString\",&,N,VclassName");

    // The layout is compared exactly, including the space after each pair and the final line
    // break.
    EXPECT_EQ(PNObject::memberValuesText(&h), "Holder\n{\n[count: 7] [title: keep] \n}\n");
}

TEST(PNObject, JsonConversionAndTypedLookups) {
    QString error;
    EXPECT_FALSE(PNObject::objectWithJSONData("{bad", &error).isValid());
    EXPECT_FALSE(error.isEmpty());
    const QVariant parsed = PNObject::objectWithJSONData(R"({"a":{"b":1},"l":[1,null]})");
    // The round trip keeps the null inside the list instead of dropping it, which the size of 2
    // checked below also relies on.
    EXPECT_EQ(PNObject::JSONString(parsed), R"({"a":{"b":1},"l":[1,null]})");

    // Clears the message of the failed parse, so the check below can pass only on a new one.
    error.clear();
    EXPECT_TRUE(PNObject::JSONStringWithObject(QVariant(5), &error).isNull());  // not a container
    EXPECT_FALSE(error.isEmpty());
    // The list is a container, but its element is a raw const char* inside a QVariant, which is
    // refused; one such element makes the whole result null.
    EXPECT_TRUE(PNObject::JSONString(QVariantList{QVariant::fromValue(QObject::staticMetaObject.className())}).isNull());

    EXPECT_EQ(PNObject::dictionaryForKey(parsed, "a"), QVariantMap({{"b", 1}}));
    // The lookups do not convert between kinds: a list asked for as a dictionary, a dictionary
    // asked for as a list, or a source that is not a dictionary gives a result that tests false.
    EXPECT_FALSE(PNObject::dictionaryForKey(parsed, "l"));
    EXPECT_EQ(PNObject::arrayForKey(parsed, "l")->size(), 2);
    EXPECT_FALSE(PNObject::arrayForKey(parsed, "a"));
    EXPECT_FALSE(PNObject::arrayForKey(QVariantList{}, "a"));
}

TEST(PNObject, UserObjTravelsWithTheObject) {
    auto* button = new QObject;
    EXPECT_FALSE(PNObject::userObj(button).isValid());
    // The use count shows who holds the model: this variable is one owner and the value stored on
    // the object is the second.
    auto model = std::make_shared<int>(5);
    PNObject::setUserObj(button, QVariant::fromValue(model));
    EXPECT_EQ(model.use_count(), 2);
    EXPECT_EQ(*PNObject::userObj(button).value<std::shared_ptr<int>>(), 5);
    // Setting an invalid QVariant drops the stored value and with it the second owner.
    PNObject::setUserObj(button, QVariant());
    EXPECT_EQ(model.use_count(), 1);
    PNObject::setUserObj(button, QVariant::fromValue(model));
    // Deleting the object must release the stored value as well, or the count would stay at 2.
    delete button;
    EXPECT_EQ(model.use_count(), 1);
}

TEST(PNRuntime, Introspection) {
    const QMetaObject& holder = Holder::staticMetaObject;
    // The list is split at the comma and the space after it is trimmed.
    EXPECT_EQ(PNRuntime::conformedProtocols(holder), QStringList({"CD_User_Protocol", "NSCopying"}));
    // A class without the entry gives a result that tests false, unlike the empty lists checked
    // below for properties, variables and methods.
    EXPECT_FALSE(PNRuntime::conformedProtocols(Bare::staticMetaObject));
    EXPECT_TRUE(PNRuntime::allProperties(Bare::staticMetaObject).isEmpty());
    EXPECT_TRUE(PNRuntime::allIvars(Bare::staticMetaObject).isEmpty());
    EXPECT_TRUE(PNRuntime::allMethods(Bare::staticMetaObject).isEmpty());
    EXPECT_EQ(PNRuntime::allMethods(holder), QStringList({"reload"}));
    EXPECT_EQ(PNRuntime::parents(Bare::staticMetaObject), QStringList({"QObject"}));
    // The class itself is left out of its parents, and the template base between the record and
    // AbsuluteModel does not appear either.
    EXPECT_EQ(PNRuntime::parents(CategoryRecord::staticMetaObject), QStringList({"AbsuluteModel"}));
    EXPECT_EQ(PNRuntime::className(holder), "Holder");
    // One map per class, keyed by class name, from the class itself up to QObject.
    const QVariantList chain = PNRuntime::allMethodsWithAdopted(holder);
    ASSERT_EQ(chain.size(), 2);
    EXPECT_EQ(chain[0].toMap().value("Holder").toStringList(), QStringList({"reload"}));
    EXPECT_TRUE(chain[1].toMap().contains("QObject"));
}

#include "RecordTest.moc"
