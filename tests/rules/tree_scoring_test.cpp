// Scoring a score object against the exam entity a candidate group assigns it, and
// the object's candidate list.
#include "tests/rules/tree_fixture.h"

#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

using namespace treetest;

namespace {

// The rule objects are declared after both drawings and so are destroyed before them. The pointer
// line is also held in the item's object list; it is a shortcut for the tests.
class TreeScoring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Context(), nullptr);
        // Must come before objectOn, which builds the details from the enabled kinds. A line takes
        // all five of these.
        EnableKinds({17, 18, 43, 44, 45});
        ASSERT_TRUE(sampleDrawing.readDrawing(HrString(DataFile("tree_sample.dxf").c_str())));
        ASSERT_TRUE(exam.readDrawing(HrString(DataFile("tree_sample_moved.dxf").c_str())));
        item->setParent(&sample);
        sample.scoreRules().push_back(item);
        line = objectOn("Walls");
    }

    VkScoreObjectRule* objectOn(const char* layer) {
        std::vector<DnDbObjectId> ids;
        EXPECT_TRUE(sampleDrawing.collectByLayer(HrString(layer), ids));
        auto* object = new VkScoreObjectRule();
        // The check above does not stop the function, so at() throws on an empty list where an
        // index would read past the end.
        object->setEntityId(ids.at(0));
        object->setParent(&item->drawingRule());
        object->createSubRulesFromEntity();
        item->objectRules().push_back(object);
        return object;
    }

    DnDbHandle examHandle(const char* layer) {
        std::vector<DnDbObjectId> ids;
        EXPECT_TRUE(exam.collectByLayer(HrString(layer), ids));
        return ids.at(0).handle();
    }

    // The entry stands in its owner's candidate list, and the tests hand the same pointer to a
    // group. The owner set here is what ties an entry in a group to its object.
    MatchEntry* entry(VkScoreObjectRule* owner, DnDbHandle handle) {
        auto* e = new MatchEntry();
        e->setObjectRule(owner);
        e->setHandle(handle);
        owner->candidates().push_back(e);
        return e;
    }

    void presetAchieved(double value) {
        for (VkScoreCmpSubRule* detail : line->subRules())
            detail->setAchievedScore(value);
    }

    DbHelp sampleDrawing;
    DbHelp exam;
    VkScoreSampleRule sample;
    VkScoreRule* item = new VkScoreRule();
    VkScoreObjectRule* line = nullptr;
};

} // namespace

// The circle's entry always opens the group, so the line's entry has to be found by its object and
// not by its position. Without a usable exam entity the preset stays, 5 x 0.5 = 2.5; with one,
// each detail is scored anew, giving 5.0 or 0.0.
TEST_F(TreeScoring, GroupEntryChoosesTheExamEntity) {
    VkScoreObjectRule* circle = objectOn("circle");
    const struct {
        const char* what;
        const char* examLayer;    // the entry's entity; null: no entry for the line
        DnDbHandle missingHandle; // used when examLayer is null and this is not null
        double achieved;          // sum over the line's five details, preset 0.5 each
        bool matched;
    } cases[] = {
        {"same line", "Walls", {}, 5.0, true},
        {"a circle agrees in no property", "circle", {}, 0.0, true},
        {"no entry for the object: untouched", nullptr, {}, 2.5, false},
        {"entity not in the exam: untouched", nullptr, DnDbHandle(0xFFFFFF), 2.5, false},
    };
    for (const auto& c : cases) {
        presetAchieved(0.5);
        // Drops the match of the previous case; otherwise the rows that expect no match would
        // still see the old id.
        line->clearCandidatesAndMatch();
        circle->clearCandidates();
        MatchGroup group(entry(circle, examHandle("circle")));
        if (c.examLayer)
            group.addMember(entry(line, examHandle(c.examLayer)));
        else if (!c.missingHandle.isNull())
            group.addMember(entry(line, c.missingHandle));
        line->computeScore(&exam, &group, false);
        EXPECT_DOUBLE_EQ(line->achievedScore(), c.achieved) << c.what;
        // Matched means that an exam entity was found, not that it earned points: the circle
        // scores 0.0 and is still the match.
        EXPECT_EQ(line->matchedId().isValid(), c.matched) << c.what;
    }
}

TEST_F(TreeScoring, TheMatchedIdGoesWithTheExamDrawing) {
    MatchGroup group(entry(line, examHandle("Walls")));
    line->computeScore(&exam, &group, false);
    // Without a valid id before the close, the checks after it would pass without showing
    // anything.
    ASSERT_TRUE(line->matchedId().isValid());
    EXPECT_EQ(line->matchedId().handle(), examHandle("Walls"));
    // The id led into the closed drawing's freed records (seen under ASan).
    exam.close();
    EXPECT_FALSE(line->matchedId().isValid());
    EXPECT_TRUE(line->matchedId().handle().isNull());
}

TEST_F(TreeScoring, ADetailEarnsItsFullScoreOnceWhateverTheSum) {
    VkScoreCmpSubRule* layer = line->subRules().at(0);
    // Lists the same compare function twice. Both agree with the exam line, yet the detail may
    // earn no more than its full score of 1.0.
    layer->appendCompareFn(layer->compareFns().at(0));
    layer->setDefaultScore(1.0);
    MatchGroup group(entry(line, examHandle("Walls")));
    line->computeScore(&exam, &group, false);
    EXPECT_DOUBLE_EQ(layer->achievedScore(), 1.0);
    // Without an exam entity, or without a detail, the sum is 0.
    EXPECT_DOUBLE_EQ(VkScoreObjectRule::compareSum(layer, nullptr, &exam), 0.0);
    EXPECT_DOUBLE_EQ(VkScoreObjectRule::compareSum(nullptr, nullptr, &exam), 0.0);

    line->resetAchievedScores();
    EXPECT_DOUBLE_EQ(line->achievedScore(), 0.0);
}

// An index is valid from 0 up to the list size less one, so an empty list refuses even 0. A
// refused choice leaves the list as it was; an accepted one keeps the chosen entry alone.
TEST_F(TreeScoring, ChoosingACandidate) {
    for (int index : {-1, 0}) {
        EXPECT_FALSE(line->chooseCandidate(index)) << "empty list, " << index;
    }
    MatchEntry* first = entry(line, DnDbHandle(0x10));
    MatchEntry* second = entry(line, DnDbHandle(0x20));
    EXPECT_FALSE(line->chooseCandidate(-1));
    EXPECT_FALSE(line->chooseCandidate(2));
    EXPECT_EQ(line->candidates().size(), 2u);
    EXPECT_TRUE(line->hasCandidate(first));
    ASSERT_TRUE(line->chooseCandidate(1));
    ASSERT_EQ(line->candidates().size(), 1u);
    EXPECT_EQ(line->candidates()[0], second);
}

TEST_F(TreeScoring, NarrowingCandidates) {
    entry(line, DnDbHandle(0x10));
    entry(line, DnDbHandle(0x20));
    line->candidates().push_back(nullptr);
    entry(line, DnDbHandle(0x10));
    entry(line, DnDbHandle(0x30));
    // From 0x10, 0x20, null, 0x10, 0x30 the null and the second 0x10 go. Duplicates are recognised
    // by handle, and the first one keeps its place.
    line->removeDuplicateCandidates();
    std::vector<uint64_t> handles;
    for (MatchEntry* e : line->candidates())
        handles.push_back(e->handle().value());
    EXPECT_EQ(handles, (std::vector<uint64_t>{0x10, 0x20, 0x30}));

    // Groups in order; a kept entry is not repeated.
    MatchEntry probe30;
    probe30.setObjectRule(line);
    probe30.setHandle(DnDbHandle(0x30));
    MatchEntry probe10;
    probe10.setObjectRule(line);
    probe10.setHandle(DnDbHandle(0x10));
    MatchGroup first(&probe30);
    MatchGroup second(&probe10);
    MatchGroup third(&probe30);
    MatchGroup none;
    MatchRun run;
    // The result follows the order of the groups, not of the old list: 0x30 from the first,
    // nothing from the empty one, 0x10 from the second. The third group adds nothing new, and 0x20
    // goes because no group names it.
    line->keepCandidatesOfGroups({&first, &none, &second, &third}, run);
    handles.clear();
    for (MatchEntry* e : line->candidates())
        handles.push_back(e->handle().value());
    EXPECT_EQ(handles, (std::vector<uint64_t>{0x30, 0x10}));

    line->keepCandidatesOfGroup(&second);
    ASSERT_EQ(line->candidates().size(), 1u);
    EXPECT_EQ(line->candidates()[0]->handle().value(), 0x10u);
    // A group without members keeps nothing, so the list ends up empty.
    line->keepCandidatesOfGroup(&none);
    EXPECT_TRUE(line->candidates().empty());
}

// Without a candidate list, with an empty list or without an item the answer is a null handle.
// Once a group holds an entry for this object, that entry's handle is returned.
TEST_F(TreeScoring, MatchedHandleComesFromTheFirstGroup) {
    EXPECT_TRUE(line->matchedHandle(item).isNull());
    auto* list = new MatchCandidateList();
    item->setCandidates(list);
    EXPECT_TRUE(line->matchedHandle(item).isNull());
    auto* group = new MatchGroup(entry(line, DnDbHandle(0x42)));
    list->append(group);
    EXPECT_EQ(line->matchedHandle(item).value(), 0x42u);
    EXPECT_TRUE(line->matchedHandle(nullptr).isNull());
}
