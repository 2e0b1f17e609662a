// Details of texts, multiline texts, attributes, hatches, polylines, ellipses and block
// references: objects built on the entities of a real sample drawing, scored against
// exam entities that each change one property (see data/make_entity_drawings.py).
#include "tests/rules/tree_fixture.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/db/entities/DnDbText.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "subrules/AttributeSubRules.h"
#include "subrules/LwPolylineSubRules.h"
#include "subrules/TextSubRules.h"

using namespace treetest;

namespace {

// The four details of every entity, then the entity kinds' details, in the default
// order of the graphics options.
const std::initializer_list<int32_t> kEntityKinds = {
    17, 18, 43, 44, 46, 50, 47, 48, 54, 55, 58, 59, 56, 57, 60, 61, 62, 64,
    63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
    82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98};

// The entity of a drawing named by its case (extended data of "ORV_CASE"); attributes
// are looked for under the block references.
DnDbObjectId FindCase(Drawing& drawing, const std::string& name) {
    // Opens the object just long enough to look through its record, and closes it whether or not
    // the name was found.
    auto named = [&](DnDbObjectId id) {
        DnDbObject* object = nullptr;
        if (dnOpenObject(object, id, DnDb::kForRead) != Dn::eOk)
            return false;
        bool hit = false;
        const DnDbRecord& record = object->record();
        // Code 1000 marks a string in DXF extended data. The value is compared only for that code,
        // and an earlier hit is kept through the rest of the loop.
        for (size_t i = 0; i < record.size(); ++i)
            hit = hit || (record[i].code == 1000 && record[i].value() == name);
        object->close();
        return hit;
    };
    for (const DnDbObjectId& id : drawing.modelSpace()) {
        if (named(id))
            return id;
        // Opening with this pointer type fails for anything but a block reference, which is how
        // other entities are passed over.
        DnDbBlockReference* reference = nullptr;
        if (dnOpenObject(reference, id, DnDb::kForRead) != Dn::eOk)
            continue;
        // The attribute ids are copied so that the reference can be closed before its attributes
        // are opened one by one.
        std::vector<DnDbObjectId> attributes;
        for (size_t i = 0; i < reference->attributeCount(); ++i)
            attributes.push_back(reference->attributeId(i));
        reference->close();
        for (const DnDbObjectId& attribute : attributes) {
            if (named(attribute))
                return attribute;
        }
    }
    // An invalid id tells the caller that no entity bears this name.
    return DnDbObjectId();
}

// The objects here stand alone, without item or sample, and are scored detail by detail; no
// candidate group takes part. Tests hold them in local pointers, so they are gone before the
// fixture closes its drawings.
class EntityDetails : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Context(), nullptr);
        ASSERT_TRUE(sample.isOpen());
        ASSERT_TRUE(exam.isOpen());
        // Details are created from the kinds enabled at that time, so this has to precede each
        // call of objectOn.
        EnableKinds(kEntityKinds);
    }

    // An object built on the sample entity of the case, each detail worth 2.5.
    std::unique_ptr<VkScoreObjectRule> objectOn(const std::string& sampleCase) {
        auto object = std::make_unique<VkScoreObjectRule>();
        object->setEntityId(FindCase(sample, sampleCase));
        object->createSubRulesFromEntity();
        // 2.5 differs from the default of 1.0, so a matching detail shows that the sum uses the
        // score set on it and not a fixed value.
        for (VkScoreCmpSubRule* detail : object->subRules())
            detail->setDefaultScore(2.5);
        return object;
    }

    // An invalid id leaves the object pointer null, which is how a test asks for the score without
    // an exam entity. An opened object is closed again before the sum is returned.
    double scoreOf(VkScoreCmpSubRule* detail, DnDbObjectId examId) {
        DnDbObject* object = nullptr;
        if (examId.isValid()) {
            EXPECT_EQ(dnOpenObject(object, examId, DnDb::kForRead), Dn::eOk);
        }
        const double sum = detail->compareSum(object, UnusedDrawing());
        if (object)
            object->close();
        return sum;
    }

    Drawing sample{DataFile("entity_sample.dxf")};
    Drawing exam{DataFile("entity_exam.dxf")};
};

std::vector<int32_t> TypesOf(const VkScoreObjectRule& object) {
    std::vector<int32_t> types;
    for (VkScoreCmpSubRule* detail : object.subRules())
        types.push_back(detail->ruleKind());
    return types;
}

} // namespace

// The four common details come first, then those of the entity kind, in the order of kEntityKinds
// and not by number: 58 and 59 stand before 56, and 64 before 63.
TEST_F(EntityDetails, ObjectsGetTheirKindsDetailsInRegistryOrder) {
    const std::vector<int32_t> any = {17, 18, 43, 44};
    auto with = [&](std::vector<int32_t> own) {
        std::vector<int32_t> all = any;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    const std::vector<int32_t> text = {54, 55, 58, 59, 56, 57, 60, 61};
    // Attributes take all text details and add their own three after them.
    std::vector<int32_t> attribute = text;
    attribute.insert(attribute.end(), {96, 97, 98});
    const struct {
        const char* sampleCase;
        std::vector<int32_t> types;
    } cases[] = {
        {"text", with(text)},
        {"attr", with(attribute)},
        {"mattr", with(attribute)},
        {"mtext", with({62, 64, 63, 65, 66, 67, 68, 69, 70})},
        {"hatch_pre", with({71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81})},
        {"poly2d", with({46, 50, 47, 48})},
        {"poly3d", with({46, 50})},
        {"lwpoly", with({82, 83, 84, 85, 86, 87})},
        {"ellipse", with({88, 89, 90, 91})},
        {"insert", with({92, 93, 94, 95})},
        {"line", any},
    };
    // The plain line gets the common four only, because kind 45 is not among the enabled ones. The
    // 3-D polyline takes 46 and 50 but not 47 and 48, which the 2-D one has.
    for (const auto& c : cases) {
        auto object = objectOn(c.sampleCase);
        EXPECT_EQ(TypesOf(*object), c.types) << c.sampleCase;
        for (VkScoreCmpSubRule* detail : object->subRules())
            EXPECT_EQ(detail->compareFns().size(), 1u) << c.sampleCase << " " << detail->ruleKind();
    }
}

// Each row is checked in both directions: the listed details must give 0.0 and the others the full
// 2.5. For text@56 that means 0.0 for detail 56 and 2.5 for the remaining eleven of the twelve. An
// empty set asks for a complete match.
TEST_F(EntityDetails, ExactlyTheChangedDetailDropsToZero) {
    const struct {
        const char* sampleCase;
        const char* examCase;
        std::set<int32_t> dropped;
    } cases[] = {
        // Texts; a moved text keeps its alignment distance, and the same distance in
        // another direction still matches.
        {"text", "text@moved", {}},
        {"text", "text@54", {54}},
        {"text", "text@54dir", {}},
        {"text", "text@55", {55}},
        {"text", "text@56", {56}},
        {"text", "text@57", {57}},
        {"text", "text@58", {58}},
        {"text", "text@59", {59}},
        {"text", "text@60", {60}},
        {"text", "text@61", {61}}, // a trailing blank
        {"text", "text@61case", {61}},
        {"text", "line", {54, 55, 58, 59, 56, 57, 60, 61}},
        // Multiline texts; the rotation follows the x direction.
        {"mtext", "mtext@moved", {}},
        {"mtext", "mtext@62", {62}},
        {"mtext", "mtext@63", {63}},
        {"mtext", "mtext@64", {64}},
        {"mtext", "mtext@65", {65}},
        {"mtext", "mtext@65transparency", {65}},
        {"mtext", "mtext@65scale", {65}},
        {"mtext", "mtext@66", {66}},
        {"mtext", "mtext@67+70", {67, 70}},
        {"mtext", "mtext@68", {68}},
        {"mtext", "mtext@69", {69}},
        {"mtext", "mtext@69count", {62, 66, 69}},
        {"mtext", "mtext@gutter_within_bound", {}},
        {"mtext", "text@moved", {62, 64, 63, 65, 66, 67, 68, 69, 70}},
        // Attributes, single-line and multiline.
        {"attr", "attr@moved", {}},
        // The writer gives a multiline attribute the text, style and placement of its
        // multiline text, so the text details see the change too.
        {"attr", "attr@96", {56, 58, 59, 60, 61, 96}},
        {"attr", "attr@97", {97}},
        {"attr", "attr@97lock", {97}},
        {"attr", "attr@98", {98}}, // the tag in lower case
        {"mattr", "mattr@moved", {}},
        {"mattr", "mattr@96", {96}},
        {"mattr", "mattr@96single", {56, 58, 59, 60, 61, 96}},
        {"attr", "line", {54, 55, 58, 59, 56, 57, 60, 61, 96, 97, 98}},
        // Block references.
        {"insert", "insert@moved", {}},
        {"insert", "insert@92", {92}},
        {"insert", "insert@93", {93}},
        {"insert", "insert@94", {94}},
        {"insert", "insert@95", {95}},
        {"insert", "hatch_pre@moved", {18, 92, 93, 94, 95}}, // the hatch is red
        // Hatches: 0 against 0.00001 lies on the bound, which counts as equal.
        {"hatch_pre", "hatch_pre@moved", {}},
        {"hatch_pre", "hatch_pre@71", {71}},
        {"hatch_pre", "hatch_pre@72", {72}},
        {"hatch_pre", "hatch_pre@73", {73}},
        {"hatch_pre", "hatch_pre@74", {74}}, // the name in lower case
        {"hatch_pre", "hatch_pre@76", {76}},
        {"hatch_pre", "hatch_pre@77", {77}},
        {"hatch_pre", "hatch_pre@79", {79}},
        {"hatch_pre", "hatch_pre@81", {81}},
        {"hatch_user", "hatch_user@moved", {}},
        {"hatch_user", "hatch_user@75", {75}},
        {"hatch_user", "hatch_user@78", {78}},
        {"hatch_solid", "hatch_solid@moved", {}},
        {"hatch_solid", "hatch_solid@80", {80}},
        {"hatch_flat", "hatch_flat@within_bound", {}},
        {"hatch_flat", "hatch_flat@within_bound_below", {}},
        {"hatch_flat", "hatch_flat@72", {72}},
        {"hatch_pre", "lwpoly@moved", {18, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81}},
        // Polylines: only the distance at parameter 1 counts for the length, and a 2-D
        // polyline never matches a 3-D one.
        {"poly2d", "poly2d@moved", {}},
        {"poly2d", "poly2d@46", {46}},
        {"poly2d", "poly2d@47", {47}},
        {"poly2d", "poly2d@48", {48}},
        {"poly2d", "poly2d@50", {50}},
        {"poly2d", "poly2d@shape_after_first_vertex", {}},
        {"poly2d_simple", "poly2d_simple@moved", {}},
        {"poly2d_fit", "poly2d_fit@moved", {}},
        {"poly2d_quad", "poly2d_quad@moved", {}},
        {"poly2d_cubic", "poly2d_cubic@moved", {}},
        {"poly3d", "poly3d@moved", {}},
        {"poly3d", "poly3d@50", {50}},
        {"poly3d", "poly3d@46+50", {46, 50}},
        // Lightweight polylines: 1.00001 against 1 lies beyond the bound.
        {"lwpoly", "lwpoly@moved", {}},
        {"lwpoly", "lwpoly@82", {82}},
        {"lwpoly", "lwpoly@83+86", {83, 86}},
        {"lwpoly", "lwpoly@84", {84}},
        {"lwpoly", "lwpoly@85", {85}},
        {"lwpoly", "lwpoly@86", {86}}, // the same vertices in reverse order
        {"lwpoly", "lwpoly@87", {87}},
        // Ellipses: the minor axis follows the ratio and the normal, and the angles
        // (taken from the parameters) the ratio.
        {"ellipse", "ellipse@moved", {}},
        {"ellipse", "ellipse@88+89+90", {88, 89, 90}},
        {"ellipse", "ellipse@89", {89}},
        {"ellipse", "ellipse@89reversed", {89}},
        {"ellipse", "ellipse@90", {90}},
        {"ellipse", "ellipse@90exchanged", {90}},
        {"ellipse", "ellipse@89+91", {89, 91}},
    };
    std::string built;
    std::unique_ptr<VkScoreObjectRule> object;
    for (const auto& c : cases) {
        // The object is built again only when the sample case changes, so neighbouring rows share
        // one. This is possible because a comparison returns its sum and the rows do not depend on
        // earlier results.
        if (built != c.sampleCase) {
            object = objectOn(c.sampleCase);
            built = c.sampleCase;
            // More than the four common details must exist. If the details of the entity kind were
            // not created, a row with an empty set would pass without comparing them.
            ASSERT_GT(object->subRules().size(), 4u) << c.sampleCase;
        }
        const DnDbObjectId examId = FindCase(exam, c.examCase);
        // A missing exam entity would be scored as null and give 0.0 everywhere, which would look
        // like a difference in each detail.
        ASSERT_TRUE(examId.isValid()) << c.examCase;
        for (VkScoreCmpSubRule* detail : object->subRules()) {
            const bool dropped = c.dropped.count(detail->ruleKind()) > 0;
            EXPECT_DOUBLE_EQ(scoreOf(detail, examId), dropped ? 0.0 : 2.5)
                << c.examCase << ": detail " << detail->ruleKind();
        }
    }
    // Justifications: each text matches its moved copy.
    for (const char* j : {"LEFT", "CENTER", "RIGHT", "ALIGNED", "MIDDLE", "FIT", "BOTTOM_LEFT",
                          "BOTTOM_CENTER", "BOTTOM_RIGHT", "MIDDLE_LEFT", "MIDDLE_CENTER",
                          "MIDDLE_RIGHT", "TOP_LEFT", "TOP_CENTER", "TOP_RIGHT"}) {
        const std::string name = std::string("text_") + j;
        auto text = objectOn(name);
        // A copy that is not found needs no check of its own here: the invalid id gives 0.0 where
        // 2.5 is expected, so the test fails anyway.
        const DnDbObjectId examId = FindCase(exam, name + "@moved");
        for (VkScoreCmpSubRule* detail : text->subRules())
            EXPECT_DOUBLE_EQ(scoreOf(detail, examId), 2.5) << name << " " << detail->ruleKind();
    }
}

// A null exam object must be accepted by the common details and by those of each kind, and must
// give 0.0 instead of being opened or read.
TEST_F(EntityDetails, NoExamObjectScoresNothing) {
    for (const char* sampleCase : {"text", "mtext", "attr", "hatch_pre", "poly2d", "poly3d",
                                   "lwpoly", "ellipse", "insert"}) {
        auto object = objectOn(sampleCase);
        for (VkScoreCmpSubRule* detail : object->subRules())
            EXPECT_DOUBLE_EQ(scoreOf(detail, DnDbObjectId()), 0.0)
                << sampleCase << " " << detail->ruleKind();
    }
}

// The positions used below count the four common details first: 54 is at 4 and 60 at 10 for texts,
// 65 at 7 and 69 at 11 for multiline texts, 96 at 12 and 97 at 13 for attributes. The type is
// checked in most places, since a new kind in between would shift them.
TEST_F(EntityDetails, ValuesTakenFromTheSample) {
    auto text = objectOn("text");
    auto* alignment = dynamic_cast<TextAlignmentPointDataSubRule*>(text->subRules()[4]);
    ASSERT_NE(alignment, nullptr);
    // The detail keeps the distance and not the offset itself: the square root of 3 x 3 + 4 x 4 is
    // 5. That is why the same distance in another direction still matches.
    EXPECT_NEAR(alignment->real(0), 5.0, 1e-9); // (3, 4) off the position
    auto left = objectOn("text_LEFT");
    // A left-aligned text has no separate alignment point to measure, so the distance is 0.
    EXPECT_DOUBLE_EQ(dynamic_cast<TableSubRule*>(left->subRules()[4])->real(0), 0.0);
    auto style = dynamic_cast<TableSubRule*>(text->subRules()[10]);
    ASSERT_EQ(style->ruleKind(), 60);
    EXPECT_STREQ(style->text(0).text(), "Named");

    auto mtext = objectOn("mtext");
    auto* columns = dynamic_cast<TableSubRule*>(mtext->subRules()[11]);
    ASSERT_EQ(columns->ruleKind(), 69);
    EXPECT_EQ(columns->integer(0), 2);
    EXPECT_DOUBLE_EQ(columns->real(3), 1.25);
    auto* background = dynamic_cast<TableSubRule*>(mtext->subRules()[7]);
    ASSERT_EQ(background->ruleKind(), 65);
    EXPECT_TRUE(background->flag(0));
    EXPECT_NE(background->integer(1), -1);
    EXPECT_EQ(background->integer(2), 0x02000040);
    EXPECT_DOUBLE_EQ(background->real(3), 1.5);

    auto mattr = objectOn("mattr");
    auto* multiline = dynamic_cast<TableSubRule*>(mattr->subRules()[12]);
    ASSERT_EQ(multiline->ruleKind(), 96);
    EXPECT_TRUE(multiline->flag(0));
    // The paragraph code \P is kept as written in the stored text, not turned into a line break.
    EXPECT_STREQ(multiline->text(1).text(), "Room\\P101");
    auto attr = objectOn("attr");
    auto* flags = dynamic_cast<TableSubRule*>(attr->subRules()[13]);
    ASSERT_EQ(flags->ruleKind(), 97);
    // The sample attribute has all five flags set, so a flag that was not taken over shows up as
    // false.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(flags->flag(i)) << i;
}

// The worked example: vertices (0, 0), (4, 0), (4, 2) have the running centre (3, 1).
TEST(LwPolyPoints, RunningCentreAndOneSidedSetTest) {
    // Inserts each point at its own index, which keeps the given vertex order. The order matters,
    // because the running centre depends on it.
    auto polyline = [](std::vector<DnGePoint2d> points) {
        auto poly = std::make_unique<DnDbPolyline>();
        for (size_t i = 0; i < points.size(); ++i)
            poly->addVertexAt(static_cast<int>(i), points[i]);
        return poly;
    };
    // Returns a copy of the points, so the list outlives the local detail. The temporary polyline
    // lasts until the fill statement ends.
    auto listOf = [&](std::vector<DnGePoint2d> points) {
        LwPolyPointsDataSubRule detail;
        detail.fillFromPolyline(polyline(points).get());
        return detail.points();
    };
    using P = DnGePoint2d;
    // The running centre starts at the first vertex and moves halfway to each next one: (0, 0),
    // then (2, 0), then (3, 1). Points are stored relative to it, so (0, 0) becomes (-3, -1).
    // Moving all vertices changes nothing, but the reversed order ends at (2, 0.5) and gives other
    // points.
    const struct {
        std::vector<P> vertices;
        std::vector<P> stored;
    } lists[] = {
        {{P(0, 0), P(4, 0), P(4, 2)}, {P(-3, -1), P(1, -1), P(1, 1)}},
        {{P(10, 10), P(14, 10), P(14, 12)}, {P(-3, -1), P(1, -1), P(1, 1)}}, // moved
        {{P(4, 2), P(4, 0), P(0, 0)}, {P(2, 1.5), P(2, -0.5), P(-2, -0.5)}}, // reversed
        {{}, {}},
    };
    for (const auto& l : lists) {
        const std::vector<P> got = listOf(l.vertices);
        // Stops before the loop, which indexes both lists by the same position.
        ASSERT_EQ(got.size(), l.stored.size());
        // The coordinates are whole numbers and halves, which floating point holds exactly, so no
        // tolerance has to be allowed for.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == l.stored[i]) << i;
    }
    // The reversed row has the same vertices but another centre, so its relative points differ.
    // The row with a fourth vertex differs in count and in centre, which moves on to (1.5, 1.5).
    // Two empty lists match.
    const struct {
        std::vector<P> sample, exam;
        bool match;
    } tests[] = {
        {{P(0, 0), P(4, 0), P(4, 2)}, {P(10, 10), P(14, 10), P(14, 12)}, true},
        {{P(0, 0), P(4, 0), P(4, 2)}, {P(4, 2), P(4, 0), P(0, 0)}, false},
        {{P(0, 0), P(4, 0), P(4, 2)}, {P(0, 0), P(4, 0), P(4, 2), P(0, 2)}, false},
        {{}, {}, true},
    };
    for (const auto& t : tests) {
        LwPolyPointsDataSubRule sample;
        sample.fillFromPolyline(polyline(t.sample).get());
        // The exam side must pass through listOf first, as the comparison expects points already
        // relative to their own centre.
        EXPECT_EQ(sample.matchesVertexList(listOf(t.exam)), t.match);
    }
    // One-sided: equal stored points are all met by one exam point, and an exam point
    // equal to none of them does not matter.
    LwPolyPointsDataSubRule stored;
    // The centre of three equal vertices is that vertex, so the stored list is (0, 0) three times.
    stored.fillFromPolyline(polyline({P(1, 1), P(1, 1), P(1, 1)}).get());
    EXPECT_TRUE(stored.matchesVertexList({P(0, 0), P(7, 7), P(9, 9)}));
    // The counts must agree as well: two exam points against three stored ones fail, although (0,
    // 0) is among them.
    EXPECT_FALSE(stored.matchesVertexList({P(0, 0), P(7, 7)}));
}
