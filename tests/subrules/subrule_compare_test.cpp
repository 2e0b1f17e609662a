// Compare functions of the entity-property, line, arc and circle details, against
// the entities of a real exam drawing.
#include "tests/rules/tree_fixture.h"

#include <memory>

#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "subrules/EntityPropertySubRules.h"
#include "subrules/LineArcCircleSubRules.h"

using namespace treetest;

namespace {

class SubRuleCompare : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Context(), nullptr);
        ASSERT_TRUE(sample.isOpen());
        ASSERT_TRUE(exam.isOpen());
        // The exam's frame: lines are measured after its to-origin move.
        ASSERT_TRUE(examFrame.readDrawing(HrString(DataFile("subrule_exam.dxf").c_str())));
        ASSERT_TRUE(examFrame.prepareOriginMatrices());
        ASSERT_FALSE(examFrame.toOriginMatrix().isEqualTo(DnGeMatrix3d::kIdentity));
    }

    // A detail of the given type taken from a sample entity, worth 2.5 points.
    std::unique_ptr<VkScoreCmpSubRule> detailFrom(int32_t type, DnDbObjectId sampleId) {
        VkTempRule* entry = Context()->subRuleCreators()->findCreator(type);
        EXPECT_NE(entry, nullptr);
        DnDbObject* object = nullptr;
        EXPECT_EQ(dnOpenObject(object, sampleId, DnDb::kForRead), Dn::eOk);
        std::unique_ptr<VkScoreCmpSubRule> detail(entry ? entry->create(object) : nullptr);
        DnDbExtents box;
        if (detail)
            detail->initFromEntity(object, box);
        if (object)
            object->close();
        if (detail)
            detail->setDefaultScore(2.5);
        return detail;
    }

    double scoreAgainst(VkScoreCmpSubRule* detail, DnDbObjectId examId, bool atOrigin = true) {
        DnDbObject* object = nullptr;
        EXPECT_EQ(dnOpenObject(object, examId, DnDb::kForRead), Dn::eOk);
        const double sum = detail->compareSum(object, atOrigin ? &examFrame : UnusedDrawing());
        if (object)
            object->close();
        return sum;
    }

    Drawing sample{DataFile("subrule_sample.dxf")};
    Drawing exam{DataFile("subrule_exam.dxf")};
    DbExamHelp examFrame;
};

} // namespace

TEST_F(SubRuleCompare, EntityProperties) {
    // Exam lines start at x = 100 * case (see the generator).
    const struct {
        int examCase;
        double layer, colour, lineweight, linetype;
    } cases[] = {
        {1, 2.5, 2.5, 2.5, 2.5}, // all equal
        {2, 2.5, 2.5, 2.5, 2.5}, // layer spelt in another letter case: the same record
        {3, 2.5, 0.0, 2.5, 2.5}, // colour
        {4, 2.5, 2.5, 2.5, 0.0}, // linetype
        {5, 2.5, 2.5, 0.0, 2.5}, // lineweight
        {6, 2.5, 2.5, 2.5, 0.0}, // linetype by layer is not resolved
    };
    const DnDbObjectId sampleLine = sample.lineStartingAt(0.0);
    auto layer = detailFrom(17, sampleLine);
    auto colour = detailFrom(18, sampleLine);
    auto lineweight = detailFrom(43, sampleLine);
    auto linetype = detailFrom(44, sampleLine);
    for (const auto& c : cases) {
        const DnDbObjectId examLine = exam.lineStartingAt(100.0 * c.examCase);
        ASSERT_TRUE(examLine.isValid()) << c.examCase;
        EXPECT_DOUBLE_EQ(scoreAgainst(layer.get(), examLine), c.layer) << c.examCase;
        EXPECT_DOUBLE_EQ(scoreAgainst(colour.get(), examLine), c.colour) << c.examCase;
        EXPECT_DOUBLE_EQ(scoreAgainst(lineweight.get(), examLine), c.lineweight) << c.examCase;
        EXPECT_DOUBLE_EQ(scoreAgainst(linetype.get(), examLine), c.linetype) << c.examCase;
    }
    // A detail never taken from an entity has no compare function and scores nothing.
    LayerNameSubRule fresh;
    EXPECT_DOUBLE_EQ(scoreAgainst(&fresh, exam.lineStartingAt(100.0)), 0.0);
}

TEST_F(SubRuleCompare, Geometry) {
    const struct {
        int32_t type;
        const char* sampleLayer;
        const char* examLayer;
        double expected;
    } cases[] = {
        {45, "geom", "line_moved", 2.5},    // same length elsewhere
        {45, "geom", "line_reversed", 2.5}, // drawn the other way
        {45, "geom", "line_longer", 0.0},
        {45, "zero", "line_1e-5", 0.0},   // exactly 1e-5 apart: bound excluded (unmoved exam)
        {45, "geom", "circle_same", 0.0}, // not a line
        {51, "geom", "circle_same", 2.5},
        {51, "geom", "circle_near", 2.5}, // within 1e-5
        {51, "geom", "circle_far", 0.0},
        {51, "zero", "circle_1e-5", 2.5}, // exactly 1e-5 apart: bound included (unmoved exam)
        {51, "geom", "arc_same", 0.0},    // an arc is no circle
        {52, "geom", "arc_same", 2.5},
        {52, "geom", "arc_radius_near", 2.5},
        {52, "geom", "arc_radius_far", 0.0},
        {52, "geom", "circle_same", 0.0},
        {53, "geom", "arc_same", 2.5},
        {53, "geom", "arc_radius_far", 2.5}, // angles only
        {53, "geom", "arc_swapped", 0.0},
        {53, "geom", "arc_full_turn", 0.0},
    };
    for (const auto& c : cases) {
        // The sample layer holds one entity of each kind; take the one the type accepts.
        std::unique_ptr<VkScoreCmpSubRule> detail;
        for (const DnDbObjectId& id : sample.modelSpace()) {
            DnDbEntity* entity = nullptr;
            ASSERT_EQ(dnOpenObject(entity, id, DnDb::kForRead), Dn::eOk);
            const bool onLayer = entity->layer() == c.sampleLayer;
            const std::unique_ptr<VkScoreCmpSubRule> probe(
                onLayer ? Context()->subRuleCreators()->findCreator(c.type)->create(entity)
                        : nullptr);
            const bool accepted = probe != nullptr;
            entity->close();
            if (accepted) {
                detail = detailFrom(c.type, id);
                break;
            }
        }
        ASSERT_TRUE(detail) << c.type << " " << c.sampleLayer;
        const DnDbObjectId examId = exam.byLayer(c.examLayer);
        ASSERT_TRUE(examId.isValid()) << c.examLayer;
        // Moving the exam to its origin rounds a length that is exactly 1e-5, so the
        // bound cases are measured where the drawing lies.
        const bool atBound = std::string(c.examLayer).find("1e-5") != std::string::npos;
        EXPECT_DOUBLE_EQ(scoreAgainst(detail.get(), examId, !atBound), c.expected)
            << c.type << " vs " << c.examLayer;
    }
}

TEST_F(SubRuleCompare, MissingExamObjectOrDrawing) {
    auto line = detailFrom(45, sample.byLayer("geom"));
    EXPECT_DOUBLE_EQ(line->compareSum(nullptr, UnusedDrawing()), 0.0);
    DnDbObject* exam = nullptr;
    ASSERT_EQ(dnOpenObject(exam, this->exam.byLayer("line_moved"), DnDb::kForRead), Dn::eOk);
    EXPECT_DOUBLE_EQ(line->compareSum(exam, nullptr),
                     0.0); // the line detail needs the exam drawing
    exam->close();
    auto layer = detailFrom(17, sample.lineStartingAt(0.0));
    EXPECT_DOUBLE_EQ(layer->compareSum(nullptr, UnusedDrawing()), 0.0);
}

TEST_F(SubRuleCompare, LinePointsAreStoredInTheSampleFrame) {
    EnableKinds({45});
    VkScoreSampleRule rules;
    rules.configRule().setBasePoint(DnGePoint3d(2, 1, 0));
    auto* item = new VkScoreRule();
    item->setParent(&rules);
    rules.scoreRules().push_back(item);
    auto* object = new VkScoreObjectRule();
    object->setEntityId(sample.byLayer("geom"));
    object->setParent(&item->drawingRule());
    item->objectRules().push_back(object);
    object->createSubRulesFromEntity();
    ASSERT_EQ(object->subRules().size(), 1u);
    auto* line = dynamic_cast<LineScoreCmpSubRule*>(object->subRules()[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->point(0) == DnGePoint3d(8, 4, 0));
    EXPECT_TRUE(line->point(1) == DnGePoint3d(0, 7, 0));
    EXPECT_TRUE(line->minPoint() == DnGePoint3d(0, 4, 0));
    EXPECT_TRUE(line->maxPoint() == DnGePoint3d(8, 7, 0));
    EXPECT_TRUE(object->detailExtents().minPoint() == DnGePoint3d(0, 4, 0));
    EXPECT_TRUE(object->detailExtents().maxPoint() == DnGePoint3d(8, 7, 0));
    EXPECT_EQ(line->dxfCode(), 10);
}
