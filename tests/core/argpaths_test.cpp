/*
 * Exercises the linked chains of path nodes that lead from a file to a rule, an object rule or a
 * score: how new nodes look, which shapes count as a score path, and how chains are searched,
 * shortened, extended and freed. The tables spell a chain as a list of kinds; Chain builds it and
 * Kinds reads it back, so results compare as plain integers. The nodes of a built chain live on
 * the heap and are released through FreePathChain, which also nulls the caller's pointer.
 */
#include "core/ArgumentPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The kinds of a chain, front to back.
std::vector<int> Kinds(const PathObjectBase* chain) {
    std::vector<int> kinds;
    for (const PathObjectBase* node = chain; node; node = node->next())
        kinds.push_back(node->kind());
    return kinds;
}

// Builds a chain from kinds; rule payloads are fake, never dereferenced.
PathObjectBase* Chain(const std::vector<int>& kinds) {
    PathObjectBase* head = nullptr;
    for (int kind : kinds) {
        PathObjectBase* node = nullptr;
        switch (kind) {
        case PathKind_FileName:
            node = new FileNamePathObject();
            break;
        case PathKind_ScoreRule:
            node = new ScoreRulePathObject();
            break;
        case PathKind_ObjectRule:
            node = new ScoreObjectRulePathObject();
            break;
        case PathKind_SubRuleIndex:
            node = new ScoreCmpSubRulePathObject();
            break;
        case PathKind_ScoreNum:
            node = new ScoreNumPathObject();
            break;
        case PathKind_BoundRect:
            node = new BoundRectPathObject();
            break;
        case PathKind_WholeRulesHighlight:
            node = new WholeRulesHighlightPath();
            break;
        // A kind with no class of its own, E among them, becomes a plain base node, which reports
        // itself as PathKind_Step.
        default:
            node = new PathObjectBase();
            break;
        }
        // The first node becomes the head and later ones are appended through it, so the order of
        // the list is kept and an empty list gives a null chain.
        if (head)
            head->append(node);
        else
            head = node;
    }
    return head;
}

constexpr int F = PathKind_FileName, I = PathKind_ScoreRule, O = PathKind_ObjectRule,
              D = PathKind_SubRuleIndex, S = PathKind_ScoreNum, E = PathKind_Step;

TEST(ArgumentPathTest, NodeDefaults) {
    FileNamePathObject file;
    EXPECT_TRUE(file.isSamplePaper());
    EXPECT_TRUE(file.fileName().isEmpty());
    EXPECT_EQ(ScoreCmpSubRulePathObject().index(), -1);
    EXPECT_EQ(ScoreNumPathObject().score(), 0.0f);
    EXPECT_TRUE(BoundRectPathObject().extents().isEmpty());
    EXPECT_EQ(ScoreRulePathObject().rule(), nullptr);
    // ifKind works as a checked cast: the node itself for its own kind, null for another.
    EXPECT_EQ(file.ifKind(PathKind_FileName), &file);
    EXPECT_EQ(file.ifKind(PathKind_ScoreRule), nullptr);
}

TEST(ArgumentPathTest, ScoreLevelOfShapes) {
    struct Case {
        std::vector<int> kinds;
        int level;
    };
    // The level is the number of nodes ahead of the score node: {F, I, O, S, E} has three, so 3.
    // Without a score node, or without a file at the head, it is 0.
    const Case cases[] = {
        {{F, S, E}, 1},
        {{F, I, S, E}, 2},
        {{F, I, O, S, E}, 3},
        {{F, I, O, D, S, E}, 4},
        {{F, I, E}, 0},
        {{I, S, E}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        PathObjectBase* chain = Chain(c.kinds);
        EXPECT_EQ(ScorePathLevel(chain), c.level) << c.kinds.size();
        FreePathChain(&chain);
    }
}

TEST(ArgumentPathTest, LastNodeAndEndStepRemoval) {
    struct Case {
        std::vector<int> kinds;
        int lastIndex;
        std::vector<int> afterRemoval;
    };
    // lastIndex is the node before the closing step, so {F, I, O, E} gives 2; -1 means null is
    // expected. A step at the head means no last node, even with a file behind it.
    const Case cases[] = {
        {{F, I, O, E}, 2, {F, I, O}}, {{F, F}, 1, {F, F}}, {{F, E}, 0, {F}}, {{E}, -1, {}},
        {{E, F}, -1, {E, F}},
    };
    for (const Case& c : cases) {
        PathObjectBase* chain = Chain(c.kinds);
        PathObjectBase* expected = nullptr;
        int i = 0;
        // The expected node is found before the removal, because the check compares addresses and
        // not kinds.
        for (PathObjectBase* node = chain; node; node = node->next(), ++i)
            if (i == c.lastIndex)
                expected = node;
        EXPECT_EQ(LastPathNode(&chain), expected);
        // Taking the step off {E} leaves no chain at all, so the call needs the address of the
        // head pointer to null it.
        RemovePathEndStep(&chain);
        EXPECT_EQ(Kinds(chain), c.afterRemoval);
        FreePathChain(&chain);
    }
    PathObjectBase* empty = nullptr;
    EXPECT_EQ(LastPathNode(&empty), nullptr);
    RemovePathEndStep(&empty);
    FreePathChain(&empty);
    EXPECT_EQ(empty, nullptr);
}

TEST(ArgumentPathTest, FileNamesOfTwoFileChains) {
    auto* sample = new FileNamePathObject();
    sample->setFileName("/lib/a.dxf");
    auto* exam = new FileNamePathObject();
    exam->setFileName("/exam/b.dxf");
    exam->setSamplePaper(false);
    PathObjectBase* chain = sample;
    // The chain now owns both file nodes, and freeing it at the end releases them together.
    chain->append(exam);
    EXPECT_EQ(std::string(GetPathFirstFileName(chain).text()), "/lib/a.dxf");
    EXPECT_EQ(std::string(GetPathSecondFileName(chain).text()), "/exam/b.dxf");
    // an item node at the head gives no names
    PathObjectBase* itemFirst = Chain({I, F});
    EXPECT_TRUE(GetPathFirstFileName(itemFirst).isEmpty());
    EXPECT_TRUE(GetPathSecondFileName(itemFirst).isEmpty());
    FreePathChain(&itemFirst);
    FreePathChain(&chain);
}

TEST(ArgumentPathTest, AppendTruncateAndFree) {
    PathObjectBase* chain = Chain({F, I, O, E});
    // The address only has to differ from null; nothing in this test reads through it.
    auto* fake = reinterpret_cast<VkScoreRule*>(0x10);
    EXPECT_FALSE(AppendRuleToPath(nullptr, fake));
    EXPECT_FALSE(AppendRuleToPath(chain, nullptr));
    ASSERT_TRUE(AppendRuleToPath(chain, fake));
    // The rule node goes behind the closing step, which stays where it was.
    EXPECT_EQ(Kinds(chain), (std::vector<int>{F, I, O, E, I}));
    EXPECT_EQ(GetPathRule(chain), nullptr); // the first item node holds none
    // The search starts at O, past the first item node, so the one it finds is the appended one.
    EXPECT_EQ(FindPathNode(chain->next()->next(), PathKind_ScoreRule)->kind(), I);
    chain->append(nullptr);
    chain->appendPlainStep();
    // Truncating keeps the head alone: the five nodes behind it, with the added step, are gone.
    TruncatePathChain(chain);
    EXPECT_EQ(Kinds(chain), std::vector<int>{F});
    TruncatePathChain(nullptr);

    // a long chain is freed without recursion
    for (int i = 0; i < 100000; ++i) {
        auto* node = new PathObjectBase();
        // The inner setNext links the new node behind the head and hands back the old successor,
        // which the outer one hangs behind the new node, so none is lost.
        node->setNext(chain->setNext(node)); // behind the head
    }
    FreePathChain(&chain);
    EXPECT_EQ(chain, nullptr);
}

} // namespace
