#pragma once
// Grading written again from the matching rules, step by step and with nothing left out,
// for papers small enough to grade so: the reference the engine is held to. It shares
// with the engine only the relation test of two centres, the relation itself and the
// scoring of an object's details against one exam entity; its buckets, candidates,
// grouping, combination tree, lists, the step between items and the choice of the scored
// group are its own.
//
// What it grades as the rules stand, with the project's mends applied:
// - every exam entity of an object's size is a candidate, an entity drawn again over
//   another (same class and box) a choice of its own like any other;
// - two groups of one size are equal only when each holds the other's head and members;
// - the combination tree takes a head's members of one object that the relation places
//   where the sample has the object (each axis within the level bound) before the others;
// - scoring keeps, among an item's largest groups after the step between items, the one
//   whose details score best, the first in list order of those that tie;
// - an object scored against an entity is scored against every other entity drawn at its
//   place (same class and box) that the group does not hold, and keeps the best sum of
//   detail scores (a tie keeps the group's own); the objects at one place take distinct
//   entities there, as a group holds an entity once.
// Included-object and centre-line items are not graded here.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DnDbCore.h"

class DbExamHelp;
class VkScoreSampleRule;

namespace reftest {

struct ReferenceItem {
    bool graded = false; // a graphic entity item
    // After the step between items, in list order: exam handles, head first.
    std::vector<std::vector<uint64_t>> groups;
    std::vector<std::vector<size_t>> slots; // the object slot of each of those handles
    // As grouping left them, before the step between items: per group its object slots
    // and exam handles, head first.
    std::vector<std::vector<std::pair<size_t, uint64_t>>> grouped;
    int scored = -1; // the group scoring kept, or -1
    float score = 0.0f;
    // By object slot: the entity it was scored against (0: none), and its details'
    // scores in detail order.
    std::vector<uint64_t> matched;
    std::vector<std::vector<double>> details;
};

struct ReferenceGrading {
    std::vector<ReferenceItem> items; // by the sample's item slots
    // Entities drawn over another of the same class and box; an object with two candidates
    // of other boxes whose centres lie within the precision of each other (near sizes at
    // one place, or an entity drawn again a hair off).
    bool copies = false;
    bool twoAtOnePlace = false;
    // Every candidate's handle, and the handle of the first entity drawn at its place.
    std::map<uint64_t, uint64_t> firstAtPlace;
    // Every candidate's handle, and its class and box: alike for entities drawn over each
    // other, and whatever the order the paper lists them in.
    std::map<uint64_t, std::string> placeName;
};

// Grades the paper read into `exam` against the sample. The sample's items and objects are
// only read; the exam's origin matrices are prepared for the detail comparisons.
ReferenceGrading GradeByReference(VkScoreSampleRule& sample, DbExamHelp& exam);

} // namespace reftest
