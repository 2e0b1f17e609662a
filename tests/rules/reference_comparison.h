#pragma once
// A paper graded by the engine, in the automatic scoring's order, and held to the reference
// grading (reference_grading.h): the groups each item keeps after the step between items,
// and each item's score. Shared by the table test and the differential program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchWorkBudget.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/reference_grading.h"

namespace reftest {

struct EngineItem {
    std::vector<std::vector<uint64_t>> groups; // after the step between items, head first
    float score = 0.0f;
};

struct EngineGrading {
    bool ok = true; // every step succeeded
    bool spent = false;
    std::vector<EngineItem> items;
};

inline EngineGrading GradeByEngine(VkScoreSampleRule& sample, DbExamHelp& exam) {
    EngineGrading g;
    g.ok = sample.fillBuckets() && sample.collectExamCandidates(&exam) &&
           sample.matchItemTopology() && sample.matchTopologyBetweenItems();
    for (VkScoreRule* item : sample.scoreRules()) {
        g.items.emplace_back();
        if (!item)
            continue;
        g.spent = g.spent || item->matchBudget().exhausted();
        if (!item->candidates())
            continue;
        for (const MatchGroup* group : item->candidates()->groups()) {
            std::vector<uint64_t> handles{group->head() ? group->head()->handle().value() : 0};
            for (const MatchEntry* member : group->members())
                handles.push_back(member ? member->handle().value() : 0);
            g.items.back().groups.push_back(std::move(handles));
        }
    }
    if (g.ok) {
        sample.keepBestCandidates();
        sample.matchReferencedItems(&exam);
        sample.resetAchievedScores();
        g.ok = sample.toCompWork(&exam);
    }
    for (size_t i = 0; i < sample.scoreRules().size(); ++i) {
        if (VkScoreRule* item = sample.scoreRules()[i])
            g.items[i].score = item->achievedScore();
    }
    sample.resetCandidates();
    return g;
}

// Scores this close count as the same (they are floats of one sum).
constexpr float kScoreSlack = 1e-4f;

// How the engine's grading of one paper stands to the reference's.
struct Comparison {
    bool sameGroups = true;
    // The same, once every entity drawn over another stands for the first at its place
    // and groups made the same so are listed once: what folding copies leaves alike.
    bool sameFoldedGroups = true;
    // Items the engine scored below the reference, and of those the ones whose groups
    // were the reference's: only which of the largest groups is scored differs.
    std::vector<size_t> below;
    std::vector<size_t> belowByChoice;
    std::string what; // the first difference, said for a person
};

// Each handle replaced by that of the first entity at its place; a group met before goes.
inline std::vector<std::vector<uint64_t>> Folded(const std::vector<std::vector<uint64_t>>& groups,
                                                 const std::map<uint64_t, uint64_t>& first) {
    std::vector<std::vector<uint64_t>> out;
    for (std::vector<uint64_t> g : groups) {
        for (uint64_t& h : g) {
            auto it = first.find(h);
            h = it == first.end() ? h : it->second;
        }
        if (std::find(out.begin(), out.end(), g) == out.end())
            out.push_back(std::move(g));
    }
    return out;
}

inline Comparison Compare(const EngineGrading& engine, const ReferenceGrading& reference) {
    Comparison c;
    for (size_t i = 0; i < reference.items.size() && i < engine.items.size(); ++i) {
        const ReferenceItem& r = reference.items[i];
        const EngineItem& e = engine.items[i];
        if (!r.graded)
            continue;
        const bool same = e.groups == r.groups;
        if (!same && c.sameGroups) {
            c.what += "item " + std::to_string(i) + ": " + std::to_string(e.groups.size()) +
                      " groups, the reference " + std::to_string(r.groups.size()) + "; ";
        }
        c.sameGroups = c.sameGroups && same;
        c.sameFoldedGroups =
            c.sameFoldedGroups && (same || Folded(e.groups, reference.firstAtPlace) ==
                                               Folded(r.groups, reference.firstAtPlace));
        if (e.score < r.score - kScoreSlack) {
            c.below.push_back(i);
            if (same)
                c.belowByChoice.push_back(i);
            char line[160];
            std::snprintf(line, sizeof line, "item %zu scores %.4f, the reference %.4f; ", i,
                          double(e.score), double(r.score));
            c.what += line;
        }
    }
    return c;
}

} // namespace reftest
