// Records of the environment and system-variable details: for each member a filled
// value and the exact bytes after the common record; read back, written back
// byte-identical; refused when the repeated type code is wrong or the body is cut.
#include "tests/rules/tree_fixture.h"

#include <memory>

#include "subrules/LayerRecordSubRules.h"
#include "subrules/SubRuleFamily.h"
#include "subrules/SysVarSubRules.h"

using namespace treetest;

namespace {

// The type code repeated after the common record is a separate argument, so a test can make it
// disagree with the member that reads the record.
Bytes Head(const char* tag, int32_t dxf, int32_t repeatedType) {
    return Bytes().detailHead(tag, dxf, repeatedType);
}

// One record and the member that reads it. The type serves twice, to find the creator and as the
// repeated code in the head, while the body holds only the bytes after the head.
struct Row {
    int32_t type;
    const char* tag;
    int32_t dxf;
    Bytes body;
};

// Appends to a copy of the head and changes neither input, so the same body can be joined to a
// right head and to a wrong one.
std::vector<uint8_t> Join(const Bytes& head, const Bytes& body) {
    std::vector<uint8_t> all = head.bytes();
    all.insert(all.end(), body.bytes().begin(), body.bytes().end());
    return all;
}

// Gets a detail without any drawing object, through the same registry that the program's context
// offers. A code with no registry entry gives null; otherwise the caller owns the new detail.
std::unique_ptr<VkScoreCmpSubRule> Empty(int32_t type) {
    VkTempRule* entry = Context()->subRuleCreators()->findCreator(type);
    return std::unique_ptr<VkScoreCmpSubRule>(entry ? entry->createEmpty() : nullptr);
}

// Writes with version 3 because the tests load their input as version 3; only then can the two
// byte strings be compared directly.
std::vector<uint8_t> Rewritten(VkScoreCmpSubRule* detail) {
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    EXPECT_TRUE(detail->write(&writer));
    return Written(writer);
}

// Member 16 has a row for each form of value: 5001 and 5004 carry one real, 5002 three, 5003 and
// 5010 one integer, 5005 a text, 5006 two integers and 5000 nothing after the type. The 70000 does
// not fit in 16 bits, so a reader that narrowed it would write back 4464 and fail the comparison.
// Empty texts are included because they must survive the round trip too.
const Row kRows[] = {
    {19, "符号表记录名称", 2, Bytes().str("Walls")},
    {20, "图层开关", 62, Bytes().boolean(true)},
    {21, "图层颜色", 62, Bytes().integer(5)},
    {22, "图层线型", 6, Bytes().str("DASHED")},
    {23, "图层冻结", 70, Bytes().boolean(true)},
    {24, "图层锁定", 70, Bytes().boolean(false)},
    {25, "图层线宽", 370, Bytes().integer(50)},
    {26, "文本样式文件名", 3, Bytes().str("txt.shx")},
    {27, "文本样式大字体文件名", 4, Bytes().str("")},
    {28, "文本样式宽度因子", 41, Bytes().dbl(0.8)},
    {29, "文本样式字型", 70, Bytes().boolean(true)},
    {30, "文本样式语言", 1017, Bytes().integer(134)},
    {31, "标注样式尺寸界线超出尺寸线", -10, Bytes().dbl(1.25)},
    {32, "标注样式尺寸界线起点偏移量", -10, Bytes().dbl(0.625)},
    {33, "标注样式箭头", -10, Bytes().str("ArrowA").str("")},
    {34, "标注样式箭头大小", -10, Bytes().dbl(2.5)},
    {35, "标注样式文字样式名", -10, Bytes().str("Shx")},
    {36, "标注样式文字高度", -10, Bytes().dbl(3.5)},
    {37, "标注样式文字从尺寸线偏移", -10, Bytes().dbl(0.625)},
    {38, "标注样式文字对齐", -10, Bytes().boolean(false).boolean(true)},
    {39, "标注样式调整选项", -10, Bytes().integer(3).boolean(true).boolean(false)},
    {40, "标注样式文字位置", -10, Bytes().integer(2)},
    {41, "标注样式特征比例", -10, Bytes().dbl(1.0)},
    {42, "标注样式调整文字", -10, Bytes().boolean(true).boolean(false)},
    // The system variable: its type, then the value the type has.
    {16, "LTSCALE", 0, Bytes().integer(5001).dbl(1.5)},
    {16, "INSBASE", 0, Bytes().integer(5002).dbl(1).dbl(2).dbl(3)},
    {16, "LUNITS", 0, Bytes().integer(5003).integer(-2)},
    {16, "ANGBASE", 0, Bytes().integer(5004).dbl(0.5)},
    {16, "DIMPOST", 0, Bytes().integer(5005).str("mm")},
    {16, "DIMBLK", 0, Bytes().integer(5005).str("")},
    {16, "HANDLE", 0, Bytes().integer(5006).integer(7).integer(9)},
    {16, "MAXSORT", 0, Bytes().integer(5010).integer(70000)},
    {16, "NOSUCHVARIABLE", 0, Bytes().integer(5000)},
};

class EnvRecord : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use the context's
    // registry without checking it again.
    void SetUp() override { ASSERT_NE(Context(), nullptr); }
};

TEST_F(EnvRecord, BytesReadBackAndWriteBackIdentical) {
    for (const Row& row : kRows) {
        const std::vector<uint8_t> bytes = Join(Head(row.tag, row.dxf, row.type), row.body);
        VkScoreRuleFiler reader(true);
        ASSERT_TRUE(LoadBytes(reader, bytes, 3));
        auto detail = Empty(row.type);
        ASSERT_TRUE(detail) << row.type;
        ASSERT_TRUE(detail->read(&reader)) << row.tag;
        // A successful read installs exactly one compare function; without one the detail could
        // hold the right value and still score nothing.
        EXPECT_EQ(detail->compareFns().size(), 1u) << row.tag;
        EXPECT_EQ(detail->getTag(), HrString(row.tag));
        EXPECT_EQ(Rewritten(detail.get()), bytes) << row.tag;
        // A copy made into a fresh detail writes the same record.
        auto copy = Empty(row.type);
        // The copy has read nothing itself, so identical bytes show that copyFrom carries over the
        // head fields as well as the value.
        copy->copyFrom(detail.get());
        EXPECT_EQ(Rewritten(copy.get()), bytes) << row.tag;
    }
}

// Each row is damaged in one way at a time, so a refusal can be traced to either the repeated code
// or the missing byte.
TEST_F(EnvRecord, WrongRepeatedTypeOrCutBodyIsRefused) {
    for (const Row& row : kRows) {
        const std::vector<uint8_t> good = Join(Head(row.tag, row.dxf, row.type), row.body);
        // The wrong code is 19, or 20 when the row itself is 19, so it differs from the right one
        // in each row. Both are codes of real members, which means the refusal must come from the
        // mismatch. The second case drops just the last byte; for the variable of type 5000 that
        // already cuts the type code.
        const std::vector<uint8_t> cases[] = {
            Join(Head(row.tag, row.dxf, row.type == 19 ? 20 : 19), row.body),
            std::vector<uint8_t>(good.begin(), good.end() - 1),
        };
        for (const std::vector<uint8_t>& bytes : cases) {
            VkScoreRuleFiler reader(true);
            ASSERT_TRUE(LoadBytes(reader, bytes, 3));
            auto detail = Empty(row.type);
            EXPECT_FALSE(detail->read(&reader)) << row.tag;
            // A refused detail must stay without a compare function, so that a partly read value
            // cannot earn points.
            EXPECT_TRUE(detail->compareFns().empty()) << row.tag;
        }
    }
}

// The layer colour travels as its colour number: only the low 16 bits are kept.
TEST_F(EnvRecord, LayerColourKeepsTheLow16Bits) {
    VkScoreRuleFiler reader(true);
    // 0x7FFF0003 has the low half 0x0003, so the colour number is 3 and the high half 0x7FFF is
    // lost. Writing therefore gives a plain 3 and not the bytes that were read.
    ASSERT_TRUE(LoadBytes(reader, Join(Head("图层颜色", 62, 21), Bytes().integer(0x7FFF0003)), 3));
    LayerTabRecColorSubRule detail;
    ASSERT_TRUE(detail.read(&reader));
    EXPECT_EQ(detail.colour(0).colorIndex(), 3);
    EXPECT_EQ(Rewritten(&detail), Join(Head("图层颜色", 62, 21), Bytes().integer(3)));
}

// A type the member does not know has no value: nothing more is read, and it never
// matches; a copy turns it into 5000.
TEST_F(EnvRecord, UnknownVariableTypeReadsNothingMore) {
    Bytes body;
    body.integer(4242);
    std::vector<uint8_t> bytes = Join(Head("ODD", 0, 16), body);
    // The record is saved before the extra integer is appended, since the rewritten detail is
    // compared with the record alone.
    const std::vector<uint8_t> record = bytes;
    const Bytes next = Bytes().integer(77);
    bytes.insert(bytes.end(), next.bytes().begin(), next.bytes().end());
    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(LoadBytes(reader, bytes, 3));
    SysVarSubRule detail;
    ASSERT_TRUE(detail.read(&reader));
    int32_t following = 0;
    // The 77 stands directly behind the type code. If the detail had tried to read a value for
    // 4242, it would have consumed these bytes and this read would fail or give something else.
    ASSERT_TRUE(reader.ReadInt(following));
    EXPECT_EQ(following, 77);
    EXPECT_EQ(detail.value().restype, 4242);
    // The detail itself keeps the unknown code and writes it back unchanged; only copying replaces
    // it.
    EXPECT_EQ(Rewritten(&detail), record);
    SysVarSubRule copy;
    copy.copyFrom(&detail);
    EXPECT_EQ(copy.value().restype, kDnRtNone);
    DbHelp unbound;
    EXPECT_EQ(detail.compareSum(nullptr, &unbound), 0.0);
}

// This creator accepts only null, because a system variable is found by its name and not taken
// from a drawing object.
TEST_F(EnvRecord, SystemVariableCreatorTakesNoObject) {
    EXPECT_NE(std::unique_ptr<VkScoreCmpSubRule>(SysVarSubRule::create(nullptr)), nullptr);
    DnDbDatabase db(true);
    DnDbObject* layers = nullptr;
    ASSERT_EQ(dnOpenObject(layers, db.layerTableId(), DnDb::kForRead), Dn::eOk);
    EXPECT_EQ(SysVarSubRule::create(layers), nullptr);
    EXPECT_EQ(SymbolTabRecNameSubRule::create(layers), nullptr); // a table, not a record
    layers->close();
    // A new detail has neither name nor value until it is read or initialised from a name.
    SysVarSubRule fresh;
    EXPECT_TRUE(fresh.getTag().isEmpty());
    EXPECT_EQ(fresh.value().restype, kDnRtNone);
}

// Every member is created by its code with its display name and a full score of 1,
// and the options find it under its item name.
TEST_F(EnvRecord, MembersByCodeAndItemName) {
    // The item name is the key for the lookup, the tag is what a new detail shows. They differ for
    // 20 to 26, as in 层表关闭 against 图层开关, so one cannot stand in for the other. Member 16 starts
    // with an empty tag because its tag is the name of the variable.
    const struct {
        int32_t type;
        const char* itemName;
        const char* tag;
    } members[] = {
        {16, "系统变量", ""},
        {19, "符号表记录名称", "符号表记录名称"},
        {20, "层表关闭", "图层开关"},
        {21, "层表颜色", "图层颜色"},
        {22, "层表线型", "图层线型"},
        {23, "层表冻结", "图层冻结"},
        {24, "层表锁定", "图层锁定"},
        {25, "层表线宽", "图层线宽"},
        {26, "文字样式文件名", "文本样式文件名"},
        {27, "文本样式大字体文件名", "文本样式大字体文件名"},
        {28, "文本样式宽度因子", "文本样式宽度因子"},
        {29, "文本样式字型", "文本样式字型"},
        {30, "文本样式语言", "文本样式语言"},
        {31, "标注样式尺寸界线超出尺寸线", "标注样式尺寸界线超出尺寸线"},
        {32, "标注样式尺寸界线起点偏移量", "标注样式尺寸界线起点偏移量"},
        {33, "标注样式箭头", "标注样式箭头"},
        {34, "标注样式箭头大小", "标注样式箭头大小"},
        {35, "标注样式文字样式名", "标注样式文字样式名"},
        {36, "标注样式文字高度", "标注样式文字高度"},
        {37, "标注样式文字从尺寸线偏移", "标注样式文字从尺寸线偏移"},
        {38, "标注样式文字对齐", "标注样式文字对齐"},
        {39, "标注样式调整选项", "标注样式调整选项"},
        {40, "标注样式文字位置", "标注样式文字位置"},
        {41, "标注样式特征比例", "标注样式特征比例"},
        {42, "标注样式调整文字", "标注样式调整文字"},
    };
    for (const auto& m : members) {
        auto detail = Empty(m.type);
        ASSERT_TRUE(detail) << m.type;
        EXPECT_EQ(detail->ruleKind(), m.type);
        EXPECT_EQ(detail->getTag(), HrString(m.tag)) << m.type;
        EXPECT_EQ(detail->score(), 1.0);
        EXPECT_TRUE(detail->compareFns().empty());
        SubRuleCreatorFn creator = nullptr;
        int32_t type = 0;
        ASSERT_TRUE(FindSubRuleCreatorByItemName(HrString(m.itemName), creator, type)) << m.type;
        EXPECT_EQ(type, m.type);
        // Both routes, by code and by item name, must end at the same creator function.
        EXPECT_EQ(creator, Context()->subRuleCreators()->findCreator(m.type)->creator());
    }
}

} // namespace
