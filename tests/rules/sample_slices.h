#pragma once
// A sample drawing of the rules tests' data folder cut into items: consecutive entities
// of its model space make one item each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreSampleRule.h"

namespace slicetest {

inline std::string Data(const std::string& name) {
    return std::string(ORV_TEST_DATA_DIR) + "/" + name;
}

// Consecutive entities of the sample drawing that make one item; no name: entities
// that belong to no item.
struct Slice {
    const char* name;
    int entities;
    double score;
};

// Reads `file` anew into `drawing` and makes `sample` of its slices.
inline void LoadSample(const char* file, const std::vector<Slice>& slices,
                       std::unique_ptr<DbHelp>& drawing,
                       std::unique_ptr<VkScoreSampleRule>& sample) {
    sample.reset();
    drawing = std::make_unique<DbHelp>();
    sample = std::make_unique<VkScoreSampleRule>();
    ASSERT_TRUE(drawing->readDrawing(HrString(Data(file).c_str()))) << file;
    std::vector<DnDbObjectId> ids;
    if (DnDbBlockTableRecord* space = drawing->openModelSpace(DnDb::kForRead)) {
        ids = space->entities();
        space->close();
    }
    size_t at = 0;
    for (const Slice& slice : slices) {
        ASSERT_LE(at + size_t(slice.entities), ids.size()) << file;
        const std::vector<DnDbObjectId> item(ids.begin() + long(at),
                                             ids.begin() + long(at) + slice.entities);
        at += size_t(slice.entities);
        if (slice.name) {
            ASSERT_TRUE(sample->appendEntityRuleFromIds(item, HrString(slice.name), slice.score));
        }
    }
}

} // namespace slicetest
