// Records of the entity-property, line, arc and circle details: bytes, read-back,
// refused records.
#include "tests/rules/tree_fixture.h"

#include <memory>

#include "platform/db/entities/DnDbCircle.h"
#include "subrules/EntityPropertySubRules.h"
#include "subrules/LineArcCircleSubRules.h"

using namespace treetest;

namespace {

// Details are taken from the entities of one sample drawing, which stays open for the whole test.
class SubRuleRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Context(), nullptr);
        ASSERT_TRUE(sample.isOpen());
    }

    // The creator returns null for an object of the wrong kind, and only an accepted object is
    // used to fill the detail. The object is closed before the detail is returned, so later writes
    // rely on values already taken. The score is left as created, because the expected heads are
    // built without one.
    std::unique_ptr<VkScoreCmpSubRule> detailFrom(int32_t type, DnDbObjectId id) {
        DnDbObject* object = nullptr;
        EXPECT_EQ(dnOpenObject(object, id, DnDb::kForRead), Dn::eOk);
        std::unique_ptr<VkScoreCmpSubRule> detail(
            Context()->subRuleCreators()->findCreator(type)->create(object));
        DnDbExtents box;
        if (detail)
            detail->initFromEntity(object, box);
        if (object)
            object->close();
        return detail;
    }

    // One layer can hold entities of several kinds, so the layer name alone does not pick out an
    // entity. The first one that fits both wins, each entity is closed before the loop goes on or
    // returns, and no match gives a null id.
    DnDbObjectId ofKind(const char* layer, const DnRxClass* kind) {
        for (const DnDbObjectId& id : sample.modelSpace()) {
            DnDbEntity* entity = nullptr;
            if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk)
                continue;
            const bool hit = entity->layer() == layer && entity->isKindOf(kind);
            entity->close();
            if (hit)
                return id;
        }
        return DnDbObjectId();
    }

    Drawing sample{DataFile("subrule_sample.dxf")};
};

// Expects the write to succeed, so it suits only versions the detail accepts; refused writes are
// tested without it.
std::vector<uint8_t> Record(VkScoreCmpSubRule* detail, int32_t version) {
    VkScoreRuleFiler writer(false);
    writer.setVersion(version);
    EXPECT_TRUE(detail->write(&writer));
    return Written(writer);
}

} // namespace

TEST_F(SubRuleRecord, BytesOfEachMember) {
    const DnDbObjectId line = sample.lineStartingAt(0.0);
    const DnDbObjectId geomLine = ofKind("geom", DnDbLine::desc());
    const DnDbObjectId circle = ofKind("geom", DnDbCircle::desc());
    const DnDbObjectId arc = ofKind("geom", DnDbArc::desc());
    auto head = [](const char* tag, int32_t dxf, int32_t type) {
        return Bytes().detailHead(tag, dxf, type);
    };
    DnDbArc* arcEntity = nullptr;
    ASSERT_EQ(dnOpenObject(arcEntity, arc, DnDb::kForRead), Dn::eOk);
    // The angles are read from the entity so that the expected record holds exactly the same
    // doubles; a typed-in value could differ in the last bit and break the byte comparison.
    const double start = arcEntity->startAngle();
    const double end = arcEntity->endAngle();
    arcEntity->close();
    // Each expected record is the head followed by the value alone: one field for most members,
    // two points for the line and two angles for 53. The colour constant is larger than the
    // greatest int32_t, hence the cast from unsigned, which keeps its bits.
    const struct {
        int32_t type;
        DnDbObjectId from;
        Bytes expected;
    } cases[] = {
        {17, line, head("层名", 8, 17).str("Walls")},
        {18, line, head("颜色", 62, 18).integer(static_cast<int32_t>(0xC3000001u))},
        {43, line, head("对象线宽", 370, 43).integer(25)},
        {44, line, head("对象线型", 6, 44).str("DASHED")},
        // Without a sample frame the line keeps its own coordinates and no box.
        {45, geomLine, head("直线点", 10, 45).point(10, 5, 0).point(2, 8, 0)},
        {51, circle, head("圆半径", 40, 51).dbl(5.0)},
        {52, arc, head("圆弧半径", 40, 52).dbl(4.0)},
        {53, arc, head("圆弧角度", 50, 53).dbl(start).dbl(end)},
    };
    for (const auto& c : cases) {
        auto detail = detailFrom(c.type, c.from);
        ASSERT_TRUE(detail) << c.type;
        // These members have the same layout in versions 1 to 3, so one expected record serves for
        // all of them.
        for (int32_t version : {1, 2, 3})
            EXPECT_EQ(Record(detail.get(), version), c.expected.bytes())
                << c.type << " v" << version;

        VkScoreRuleFiler reader(true);
        ASSERT_TRUE(LoadBytes(reader, c.expected.bytes(), 3));
        // The second detail is created empty and knows only what the record gives it, so writing
        // it again shows that reading lost nothing.
        std::unique_ptr<VkScoreCmpSubRule> loaded(
            Context()->subRuleCreators()->findCreator(c.type)->createEmpty());
        ASSERT_TRUE(loaded->read(&reader)) << c.type;
        EXPECT_EQ(loaded->compareFns().size(), 1u) << c.type;
        EXPECT_EQ(Record(loaded.get(), 3), c.expected.bytes()) << c.type;
    }
}

TEST_F(SubRuleRecord, RefusedRecords) {
    // Only the repeated code varies, so the records for 43 and 44 have the same value and differ
    // in nothing else.
    auto bytesOf = [](int32_t repeatedType) {
        return Bytes().detailHead("对象线宽", 370, repeatedType).integer(25).bytes();
    };
    // Used whole in the last case as well: there the bytes are right and only the version number
    // makes the read fail.
    const std::vector<uint8_t> good = bytesOf(43);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t version;
    } cases[] = {
        {"repeated type of another member", bytesOf(44), 3},
        {"cut inside the body", std::vector<uint8_t>(good.begin(), good.end() - 4), 3},
        {"record version 4", good, 4},
    };
    for (const auto& c : cases) {
        VkScoreRuleFiler reader(true);
        ASSERT_TRUE(LoadBytes(reader, c.bytes, c.version));
        // A new detail for each case, so that the empty list of compare functions is the result of
        // this read and of no earlier one.
        LineWeightDataSubRule detail;
        EXPECT_FALSE(detail.read(&reader)) << c.what;
        EXPECT_TRUE(detail.compareFns().empty()) << c.what;
    }
    LineWeightDataSubRule detail;
    VkScoreRuleFiler writer(false);
    writer.setVersion(4);
    // Writing has the same upper bound as reading: version 4 is refused, and so is a null filer,
    // by returning false.
    EXPECT_FALSE(detail.write(&writer));
    EXPECT_FALSE(detail.write(nullptr));
}

TEST_F(SubRuleRecord, CopyAppendsTheOthersCompareFunctions) {
    auto original = detailFrom(17, sample.lineStartingAt(0.0));
    // A score other than the default makes the record comparison below notice a copy that leaves
    // the score behind.
    original->setDefaultScore(3.0);
    // Created without an entity, the copy starts with no compare functions. As the others are
    // appended, the two lists are equal only because this one was empty.
    std::unique_ptr<VkScoreCmpSubRule> copy(LayerNameSubRule::create(nullptr));
    copy->copyFrom(original.get());
    EXPECT_EQ(copy->compareFns(), original->compareFns());
    EXPECT_EQ(Record(copy.get(), 3), Record(original.get(), 3));
}

// Offers a line, a circle, an arc and a layer record to the creator of each member and checks that
// exactly the fitting ones give a detail.
TEST_F(SubRuleRecord, CreatorsAcceptTheirKindsOnly) {
    const DnDbObjectId line = sample.lineStartingAt(0.0);
    const DnDbObjectId circle = ofKind("geom", DnDbCircle::desc());
    const DnDbObjectId arc = ofKind("geom", DnDbArc::desc());
    const struct {
        // The four property members take each of the three entities but refuse the layer record,
        // which is a database object and not an entity. The four geometry members take one kind
        // only; an arc is refused as a circle and a circle as an arc.
        int32_t type;
        bool line, circle, arc, layerRecord;
    } cases[] = {
        {17, true, true, true, false},   {18, true, true, true, false},
        {43, true, true, true, false},   {44, true, true, true, false},
        {45, true, false, false, false}, {51, false, true, false, false},
        {52, false, false, true, false}, {53, false, false, true, false},
    };
    DnDbLayerTable* layers = nullptr;
    ASSERT_EQ(sample.db().getLayerTable(layers, DnDb::kForRead), Dn::eOk);
    DnDbObjectId layerId;
    ASSERT_EQ(layers->getAt("Walls", layerId), Dn::eOk);
    // The table is needed only to look up the id, which stays usable after the table is closed.
    layers->close();
    for (const auto& c : cases) {
        const std::pair<DnDbObjectId, bool> offers[] = {
            {line, c.line}, {circle, c.circle}, {arc, c.arc}, {layerId, c.layerRecord}};
        for (const auto& [id, accepted] : offers) {
            // The object is opened anew for each pairing and closed before the check, so a failed
            // expectation leaves nothing open.
            DnDbObject* object = nullptr;
            ASSERT_EQ(dnOpenObject(object, id, DnDb::kForRead), Dn::eOk);
            std::unique_ptr<VkScoreCmpSubRule> detail(
                Context()->subRuleCreators()->findCreator(c.type)->create(object));
            object->close();
            EXPECT_EQ(detail != nullptr, accepted) << c.type;
        }
        // An empty detail needs no object, so this route must work for each type whatever its
        // creator accepts; reading a record depends on it.
        std::unique_ptr<VkScoreCmpSubRule> empty(
            Context()->subRuleCreators()->findCreator(c.type)->createEmpty());
        EXPECT_TRUE(empty) << c.type;
    }
}
