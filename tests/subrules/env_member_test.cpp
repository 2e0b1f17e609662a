// Drawing-environment details built on the sample's layer, text-style, dimension-style
// and linetype records, scored against exam drawings that each change one setting.
#include "tests/rules/tree_fixture.h"

#include <map>
#include <memory>
#include <set>

#include "platform/db/DnDbSymbolTable.h"
#include "rules/VkScoreObjectRule.h"
#include "subrules/DimStyleRecordSubRules.h"
#include "subrules/LayerRecordSubRules.h"
#include "subrules/TextStyleRecordSubRules.h"

using namespace treetest;

namespace {

// Expected detail types per record kind, in creation order, which is not numeric order. They
// follow the order of the EnableKinds list in SetUp and are compared as sequences, so a reordering
// there has to be repeated here.
const std::vector<int32_t> kLayerMembers = {19, 22, 23, 21, 20, 25, 24};
const std::vector<int32_t> kStyleMembers = {19, 26, 27, 28, 29, 30};
const std::vector<int32_t> kDimMembers = {19, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};

struct Record {
    int32_t kind;
    const char* name;
    const std::vector<int32_t>* members;
};
const std::vector<int32_t> kNameOnly = {19};
// SetUp builds one object per row, so objects[i] always belongs to kRecords[i]. Walls has to stay
// first, because the letter-case test takes objects[0] for it.
const Record kRecords[] = {
    {ObjectKind_Layer, "Walls", &kLayerMembers},
    {ObjectKind_Layer, "OffLayer", &kLayerMembers},
    {ObjectKind_Layer, "FrozenLayer", &kLayerMembers},
    {ObjectKind_Layer, "LockedLayer", &kLayerMembers},
    {ObjectKind_Layer, "TrueColour", &kLayerMembers},
    {ObjectKind_Layer, "NoLtype", &kLayerMembers},
    {ObjectKind_TextStyle, "Shx", &kStyleMembers},
    {ObjectKind_TextStyle, "TT", &kStyleMembers},
    {ObjectKind_TextStyle, "Wide", &kStyleMembers},
    {ObjectKind_TextStyle, "Shape", &kStyleMembers},
    {ObjectKind_DimStyle, "Named", &kDimMembers},
    {ObjectKind_DimStyle, "Plain", &kDimMembers},
    {ObjectKind_Linetype, "DASHED", &kNameOnly},
};

// Differs from the 1.0 a detail is worth when no score is set, so a full score here shows that the
// assigned value was used. It is exact in binary, which makes the plain EXPECT_EQ comparisons
// sound.
constexpr double kScore = 2.0;

// Builds one rule object for each sample record before every test, with details taken from that
// record and each worth kScore. The tests then score these objects, or their details one by one,
// against exam drawings or single opened records.
class EnvDetails : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may rely on the
        // context and the open sample.
        ASSERT_NE(Context(), nullptr);
        ASSERT_TRUE(sample.isOpen());
        // The options' default order: the record name first, then each table's members.
        EnableKinds({17, 18, 43, 44, 19, 22, 23, 21, 20, 25, 24, 26, 27, 28,
                     29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42});
        // Kind and entity id have to be set before createSubRulesFromEntity, which builds the
        // details from that record, and the kinds must already be enabled by then. Scores are set
        // last, as the details do not exist earlier.
        for (const Record& record : kRecords) {
            auto object = std::make_unique<VkScoreObjectRule>();
            object->setName(HrString(record.name));
            object->setKind(record.kind);
            object->setEntityId(recordId(record.kind, record.name));
            object->createSubRulesFromEntity();
            for (VkScoreCmpSubRule* detail : object->subRules())
                detail->setDefaultScore(kScore);
            objects.push_back(std::move(object));
        }
    }

    // Looks a record up by name in the sample table of its kind; any kind other than the first
    // three falls through to linetypes. A missing record is reported and an invalid id is
    // returned. The table is closed before returning.
    DnDbObjectId recordId(int32_t kind, const char* name) {
        DnDbSymbolTable* table = nullptr;
        const DnDbObjectId tableId = kind == ObjectKind_Layer       ? sample.db().layerTableId()
                                     : kind == ObjectKind_TextStyle ? sample.db().textStyleTableId()
                                     : kind == ObjectKind_DimStyle  ? sample.db().dimStyleTableId()
                                                                    : sample.db().linetypeTableId();
        DnDbObjectId id;
        if (dnOpenObject(table, tableId, DnDb::kForRead) == Dn::eOk) {
            table->getAt(name, id);
            table->close();
        }
        EXPECT_TRUE(id.isValid()) << name;
        return id;
    }

    // Declared before objects, so the drawing is destroyed after the rule objects whose entity ids
    // refer to it.
    Drawing sample{DataFile("env_sample.dxf")};
    std::vector<std::unique_ptr<VkScoreObjectRule>> objects;
};

TEST_F(EnvDetails, EachRecordGetsTheNameThenItsTablesMembers) {
    for (size_t i = 0; i < objects.size(); ++i) {
        std::vector<int32_t> types;
        for (VkScoreCmpSubRule* detail : objects[i]->subRules()) {
            types.push_back(detail->ruleKind());
            EXPECT_EQ(detail->compareFns().size(), 1u) << kRecords[i].name;
        }
        // Compares whole sequences, so a missing, extra or misplaced detail fails.
        EXPECT_EQ(types, *kRecords[i].members) << kRecords[i].name;
    }
}

// Each exam is the sample with one setting changed: exactly that detail drops to 0.
TEST_F(EnvDetails, ExactlyTheChangedDetailDrops) {
    // The exam name selects env_exam_<name>.dxf. An empty record name with an empty set means that
    // nothing may drop. The near cases mark the tolerance for real values: differences of 0.000005
    // and 0.00001 still match, while 1.0 against 1.00002 does not.
    const struct {
        const char* exam;
        const char* record;
        std::set<int32_t> dropped;
    } cases[] = {
        {"same", "", {}},
        // Records are found ignoring case; the name's own detail compares it with case.
        {"layer_case", "Walls", {19}},
        {"layer_off", "Walls", {20}},
        {"layer_colour", "Walls", {21}},
        {"layer_truecolour", "TrueColour", {21}},
        {"layer_linetype", "Walls", {22}},
        // Unresolved in the sample: matches only an exam layer that is unresolved too.
        {"layer_ltype_resolved", "NoLtype", {22}},
        {"layer_frozen", "Walls", {23}},
        {"layer_locked", "Walls", {24}},
        {"layer_lineweight", "Walls", {25}},
        {"style_font", "Shx", {26}}, // "TXT.shx" against "txt.shx"
        {"style_bigfont", "Shx", {27}},
        {"style_width", "TT", {28}},  // 1.0 against 1.00002
        {"style_width_near", "", {}}, // 1.0 against 1.000005
        {"style_shape", "Shx", {29}},
        {"style_charset", "TT", {30}},
        {"dim_exe", "Named", {31}},
        {"dim_exo", "Named", {32}},
        {"dim_exo_bound", "", {}}, // 0 against 0.00001: the bound is included
        {"dim_arrow", "Named", {33}},
        {"dim_asz_near", "", {}},   // 2.5 against 2.500005
        {"dim_asz", "Named", {34}}, // 2.5 against 2.5001
        {"dim_txsty", "Named", {35}},
        {"dim_txt", "Named", {36}},
        {"dim_gap", "Named", {37}},
        {"dim_tih", "Named", {38}},
        {"dim_soxd", "Named", {39}}, // DIMSOXD differing alone
        {"dim_tmove", "Named", {40}},
        {"dim_scale_near", "", {}}, // 1.0 against 0.999995
        {"dim_scale", "Named", {41}},
        {"dim_tofl", "Named", {42}},
        {"lunits", "", {}}, // a header variable is none of these
    };
    for (const auto& c : cases) {
        DbExamHelp exam;
        const std::string path = DataFile((std::string("env_exam_") + c.exam + ".dxf").c_str());
        ASSERT_TRUE(exam.readDrawing(HrString(path.c_str()))) << c.exam;
        // All objects are scored for every exam, not just the changed one: 42 layer, 24
        // text-style, 26 dimension-style details and 1 linetype detail, 93 in all. This catches a
        // change that leaks into another record.
        for (size_t i = 0; i < objects.size(); ++i) {
            VkScoreObjectRule& object = *objects[i];
            // The object finds its own counterpart in the exam drawing and leaves the result in
            // each detail's achievedScore, which the loop below reads.
            object.computeScore(&exam, nullptr, false);
            const bool changed = std::string(kRecords[i].name) == c.record;
            for (VkScoreCmpSubRule* detail : object.subRules()) {
                // For layer_off, member 20 of Walls must give 0.0 and its six others 2.0, while
                // member 20 of OffLayer keeps its 2.0.
                const bool drops = changed && c.dropped.count(detail->ruleKind());
                EXPECT_EQ(detail->achievedScore(), drops ? 0.0 : kScore)
                    << c.exam << ": " << kRecords[i].name << " member " << detail->ruleKind();
            }
        }
    }
}

TEST_F(EnvDetails, NullAndWrongKindExamObjectsScoreNothing) {
    DbHelp unused;
    // A record of another table for each object, and the layer table itself (no record).
    const DnDbObjectId wrongKind[] = {
        sample.db().layerTableId(),
    };
    // Keyed by the kind under test, but the name belongs to the table chosen as otherKind below,
    // so the two must be changed together. A layer, for example, is handed the text style Shx, and
    // a text style the dimension style Named.
    const std::map<int32_t, const char*> otherRecord = {{ObjectKind_Layer, "Shx"},
                                                        {ObjectKind_TextStyle, "Named"},
                                                        {ObjectKind_DimStyle, "Walls"},
                                                        {ObjectKind_Linetype, "Walls"}};
    for (size_t i = 0; i < objects.size(); ++i) {
        const int32_t kind = kRecords[i].kind;
        const int32_t otherKind = kind == ObjectKind_Layer       ? ObjectKind_TextStyle
                                  : kind == ObjectKind_TextStyle ? ObjectKind_DimStyle
                                                                 : ObjectKind_Layer;
        const DnDbObjectId other = recordId(otherKind, otherRecord.at(kind));
        for (VkScoreCmpSubRule* detail : objects[i]->subRules()) {
            // A null exam object must give 0 without being opened or read.
            EXPECT_EQ(detail->compareSum(nullptr, &unused), 0.0) << detail->ruleKind();
            for (const DnDbObjectId& id : {other, wrongKind[0]}) {
                DnDbObject* object = nullptr;
                // Opened through the base class, so the open succeeds for any kind and it is left
                // to the detail to notice that the object is not its own.
                ASSERT_EQ(dnOpenObject(object, id, DnDb::kForRead), Dn::eOk);
                EXPECT_EQ(detail->compareSum(object, &unused), 0.0)
                    << kRecords[i].name << " member " << detail->ruleKind();
                // Closed after each comparison, because the next detail opens the same id again.
                object->close();
            }
        }
    }
}

// Handed the exam's "walls" directly, only the record name fails: letter case counts.
TEST_F(EnvDetails, RecordNamesCompareWithLetterCase) {
    // Going through compareSum with an opened record bypasses the lookup by name, so this isolates
    // what each detail does with a record whose name differs only in case.
    Drawing exam{DataFile("env_exam_layer_case.dxf")};
    ASSERT_TRUE(exam.isOpen());
    DnDbLayerTable* layers = nullptr;
    ASSERT_EQ(dnOpenObject(layers, exam.db().layerTableId(), DnDb::kForRead), Dn::eOk);
    DnDbObjectId id;
    ASSERT_EQ(layers->getAt("walls", id), Dn::eOk);
    layers->close();
    DnDbObject* walls = nullptr;
    ASSERT_EQ(dnOpenObject(walls, id, DnDb::kForRead), Dn::eOk);
    DbHelp unused;
    // Member 19 alone gives 0.0; the other six layer members do not depend on the name and keep
    // the full score.
    for (VkScoreCmpSubRule* detail : objects[0]->subRules())
        EXPECT_EQ(detail->compareSum(walls, &unused), detail->ruleKind() == 19 ? 0.0 : kScore)
            << detail->ruleKind();
    walls->close();
}

TEST_F(EnvDetails, ValuesTakenFromTheSample) {
    // Finds a detail by record name and type, and gives null when the record or the member is
    // absent.
    auto detailOf = [&](const char* record, int32_t type) -> TableSubRule* {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (std::string(kRecords[i].name) != record)
                continue;
            for (VkScoreCmpSubRule* detail : objects[i]->subRules()) {
                if (detail->ruleKind() == type)
                    return dynamic_cast<TableSubRule*>(detail);
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(detailOf("OffLayer", 20) && detailOf("Walls", 20));
    // Checking the same member on two layers, on in one and off in the other, shows that the flag
    // comes from the record and is not a constant.
    EXPECT_TRUE(detailOf("OffLayer", 20)->flag(0));
    EXPECT_FALSE(detailOf("Walls", 20)->flag(0));
    EXPECT_TRUE(detailOf("FrozenLayer", 23)->flag(0));
    EXPECT_TRUE(detailOf("LockedLayer", 24)->flag(0));
    // Covers both forms of layer colour: an index for Walls and a direct colour for TrueColour.
    EXPECT_EQ(detailOf("Walls", 21)->colour(0).colorIndex(), 1);
    EXPECT_TRUE(detailOf("TrueColour", 21)->colour(0).isByColor());
    EXPECT_EQ(detailOf("Walls", 22)->text(0), HrString("DASHED"));
    // An unresolved linetype is stored as a null text, not an empty one. By contrast, the check on
    // Plain's arrow below only asks for an empty text.
    EXPECT_EQ(detailOf("NoLtype", 22)->text(0).text(), nullptr);
    EXPECT_EQ(detailOf("TrueColour", 25)->integer(0), 50);
    EXPECT_EQ(detailOf("Shx", 26)->text(0), HrString("txt.shx"));
    EXPECT_EQ(detailOf("Shx", 27)->text(0), HrString("gbcbig.shx"));
    EXPECT_EQ(detailOf("Wide", 28)->real(0), 1.5);
    EXPECT_TRUE(detailOf("Shape", 29)->flag(0));
    EXPECT_EQ(detailOf("TT", 30)->integer(0), 134);
    EXPECT_EQ(detailOf("Shx", 30)->integer(0), 0);
    EXPECT_EQ(detailOf("Named", 33)->text(0), HrString("ArrowA"));
    EXPECT_EQ(detailOf("Named", 33)->text(1), HrString("ArrowB"));
    EXPECT_TRUE(detailOf("Plain", 33)->text(0).isEmpty());
    EXPECT_EQ(detailOf("Named", 35)->text(0), HrString("Shx"));
    EXPECT_EQ(detailOf("Plain", 41)->real(0), 2.0);
    EXPECT_EQ(detailOf("Named", 39)->integer(0), 1);
    // Some members carry a real group code, such as 370 for member 25, while others, like this
    // one, carry -10.
    EXPECT_EQ(detailOf("Named", 31)->dxfCode(), -10);
    EXPECT_EQ(detailOf("Walls", 25)->dxfCode(), 370);
    EXPECT_EQ(detailOf("Shx", 30)->dxfCode(), 1017);
}

} // namespace
