// Score items built on a real sample drawing, kept through a rule file.
#include "file_sample_fixture.h"

#include "platform/db/DnDb.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"

#include <cstring>

using namespace filetest;

namespace {

// Builds score items from the entities of a sample drawing and checks which entities an item
// accepts, how relations between items come about, and that handles and relations survive a rule
// file. The fixture reads the drawing into its own database once the base class has prepared the
// folder and the sample, then sorts the model-space ids so tests can pick entities by index. Trees
// are compared through flat lists of names, handles and relation strings. Where a test reloads, a
// second sample on the same drawing path reads what the first one saved.
struct ModelSpace {
    // Filled by exact DXF name, so an ARC_DIMENSION would land in the other list.
    std::vector<DnDbObjectId> dimensions;
    // Stays in model-space order, which lets tests take others[3] for the item named 圆.
    std::vector<DnDbObjectId> others;
};

// Returns two empty lists when model space cannot be opened; the counts asserted in SetUp then
// stop the test.
ModelSpace readModelSpace(DnDbDatabase& db) {
    ModelSpace ms;
    DnDbBlockTableRecord* space = nullptr;
    if (dnOpenObject(space, db.modelSpaceId(), DnDb::kForRead) != Dn::eOk)
        return ms;
    for (const DnDbObjectId& id : space->entities()) {
        DnDbObject* obj = nullptr;
        // An entity that fails to open goes into neither list and is not closed, since nothing was
        // opened.
        if (dnOpenObject(obj, id, DnDb::kForRead) != Dn::eOk)
            continue;
        (std::strcmp(obj->isA()->dxfName(), "DIMENSION") == 0 ? ms.dimensions : ms.others)
            .push_back(id);
        obj->close();
    }
    space->close();
    return ms;
}

// "first>second" for every relation between items, and whether it is active.
std::vector<std::string> relations(VkScoreSampleRule& s) {
    std::vector<std::string> out;
    for (ScoreKeyTopologyIterator it(s.keyTopologyMap()); !it.atEnd(); it.next())
        out.push_back(std::string(it.firstName().text()) + ">" + it.secondName().text() +
                      (it.isActive() ? " on" : " off"));
    return out;
}

std::vector<uint64_t> handlesOf(const VkScoreRule* item) {
    std::vector<uint64_t> handles;
    for (const VkScoreObjectRule* obj : const_cast<VkScoreRule*>(item)->objectRules())
        handles.push_back(obj->handle().value());
    return handles;
}

} // namespace

class SampleItems : public SampleFolder {
protected:
    void SetUp() override {
        // The base class must run first: it copies the drawing and sets the path read on the next
        // line.
        SampleFolder::SetUp();
        ASSERT_EQ(db.readDxfFile(drawing.string().c_str()), Dn::eOk);
        ms = readModelSpace(db);
        // Fatal checks in SetUp keep the test body from running, so tests may index up to
        // others[3] and dimensions[0] without checking sizes.
        ASSERT_EQ(ms.others.size(), 4u); // three lines and a circle
        ASSERT_EQ(ms.dimensions.size(), 1u);
    }
    // Outlives the sample, which TearDown resets before the fixture's members are destroyed, so
    // items built from these ids go first.
    DnDbDatabase db{false};
    ModelSpace ms;
};

TEST_F(SampleItems, EntityItemsSkipDimensionsAndRefuseDuplicates) {
    // Makes A1.dxf.000 the current rule file; without a current one the append would have nothing
    // to mark as modified.
    ASSERT_TRUE(sample->createRuleFile(HrString("A1.dxf.000"), HrString(), makeTime(2014, 3, 7)));
    std::vector<DnDbObjectId> all = ms.others;
    // The dimension goes in second place, so five ids are offered and the skip has to work in the
    // middle of the list, leaving four.
    all.insert(all.begin() + 1, ms.dimensions[0]);
    ASSERT_TRUE(sample->appendEntityRuleFromIds(all, HrString("轮廓"), 40));
    const VkScoreRule* item = sample->findScoreRule(HrString("轮廓"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(const_cast<VkScoreRule*>(item)->objectRules().size(), 4u);
    EXPECT_TRUE(item->isGraphic());
    EXPECT_TRUE(sample->isRuleFileModified(HrString("A1.dxf.000")));

    struct Case {
        const char* name;
        std::vector<DnDbObjectId> ids;
    };
    const Case refused[] = {
        {"轮廓", ms.others},     // the name is taken
        {"", ms.others},         // no name
        {"标注", ms.dimensions}, // dimensions only
        {"空", {}},              // nothing offered
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sample->appendEntityRuleFromIds(c.ids, HrString(c.name), 10));
    }
    EXPECT_EQ(itemNames(*sample), std::vector<std::string>{"轮廓"});
}

TEST_F(SampleItems, EntityItemsKeepTheirHandlesThroughARuleFile) {
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[0], ms.others[1]}, HrString("边"), 30));
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[3]}, HrString("圆"), 10));
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("主观"), 20));
    ASSERT_TRUE(sample->saveRuleFile(HrString("A1.dxf.000"), false));

    auto other = reopened();
    ASSERT_TRUE(other->loadRuleFile(HrString("A1.dxf.000")));
    ASSERT_EQ(itemNames(*other), (std::vector<std::string>{"边", "圆", "主观"}));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handlesOf(other->scoreRules()[i]), handlesOf(sample->scoreRules()[i]));
        EXPECT_EQ(other->scoreRules()[i]->itemType(), sample->scoreRules()[i]->itemType());
        EXPECT_EQ(other->scoreRules()[i]->parent(), other.get());
    }
    // The sum of the three items, 30 + 10 + 20.
    EXPECT_DOUBLE_EQ(other->score(), 60);
    // Saving the loaded tree again and comparing bytes catches a stored field that was lost or
    // altered but is not checked above.
    ASSERT_TRUE(other->saveRuleFile(HrString("again"), false));
    EXPECT_EQ(readFile(ruleFile("again")), readFile(ruleFile("A1.dxf.000")));
}

// Each new entity item gets an inactive relation from every earlier one; the
// relations travel with the rule file.
TEST_F(SampleItems, RelationsBetweenItems) {
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[0]}, HrString("a"), 10));
    EXPECT_TRUE(relations(*sample).empty());
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[1]}, HrString("b"), 10));
    EXPECT_EQ(relations(*sample), std::vector<std::string>{"a>b off"});
    // The subjective item sits between b and c yet takes part in no relation: the four items give
    // just the three pairs among a, b and c.
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("s"), 10));
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[3]}, HrString("c"), 10));
    EXPECT_EQ(relations(*sample), (std::vector<std::string>{"a>b off", "a>c off", "b>c off"}));

    ScoreTopoBase* ac = sample->keyTopologyMap()->findRelation(HrString("a"), HrString("c"));
    ASSERT_NE(ac, nullptr);
    ac->updateVector(); // the user turns it on
    const DnGePoint3d first = ac->firstPoint();
    // Replacing c keeps the active a>c and marks the inactive b>c as removed. The mark does not
    // take it out of the map: findRelation still returns it, and it comes back as off after the
    // save and reload.
    sample->replaceTopology(sample->findScoreRule(HrString("c")));
    EXPECT_TRUE(ac->firstPoint().isEqualTo(first)) << "c is only the second name";
    EXPECT_FALSE(ac->isRemoved());
    EXPECT_TRUE(sample->keyTopologyMap()->findRelation(HrString("b"), HrString("c"))->isRemoved());

    ASSERT_TRUE(sample->saveRuleFile(HrString("A1.dxf.000"), false));
    auto other = reopened();
    ASSERT_TRUE(other->loadRuleFile(HrString("A1.dxf.000")));
    EXPECT_EQ(relations(*other), (std::vector<std::string>{"a>b off", "a>c on", "b>c off"}));

    other->clearScoreRules();
    EXPECT_TRUE(relations(*other).empty());
}

// A repair against an unchanged sample drawing finds nothing to change and
// leaves the rule file unmarked.
TEST_F(SampleItems, RefreshAgainstAnUnchangedDrawing) {
    ASSERT_TRUE(sample->createRuleFile(HrString("A1.dxf.000"), HrString(), makeTime(2014, 3, 7)));
    ASSERT_TRUE(sample->appendEntityRuleFromIds(ms.others, HrString("轮廓"), 40));
    // A successful save clears the mark set by the append, so a mark seen after the refresh could
    // only come from the refresh.
    ASSERT_TRUE(sample->saveRuleFile(HrString("A1.dxf.000"), false));
    const std::vector<uint64_t> before = handlesOf(sample->scoreRules()[0]);
    sample->refreshScoreRule(HrString("*"));
    EXPECT_FALSE(sample->isRuleFileModified(HrString("A1.dxf.000")));
    EXPECT_EQ(handlesOf(sample->scoreRules()[0]), before);
}

// After a repair the objects never point into the side drawing it read: removing
// an object and highlighting the item afterwards reads no freed memory.
TEST_F(SampleItems, ARepairLeavesNoObjectBoundToItsSideDrawing) {
    ASSERT_TRUE(sample->createRuleFile(HrString("A1.dxf.000"), HrString(), makeTime(2014, 3, 7)));
    ASSERT_TRUE(sample->appendEntityRuleFromIds(ms.others, HrString("轮廓"), 40));
    sample->refreshScoreRule(HrString("*"));
    VkScoreRule* item = sample->scoreRules()[0];
    // An unbound object passes, and so does one bound to the fixture's database; a valid id from
    // any other database fails.
    for (VkScoreObjectRule* obj : item->objectRules())
        EXPECT_FALSE(obj->objectId().isValid() && obj->objectId().database() != &db);
    item->highlight();
    item->objectRules()[0]->removeFromParent(); // rebuilds the topology
    item->highlight();
    item->buildTopology();
    EXPECT_EQ(item->objectRules().size(), 3u);
}

// A dimension of another kind (ARC_DIMENSION) is skipped as well: dimensions are
// told by class, not by DXF name.
TEST_F(SampleItems, EveryKindOfDimensionIsSkipped) {
    DnDbDatabase other{false};
    ASSERT_EQ(other.readDxfFile(ORV_TEST_DATA_DIR "/file_sample_C3.dxf"), Dn::eOk);
    DnDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(dnOpenObject(space, other.modelSpaceId(), DnDb::kForRead), Dn::eOk);
    std::vector<DnDbObjectId> line, arcDimension;
    for (const DnDbObjectId& id : space->entities()) {
        DnDbObject* obj = nullptr;
        ASSERT_EQ(dnOpenObject(obj, id, DnDb::kForRead), Dn::eOk);
        (std::strcmp(obj->isA()->dxfName(), "ARC_DIMENSION") == 0 ? arcDimension : line)
            .push_back(id);
        obj->close();
    }
    space->close();
    ASSERT_EQ(arcDimension.size(), 1u);
    ASSERT_TRUE(sample->createRuleFile(HrString("A1.dxf.000"), HrString(), makeTime(2014, 3, 7)));
    // With the dimension skipped nothing remains to build from, so the call fails and adds no
    // item; the item built next is therefore scoreRules()[0].
    EXPECT_FALSE(sample->appendEntityRuleFromIds(arcDimension, HrString("弧长标注"), 10));
    std::vector<DnDbObjectId> both = line;
    both.push_back(arcDimension[0]);
    ASSERT_TRUE(sample->appendEntityRuleFromIds(both, HrString("线"), 10));
    EXPECT_EQ(sample->scoreRules()[0]->objectRules().size(), line.size());
}

// The rule-file fuzz target's seed with entity items, their details and a relation is
// this tree as saved. After a deliberate format change, run with ORV_WRITE_FUZZ_SEEDS=1
// to write the seed anew.
TEST_F(SampleItems, SavedTreeIsTheFuzzSeed) {
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[0], ms.others[1], ms.others[2]},
                                                HrString("轮廓"), 40));
    ASSERT_TRUE(sample->appendEntityRuleFromIds({ms.others[3]}, HrString("圆"), 10));
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("整洁"), 5));
    sample->keyTopologyMap()->findRelation(HrString("轮廓"), HrString("圆"))->updateVector();
    for (VkScoreRule* item : {sample->scoreRules()[0], sample->scoreRules()[1]})
        for (VkScoreObjectRule* obj : item->objectRules())
            ASSERT_FALSE(obj->subRules().empty()) << "every object carries its details";
    ASSERT_TRUE(sample->saveRuleFile(HrString("tree"), false));
    const Bytes saved = readFile(ruleFile("tree"));

    const fs::path seed = fs::path(ORV_TEST_DATA_DIR) / "file_fuzz_seeds" / "rules_tree_v3";
    // With the variable set the seed is overwritten first, so the comparison below reads back the
    // bytes just written; without it a format change shows up as a mismatch.
    if (std::getenv("ORV_WRITE_FUZZ_SEEDS"))
        writeFile(seed, saved);
    EXPECT_EQ(readFile(seed), saved);

    // Loading takes a plain name in the sample folder, so the seed is copied there first.
    fs::copy_file(seed, ruleFile("seed"));
    auto other = reopened();
    ASSERT_TRUE(other->loadRuleFile(HrString("seed")));
    EXPECT_EQ(itemNames(*other), (std::vector<std::string>{"轮廓", "圆", "整洁"}));
    EXPECT_EQ(relations(*other), std::vector<std::string>{"轮廓>圆 on"});
    EXPECT_EQ(other->scoreRules()[0]->objectRules()[0]->subRules().size(),
              sample->scoreRules()[0]->objectRules()[0]->subRules().size());
}
