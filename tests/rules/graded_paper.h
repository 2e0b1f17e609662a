#pragma once
// What grading a paper leaves, gathered alike by the tests that hold the engine to the
// plain loop: every item's groups after the step between items (exam handles, head
// first) and what each of its objects keeps of its candidates, every item's and
// detail's score, and the marked copy's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchWorkBudget.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace gradetest {

struct GradedPaper {
    std::vector<std::vector<uint64_t>> groups;
    std::vector<double> scores; // of the items and their details
    std::vector<float> items;
    std::string copy;
    bool exhausted = false;
};

inline std::vector<uint64_t> Handles(const MatchGroup* group) {
    std::vector<uint64_t> handles{group->head() ? group->head()->handle().value() : 0};
    for (const MatchEntry* member : group->members())
        handles.push_back(member ? member->handle().value() : 0);
    return handles;
}

// The step between items, scoring and the marked copy of a paper whose items are grouped;
// the copy is written at `copy`, a copy of the paper made first.
inline void FinishGrading(VkScoreSampleRule& sample, DbExamHelp& exam,
                          const std::filesystem::path& paper, const std::filesystem::path& copy,
                          GradedPaper& g) {
    EXPECT_TRUE(sample.matchTopologyBetweenItems());
    for (VkScoreRule* item : sample.scoreRules()) {
        g.exhausted = g.exhausted || item->matchBudget().exhausted();
        for (const MatchGroup* group : item->candidates()->groups())
            g.groups.push_back(Handles(group));
        g.groups.push_back({});
        for (VkScoreObjectRule* object : item->objectRules()) {
            g.groups.emplace_back();
            for (const MatchEntry* entry : object->candidates())
                g.groups.back().push_back(entry->handle().value());
        }
    }
    sample.keepBestCandidates();
    sample.matchReferencedItems(&exam);
    sample.resetAchievedScores();
    EXPECT_TRUE(sample.toCompWork(&exam));
    for (VkScoreRule* item : sample.scoreRules()) {
        g.items.push_back(item->achievedScore());
        g.scores.push_back(item->achievedScore());
        for (VkScoreObjectRule* object : item->objectRules())
            for (VkScoreCmpSubRule* detail : object->subRules())
                g.scores.push_back(detail->achievedScore());
    }
    std::filesystem::copy_file(paper, copy, std::filesystem::copy_options::overwrite_existing);
    DbDiffExamHelp marks;
    EXPECT_TRUE(marks.writeMatchMarks(&sample, HrString(copy.string().c_str())));
    std::ifstream in(copy, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    g.copy = bytes.str();
    sample.resetCandidates();
}

} // namespace gradetest
