// The administrative level picker: the tree from the server's "childs", the node the current
// value marks, the value and id a choice hands back, and trees that are broken or too large.
#include "OrgCreationSupport.h"

#include "foundation/PNStringExtension.h"
#include "features/Organization/ChooseAdministrationMapViewController.h"
#include "features/Organization/Logic/AdministrationTree.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"

using namespace orgcreationtest;

namespace {

// With withChilds false the key is left out altogether, which is a different input from an empty
// list. The tree has to take both as "no children".
QVariantMap node(const QString& id, const QString& name, const QVariantList& childs = {}, bool withChilds = true) {
    QVariantMap n{{"id", id}, {"name", name}};
    if (withChilds) n.insert("childs", childs);
    return n;
}

// 广东 { 广州 { 天河, 越秀 }, 佛山 { 广州 } }, 浙江 (no "childs"), 北京 { 北京 { 朝阳 } }
QVariantMap sampleTree() {
    // Ten nodes: three roots, three on the second level, four on the third. Names repeat on
    // purpose: 广州 is both a second level and a third level under 佛山, and 北京 is a root and its own
    // child. Matching by name alone can thus hit the wrong node, and the ids tell them apart.
    return {{"childs",
             QVariantList{node("44", "广东", {node("4401", "广州", {node("440106", "天河", {}, false),
                                                                  node("440104", "越秀", {}, false)}),
                                              node("4406", "佛山", {node("440699", "广州", {}, false)})}),
                          node("33", "浙江", {}, false),
                          node("11", "北京", {node("1101", "北京", {node("110105", "朝阳", {}, false)})})}}};
}

// Adds the id to the path, since a name may occur more than once. A null node becomes "none", so a
// value that marks nothing can be listed in the same table as the others.
QString pathOf(const AdministrationTree& tree, const TreeDataObject::Ptr& n) {
    return n ? tree.mapStringFor(n) + "#" + n->objId() : QString("none");
}

TEST(AdministrationTreeTest, TheCurrentValueMarksTheDeepestNodeOnItsPath) {
    // For "广东,广州" the search starts under 广东 and the name 广州 fits two nodes: 4401 on the second
    // level and 440699 below 佛山. The deeper one wins, so the marked path has three names although
    // the value had two. A value whose first name is no root, such as "湖南,长沙", marks nothing.
    const struct {
        const char* value;
        const char* expanded;
    } cases[] = {
        {"广东,广州,天河", "广东,广州,天河#440106"},
        {"广东,广州,越秀", "广东,广州,越秀#440104"},
        // Two names: the second is also tested against every third level under the first.
        {"广东,广州", "广东,佛山,广州#440699"},
        {"广东", "广东#44"},
        {"北京,北京,朝阳", "北京,北京,朝阳#110105"},
        {"浙江", "浙江#33"},
        {"湖南,长沙", "none"},
        {"", "none"},
    };
    for (const auto& c : cases) {
        // The mark is worked out while the tree is built, so each value needs a tree of its own.
        const AdministrationTree tree = AdministrationTree::build(sampleTree(), QString::fromUtf8(c.value));
        EXPECT_EQ(pathOf(tree, tree.expanded()), QString::fromUtf8(c.expanded)) << c.value;
    }
    const AdministrationTree tree = AdministrationTree::build(sampleTree(), {});
    // Root 1 is 浙江, the entry made without "childs". The count below covers the three levels
    // together, 3 + 3 + 4, and not just the roots.
    ASSERT_EQ(tree.roots().size(), 3);
    EXPECT_TRUE(tree.roots()[1]->children().isEmpty()) << "an entry without childs has no children";
    EXPECT_EQ(tree.nodeCount(), 10);
}

TEST(AdministrationTreeTest, BrokenAndOversizedTreesAreRefusedOrCut) {
    // Two ways to be broken: the key is missing, or it is there but holds a text in place of a
    // list. Both give an invalid tree, unlike a single entry without children, which is allowed.
    EXPECT_FALSE(AdministrationTree::build({{"list", QVariantList{}}}, {}).isValid());
    EXPECT_FALSE(AdministrationTree::build({{"childs", "广东"}}, {}).isValid());
    QVariantList provinces;
    // 50 provinces with 1000 cities each make 50 + 50000 = 50050 nodes, more than the limit. The
    // tree is cut at exactly kMaxNodes and stays valid, so a picker could still show the part that
    // was kept.
    for (int p = 0; p < 50; ++p) {
        QVariantList cities;
        for (int c = 0; c < 1000; ++c) cities << node(QString::number(p * 1000 + c), "市");
        provinces << node(QString::number(p), "省", cities);
    }
    const AdministrationTree big = AdministrationTree::build({{"childs", provinces}}, "省,市");
    EXPECT_TRUE(big.isValid());
    EXPECT_TRUE(big.isTruncated());
    EXPECT_EQ(big.nodeCount(), AdministrationTree::kMaxNodes);
}

class AdministrationPickerTest : public OrgCreationTest {
protected:
    ChooseAdministrationMapViewController* picker = nullptr;
    // The reply is set up before the picker is shown, because showing it leads to the request. The
    // value and the callback are also set first. Rows appear once the reply has been handled,
    // hence the wait. handedBack is kept as a pointer in the callback and must outlive the
    // picker's use of it.
    void open(const QString& value, bool withCallback, QString* handedBack = nullptr) {
        answer("api.systemHandler.getSysAdministrationCollection", ok(sampleTree()));
        picker = new ChooseAdministrationMapViewController;
        picker->setMapString(value);
        if (withCallback) {
            picker->setSelectedCallback([handedBack](ChooseAdministrationMapViewController* p) {
                if (handedBack) *handedBack = p->mapString() + "#" + p->objId();
            });
        }
        show(picker);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->visibleRows().isEmpty(); }));
    }
    // Taps the nth visible row with this name, counted from 0. The count goes down on matching
    // rows alone, because && skips nth-- for the others. With ("北京", 1) the first match lowers nth
    // to 0 and the second is tapped. It returns at once, since a tap can change the visible rows
    // being walked.
    void tapName(const QString& name, int nth = 0) {
        for (int i = 0; i < picker->visibleRows().size(); ++i) {
            if (picker->visibleRows()[i].item->name() == name && nth-- == 0) {
                picker->didSelectRow(picker->tableView(), {0, i});
                return;
            }
        }
        FAIL() << "no row " << name.toStdString();
    }
};

TEST_F(AdministrationPickerTest, TheMarkedNodeShowsInTheAccentColourUntilAChoice) {
    open("广东,广州,天河", true);
    // Keeps the node marked at the start, so that its colour can be asked for again after another
    // node has been chosen.
    const auto marked = picker->expanded();
    ASSERT_TRUE(marked);
    ASSERT_GE(picker->rowOf(marked), 0) << "its branch starts open";
    const QColor accent = PNString::color(PNColor::c()->pn_common());
    EXPECT_EQ(picker->textColorOf(marked), accent);
    tapName("北京");
    EXPECT_NE(picker->textColorOf(marked), accent);
    EXPECT_EQ(picker->textColorOf(picker->chosen()), accent);
}

TEST_F(AdministrationPickerTest, AChoiceNamesItsOwnPathWhateverWasChosenBefore) {
    QString handedBack;
    open("", true, &handedBack);
    // Each tap opens the next level, so the order matters: 天河 has no row until 广州 is open.
    tapName("广东");
    tapName("广州");
    tapName("天河");
    EXPECT_EQ(picker->mapString(), "广东,广州,天河");
    // A second level in another branch: its own two names and its id, no third name left over.
    tapName("北京");
    // The tap on the root has opened its branch, so there are now two rows named 北京, and index 1
    // is the child with id 1101.
    tapName("北京", 1);
    EXPECT_EQ(picker->mapString(), "北京,北京");
    EXPECT_EQ(picker->objId(), "1101");
    picker->_handleMenuDoneEvent();
    EXPECT_EQ(handedBack, "北京,北京#1101");
    EXPECT_TRUE(server.frames("api.orgHandler.setAdministrativeLevel").isEmpty()) << "the caller saves";
}

TEST_F(AdministrationPickerTest, WithoutACallbackThePickerSavesAndAnswersItsOpener) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}, {"org_administration_name", "浙江"}});
    answer("api.systemHandler.getSysAdministrationCollection", ok(sampleTree()));
    // The reply names the new level, and the record is expected to hold that name afterwards.
    answer("api.orgHandler.setAdministrativeLevel",
           ok(QVariantMap{{"org_id", "o1"}, {"org_name", "总部"}, {"org_administration_name", "广东,佛山"}}));
    // Recording starts before the picker opens, so a notification posted at any point of the save
    // is counted. One is expected.
    QStringList* posted = record(GetData::kSetOrgAdministrationMap);
    std::optional<bool> saved;
    auto* host = show(new platform::ViewController);
    picker = ChooseAdministrationMapViewController::open(host, "o1", [&](bool s) { saved = s; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->visibleRows().isEmpty(); }));
    EXPECT_EQ(picker->expanded()->name(), "浙江") << "opened on the stored level";
    tapName("广东");
    tapName("佛山");
    picker->_handleMenuDoneEvent();
    const auto sent = server.waitForFrame("api.orgHandler.setAdministrativeLevel");
    ASSERT_TRUE(sent);
    // The request carries the id of the chosen node, 4406 for 佛山, and not its path of names.
    EXPECT_EQ(sent->body.value("administrative_id").toString(), "4406");
    EXPECT_EQ(sent->body.value("org_id").toString(), "o1");
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(posted->size(), 1);
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_administration_name(), "广东,佛山");
}

TEST_F(AdministrationPickerTest, ABrokenTreeSaysSoAndDoneStillCloses) {
    // The reply itself reports success, but its data has no "childs". The failure must therefore
    // come from building the tree, not from the status of the request.
    answer("api.systemHandler.getSysAdministrationCollection", ok(QVariantMap{{"list", 1}}));
    picker = new ChooseAdministrationMapViewController;
    show(picker);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return testsupport::shownAlertMessages().contains(ChooseAdministrationMapViewController::kBadTreeText); }));
    EXPECT_TRUE(picker->visibleRows().isEmpty());
    // Nothing could be chosen, so done has no level to save and must not send a request.
    picker->_handleMenuDoneEvent();
    EXPECT_TRUE(server.frames("api.orgHandler.setAdministrativeLevel").isEmpty());
}

}  // namespace
