#pragma once
// The sample part of the grading tests, open in the headless host, with its
// score items made by the item builders; and the papers made from it by known
// changes (data/make_grading_drawings.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "platform/db/DnDb.h"
#include "platform/host/DnHost.h"
#include "platform/host/drafteon.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/rules/tree_fixture.h"

namespace gradetest {

namespace fs = std::filesystem;

// Where an entity of the part lies (centre of its box) in the unmoved paper.
struct Place {
    const char* label;
    double x, y;
};

inline const std::vector<Place>& PartPlaces() {
    static const std::vector<Place> places = {
        {"bottom", 50, 0}, {"right", 100, 30}, {"top", 50, 60},  {"left", 0, 30}, {"hole", 30, 30},
        {"small", 70, 30}, {"pinL", 15, 10},   {"pinR", 85, 10}, {"key", 50, 50}, {"axis", 50, 30},
    };
    return places;
}

inline DnGePoint3d BoxCentre(const DnDbExtents& e) {
    return DnGePoint3d((e.minPoint().x + e.maxPoint().x) / 2, (e.minPoint().y + e.maxPoint().y) / 2,
                       0);
}

// The label of the part entity whose box centre lies at the point (within 0.5).
inline std::string LabelAt(const DnGePoint3d& centre, const char* cls) {
    for (const Place& p : PartPlaces()) {
        if (std::abs(centre.x - p.x) <= 0.5 && std::abs(centre.y - p.y) <= 0.5) {
            // The centre line and the holes share a centre only with other kinds.
            const bool circle = std::string(cls) == "CIRCLE";
            const std::string label = p.label;
            if (label == "axis" && circle)
                continue;
            return label;
        }
    }
    return "";
}

class GradeSample : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(treetest::Context(), nullptr);
        treetest::EnableKinds({17, 18, 43, 44, 45, 51, 52, 53});
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("orv_grade_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir / "样卷库");
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        drawing = dir / "样卷库" / "part.dxf";
        fs::copy_file(Data(sampleFile), drawing);
        DnHostOptions options;
        options.headless = true;
        ASSERT_TRUE(DnHost::init(options));
        ASSERT_TRUE(dnDocManagerPtr()->appContextOpenDocument(drawing.string().c_str()));
        sample = std::make_unique<VkScoreSampleRule>(HrString(drawing.string().c_str()));
        buildItems();
    }
    void TearDown() override {
        sample.reset();
        DnHost::shutdown();
        fs::remove_all(dir);
    }

    static fs::path Data(const char* name) { return fs::path(ORV_TEST_DATA_DIR) / name; }

    // Model-space entities of the current document by label.
    std::map<std::string, DnDbObjectId> sampleEntities() {
        std::map<std::string, DnDbObjectId> found;
        DnDbDatabase* db = dnDocManagerPtr()->curDocument()->database();
        DnDbBlockTableRecord* space = nullptr;
        EXPECT_EQ(dnOpenObject(space, db->modelSpaceId(), DnDb::kForRead), Dn::eOk);
        for (const DnDbObjectId& id : space->entities()) {
            DnDbEntity* entity = nullptr;
            if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk)
                continue;
            DnDbExtents box;
            const std::string cls = entity->isA()->dxfName();
            if (cls == "INSERT")
                found["mark"] = id;
            else if (entity->getGeomExtents(box) == Dn::eOk)
                found[LabelAt(BoxCentre(box), cls.c_str())] = id;
            entity->close();
        }
        space->close();
        return found;
    }

    void select(double x1, double y1, double x2, double y2, dn_name ss) {
        const double p1[3] = {x1, y1, 0}, p2[3] = {x2, y2, 0};
        ASSERT_EQ(dnedSSGet("W", p1, p2, nullptr, ss), 5100);
    }

    // Items of one and of several objects, an included-object and a centre-line
    // item referring to the outline, a subjective item; the entity items are
    // related to each other as they are appended.
    void buildItems() {
        std::map<std::string, DnDbObjectId> e = sampleEntities();
        auto ids = [&](std::initializer_list<const char*> labels) {
            std::vector<DnDbObjectId> list;
            for (const char* label : labels) {
                EXPECT_TRUE(e[label].isValid()) << label;
                list.push_back(e[label]);
            }
            return list;
        };
        ASSERT_TRUE(sample->appendEntityRuleFromIds(ids({"bottom", "right", "top", "left"}),
                                                    HrString("外形"), 20));
        ASSERT_TRUE(sample->appendEntityRuleFromIds(ids({"hole"}), HrString("孔"), 10));
        ASSERT_TRUE(sample->appendEntityRuleFromIds(ids({"small"}), HrString("小孔"), 6));
        ASSERT_TRUE(sample->appendEntityRuleFromIds(ids({"pinL", "pinR"}), HrString("销孔"), 8));
        ASSERT_TRUE(sample->appendEntityRuleFromIds(ids({"mark"}), HrString("标记"), 4));
        dn_name key, axis;
        select(45, 47, 55, 53, key);
        select(-6, 29, 106, 31, axis);
        SCalExtents region;
        region.setFromExtents(DnGePoint3d(40, 40, 0), DnGePoint3d(60, 56, 0));
        ASSERT_TRUE(sample->appendIncludedRule(HrString("键槽"), 6, key, HrString("外形"), region));
        ASSERT_TRUE(sample->appendMiddleLineRule(HrString("中心线"), 4, axis, HrString("外形")));
        ASSERT_TRUE(sample->appendSubjectiveRule(HrString("整洁"), 5));
        dnedSSFree(key);
        dnedSSFree(axis);
    }

    VkScoreRule* item(const char* name) { return sample->findScoreRule(HrString(name)); }

    const char* sampleFile = "grade_sample.dxf"; // a fixture may set another before SetUp
    fs::path dir;
    fs::path drawing;
    std::unique_ptr<VkScoreSampleRule> sample;
};

} // namespace gradetest
