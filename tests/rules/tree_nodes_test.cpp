// The rule tree's base and small nodes: ancestry and their records.
#include "tests/rules/tree_fixture.h"

#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreConfigRule.h"
#include "rules/VkScoreDrawingRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "rules/VkScoreVisualRule.h"
#include "subrules/EntityPropertySubRules.h"

using namespace treetest;

namespace {

// sample > item > object > detail, each attached to its owner.
struct Tree {
    // Held by value, while the other three nodes are allocated and handed to their owners' lists;
    // Tree itself deletes none of them.
    VkScoreSampleRule sample;
    VkScoreRule* item = new VkScoreRule();
    VkScoreObjectRule* object = new VkScoreObjectRule();
    VkScoreCmpSubRule* detail = new LayerNameSubRule();

    // Each level needs two links: the parent for walking up and the list entry for walking down.
    // The object's parent is the item's drawing rule, so that node also lies on the way from
    // detail to item.
    Tree() {
        item->setParent(&sample);
        sample.scoreRules().push_back(item);
        object->setParent(&item->drawingRule());
        item->objectRules().push_back(object);
        detail->setParent(object);
        object->subRules().push_back(detail);
    }
};

} // namespace

TEST(TreeAncestor, FindsNodesAboveByKind) {
    Tree tree;
    VkScoreRule detachedItem;
    VkScoreObjectRule orphanObject;
    // This chain ends at an item that has no sample above it, unlike the detail below, which has
    // no parent set at all.
    orphanObject.setParent(&detachedItem.drawingRule());
    LayerNameSubRule detached;

    // The frame is the sample's own config rule rather than a node that Tree links above the
    // detail, so it is found only where the way up reaches a sample. The search also depends on
    // the starting node: the detail finds the item, while the object gets null for the item's kind
    // and for its own.
    const struct {
        const char* what;
        ScoreRuleBase* from;
        int32_t kind;
        ScoreRuleBase* expected;
    } cases[] = {
        {"detail to frame", tree.detail, Rule_ScoreConfig, &tree.sample.configRule()},
        {"detail to object", tree.detail, Rule_ScoreObject, tree.object},
        {"detail to item", tree.detail, Rule_Score, tree.item},
        {"detail to sample", tree.detail, Rule_ScoreSample, &tree.sample},
        {"object to frame", tree.object, Rule_ScoreConfig, &tree.sample.configRule()},
        {"object to own kind", tree.object, Rule_ScoreObject, nullptr},
        {"object to item, a higher kind", tree.object, Rule_Score, nullptr},
        {"detached detail to frame", &detached, Rule_ScoreConfig, nullptr},
        {"tree without sample to frame", &orphanObject, Rule_ScoreConfig, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.from->findAncestor(c.kind), c.expected) << c.what;
}

TEST(TreeRecords, FreshDetailBaseRecord) {
    VkScoreCmpSubRule detail;
    // A new detail counts for one point, where the other nodes written in these tests have a base
    // score of 0.
    EXPECT_DOUBLE_EQ(detail.score(), 1.0);
    EXPECT_DOUBLE_EQ(detail.achievedScore(), 0.0);
    EXPECT_TRUE(detail.compareFns().empty());

    VkScoreRuleFiler filer(false);
    filer.setVersion(3);
    ASSERT_TRUE(detail.write(&filer));
    Bytes expected;
    // The plain base class stops before the repeated type code that detailHead adds for real
    // kinds. The record takes 118 bytes: 34 for the base, 8 each for kind and integer, 12 for the
    // double and 28 for each point.
    expected.base("", 1.0, false).ruleType(4).integer(0).dbl(0.0).point(0, 0, 0).point(0, 0, 0);
    EXPECT_EQ(Written(filer), expected.bytes());
}

TEST(TreeRecords, ConfigRuleBytesAndKeptName) {
    VkScoreConfigRule frame;
    frame.setTag("A1.dwg.000");
    frame.setBasePoint(DnGePoint3d(2, 1, 0));
    frame.setXAxis(DnGeVector3d(40, 0, 0));
    frame.setYAxis(DnGeVector3d(0, 30, 0));
    // The translation column is the negated base point, so the matrix takes (2, 1, 0) to the
    // origin.
    EXPECT_DOUBLE_EQ(frame.matrix().entry[0][3], -2.0);
    EXPECT_DOUBLE_EQ(frame.matrix().entry[1][3], -1.0);

    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    ASSERT_TRUE(frame.write(&writer));
    Bytes expected;
    // The matrix is written out in full after the base point and axes, as 16 doubles row by row.
    expected.base("A1.dwg.000", 0.0, false)
        .ruleType(2)
        .point(2, 1, 0)
        .point(40, 0, 0)
        .point(0, 30, 0)
        .matrix(frame.matrix());
    EXPECT_EQ(Written(writer), expected.bytes());

    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(Reload(writer, reader));
    VkScoreConfigRule loaded;
    loaded.setTag("current");
    ASSERT_TRUE(loaded.read(&reader));
    // Reading takes the geometry from the record but not its tag: the name set before the read
    // wins over "A1.dwg.000".
    EXPECT_EQ(loaded.getTag(), HrString("current"));
    EXPECT_DOUBLE_EQ(loaded.basePoint().x, 2.0);
    EXPECT_DOUBLE_EQ(loaded.yAxis().y, 30.0);
    EXPECT_DOUBLE_EQ(loaded.matrix().entry[1][3], -1.0);
}

TEST(TreeRecords, VisualRuleBytes) {
    VkScoreVisualRule visual;
    visual.setTag("墙体");
    visual.setVisualValue(0);
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    ASSERT_TRUE(visual.write(&writer));
    Bytes expected;
    // A tag is written with its length, counting the closing zero: 7 for these two characters in
    // UTF-8. An empty tag has length 0 and no text.
    expected.base("墙体", 0.0, false).ruleType(3).integer(0);
    EXPECT_EQ(Written(writer), expected.bytes());
}

TEST(TreeRecords, UnknownRecordVersionWritesAndReadsNothing) {
    // Values on both sides of versions 1 to 3, which the item tests write and read successfully.
    for (int32_t version : {0, 4, 7}) {
        VkScoreConfigRule frame;
        VkScoreVisualRule visual;
        VkScoreDrawingRule list;
        VkScoreCmpSubRule detail;
        ScoreRuleBase* nodes[] = {&frame, &visual, &list, &detail};
        for (ScoreRuleBase* node : nodes) {
            VkScoreRuleFiler writer(false);
            writer.setVersion(version);
            EXPECT_FALSE(node->write(&writer)) << version << " kind " << node->ruleKind();
            // The version has to be checked before the first byte goes out, or a refused node
            // would leave half a record in the writer.
            EXPECT_TRUE(Written(writer).empty());
        }
        // A good version-3 record is still refused when read at another version.
        VkScoreRuleFiler reader(true);
        Bytes good;
        good.base("x", 0.0, false).ruleType(3).integer(0);
        // Loading the bytes succeeds at any of these versions; it is the node's read that refuses
        // them.
        ASSERT_TRUE(LoadBytes(reader, good.bytes(), version));
        EXPECT_FALSE(visual.read(&reader)) << version;
    }
    VkScoreVisualRule visual;
    // A missing filer gives a plain false in both directions.
    EXPECT_FALSE(visual.write(nullptr));
    EXPECT_FALSE(visual.read(nullptr));
}

TEST(TreeRecords, DrawingRuleObjectCounts) {
    Context();
    // A count of zero or below reads as an empty list and succeeds. A wrong kind code fails,
    // whether in the list's own record or in an object's, and so does a count of 1000000 with no
    // object data behind it.
    const struct {
        const char* what;
        Bytes bytes;
        bool ok;
    } cases[] = {
        {"no objects", Bytes().base("", 0, false).ruleType(6).integer(0), true},
        {"negative count", Bytes().base("", 0, false).ruleType(6).integer(-3), true},
        {"object record of another kind",
         Bytes().base("", 0, false).ruleType(6).integer(1).base("直线", 1, false).ruleType(6),
         false},
        {"count beyond the data", Bytes().base("", 0, false).ruleType(6).integer(1000000), false},
        {"wrong own kind", Bytes().base("", 0, false).ruleType(5).integer(0), false},
    };
    for (const auto& c : cases) {
        VkScoreRuleFiler reader(true);
        ASSERT_TRUE(LoadBytes(reader, c.bytes.bytes(), 3));
        VkScoreDrawingRule list;
        EXPECT_EQ(list.read(&reader), c.ok) << c.what;
        // This holds for the failing cases too: a read that breaks off leaves no partly read
        // object in the list.
        EXPECT_TRUE(list.objectRules().empty()) << c.what;
    }
}

TEST(TreeRecords, NullObjectSlotIsNotWritten) {
    VkScoreDrawingRule list;
    list.objectRules().push_back(nullptr);
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    // An empty slot makes the whole write fail instead of being skipped, since a record with fewer
    // objects would not match the list.
    EXPECT_FALSE(list.write(&writer));
}

TEST(TreeNodes, ExtentsOfListWithoutValidObjectsAreEmpty) {
    VkScoreDrawingRule list;
    list.objectRules().push_back(nullptr);
    // A new object refers to no entity and so has no box to add. Like the null slot, it must be
    // passed over, which leaves the extents empty.
    list.objectRules().push_back(new VkScoreObjectRule());
    EXPECT_TRUE(list.objectsExtents().isEmpty());
}
