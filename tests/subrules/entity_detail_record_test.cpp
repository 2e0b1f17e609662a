// Records of the text, multiline-text, attribute, hatch, polyline, ellipse and
// block-reference details: the bytes after the common record, read-back and refused
// records, and the text cut that keeps rule files writable.
#include "tests/rules/tree_fixture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbMText.h"
#include "platform/db/entities/DnDbText.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "subrules/MemberTable.h"

using namespace treetest;

namespace {

// Expected bytes of the common record up to and including the detail's type code; the caller
// appends the body straight after. The dxf argument is the group code the record carries, and the
// two points and the double stay zero for every case. A change to the common record's layout has
// to be mirrored here, or every case below fails at once.
Bytes Head(const char* tag, int32_t dxf, int32_t type) {
    Bytes b;
    b.base(tag, 1.0, false)
        .ruleType(4)
        .integer(dxf)
        .dbl(0.0)
        .point(0, 0, 0)
        .point(0, 0, 0)
        .ruleType(type);
    return b;
}

// Appends one planar point and returns the same builder, so calls nest: the innermost call runs
// first and its point comes first in the bytes.
Bytes& Point2d(Bytes& b, double x, double y) {
    return b.i32(10).f64(x).f64(y);
}

// Writes the detail at version 3, the version the tests also give LoadBytes, so written and loaded
// bytes can be compared directly. A failed write is reported with EXPECT, because ASSERT cannot be
// used in a function that returns a value; whatever was written by then is still returned.
std::vector<uint8_t> Record(VkScoreCmpSubRule* detail) {
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    EXPECT_TRUE(detail->write(&writer));
    return Written(writer);
}

// Builds a detail from the creator registered for the type, without any entity, so it holds only
// its initial values. The caller owns the result. An unregistered type is reported and gives a
// null pointer.
std::unique_ptr<VkScoreCmpSubRule> Fresh(int32_t type) {
    VkTempRule* entry = Context()->subRuleCreators()->findCreator(type);
    EXPECT_NE(entry, nullptr) << type;
    return std::unique_ptr<VkScoreCmpSubRule>(entry ? entry->createEmpty() : nullptr);
}

// One row of the byte table: the two complete records expected of one detail type, common part
// included.
struct RecordCase {
    int32_t type;
    Bytes filled; // a record with values in every field
    Bytes fresh;  // a new detail's record: its initial values
};

// The table that most tests here run through: types 46 to 48, 50 and 54 to 98, which makes 49
// rows. A new detail type needs a row with both bodies, its fields in the order the detail writes
// them.
std::vector<RecordCase> Cases() {
    auto filled = [](int32_t type, const char* tag, int32_t dxf) { return Head(tag, dxf, type); };
    // A detail made without an entity has the same tag as a filled one but group code 0, so the
    // two heads differ in that field.
    auto fresh = [](int32_t type, const char* tag) { return Head(tag, 0, type); };
    std::vector<RecordCase> c;
    // Starts each record with its own head and lets the two callbacks append the bodies, so a row
    // states only what follows the type code.
    auto add = [&](int32_t type, const char* tag, int32_t dxf, auto body, auto initial) {
        Bytes f = filled(type, tag, dxf);
        body(f);
        Bytes n = fresh(type, tag);
        initial(n);
        c.push_back({type, f, n});
    };
    // These helpers make the callbacks for one-field bodies. They capture by value because the
    // returned callback runs after the helper's own parameters are gone.
    auto d1 = [](double v) { return [v](Bytes& b) { b.dbl(v); }; };
    auto i1 = [](int32_t v) { return [v](Bytes& b) { b.integer(v); }; };
    auto b1 = [](bool v) { return [v](Bytes& b) { b.boolean(v); }; };
    auto s1 = [](const char* v) { return [v](Bytes& b) { b.str(v); }; };
    auto p1 = [](double x, double y, double z) { return [=](Bytes& b) { b.point(x, y, z); }; };
    // Fresh integers are mostly -1, which keeps "not set" apart from a real 0 such as the first
    // value here. Counts are different and start at 0, as in rows 81 and 83.
    add(
        46, "多段线顶点", 6, [](Bytes& b) { b.integer(0).integer(3); },
        [](Bytes& b) { b.integer(-1).integer(-1); });
    add(47, "二维多段线标高", 30, d1(2.0), d1(0.0));
    add(48, "二维多段线厚度", 39, d1(0.5), d1(0.0));
    add(
        50, "多段线长度", -10, [](Bytes& b) { b.integer(1).dbl(4.5); },
        [](Bytes& b) { b.integer(-1).dbl(0.0); });
    add(54, "文字对齐点", 10, d1(5.0), d1(0.0));
    add(55, "文字高度", 40, d1(2.5), d1(0.0));
    add(
        56, "文字对正类型", 72, [](Bytes& b) { b.integer(2).integer(1); },
        [](Bytes& b) { b.integer(-1).integer(-1); });
    add(
        57, "文字镜像方式", 71, [](Bytes& b) { b.boolean(true).boolean(false); },
        [](Bytes& b) { b.boolean(false).boolean(false); });
    add(58, "文字倾斜角", 51, d1(0.26), d1(0.0));
    add(59, "文字旋转角", 50, d1(0.52), d1(0.0));
    add(60, "文字所用文字样式", 7, s1("Named"), s1(""));
    add(61, "文字内容", 1, s1("Hello 文字"), s1(""));
    add(
        62, "多行文字高度信息", -10, [](Bytes& b) { b.dbl(2.5).dbl(2.1).dbl(0.7); },
        [](Bytes& b) { b.dbl(0).dbl(0).dbl(0); });
    add(63, "多行文字文字样式", 7, s1("Named"), s1(""));
    add(64, "多行文字附着点信息", -10, i1(5), i1(-1));
    add(
        65, "多行文字背景信息", -10,
        [](Bytes& b) {
            // 0xC3000003 does not fit a positive int32_t; the cast turns it into -1023410173, so
            // this row also proves that a negative integer survives the round trip.
            b.boolean(true).integer(int32_t(0xC3000003u)).integer(0x02000040).dbl(1.5);
        },
        [](Bytes& b) { b.boolean(false).integer(-1).integer(-1).dbl(1.0); });
    // In the source the backslash is escaped, so the text holds a single backslash followed by P.
    // The record has to keep such format codes as they are, not turn them into line breaks.
    add(66, "多行文字内容", 1, s1("First\\Pline"), s1(""));
    add(67, "多行文字X轴方向", -10, p1(0.8, 0.6, 0), p1(0, 0, 0));
    add(68, "多行文字图形方向", -10, i1(3), i1(-1));
    add(
        69, "多行文字列信息", -10,
        [](Bytes& b) { b.integer(2).boolean(true).boolean(false).dbl(1.25); },
        [](Bytes& b) { b.integer(0).boolean(false).boolean(false).dbl(0.0); });
    add(70, "多行文字旋转角度", -10, d1(0.6435), d1(0.0));
    add(71, "填充是否关联对象", -10, b1(true), b1(false));
    add(72, "填充标高", -10, d1(5.0), d1(0.0));
    add(73, "填充图案角度", -10, d1(0.785), d1(0.0));
    add(74, "填充图案名称", -10, s1("ANSI31"), s1(""));
    add(75, "填充图案是否双向", -10, b1(true), b1(false));
    add(76, "填充图案类型", -10, i1(1), i1(-1));
    // Scale and spacing start at 1.0 and not at 0.0 like the other doubles of the hatch rows.
    add(77, "填充图案比例", -10, d1(2.0), d1(1.0));
    add(78, "填充图案间距", -10, d1(3.0), d1(1.0));
    add(79, "填充风格", -10, i1(1), i1(-1));
    add(80, "是否实体图案填充", -10, b1(true), b1(false));
    add(81, "填充边界数", -10, i1(2), i1(0));
    add(82, "优化多段线标高", 30, d1(1.0), d1(0.0));
    add(83, "优化多段线顶点数", -10, i1(3), i1(0));
    add(84, "优化多段线是否闭合", -10, b1(true), b1(false));
    // Filled and fresh bodies are equal here; only the group code in the head, -10 against 0,
    // tells the two records apart.
    add(85, "优化多段线是否只包含线段", -10, b1(false), b1(false));
    // The body is a vertex count followed by that many points: 3, then (-3,-1), (1,-1) and (1,1).
    // A fresh detail has no vertices, so its body is the count 0 alone.
    add(
        86, "优化多段线点数据", -10,
        [](Bytes& b) { Point2d(Point2d(Point2d(b.integer(3), -3, -1), 1, -1), 1, 1); }, i1(0));
    add(87, "优化多段线法向", -10, p1(0, 0, -1), p1(0, 0, 0));
    add(88, "椭圆半径", -10, d1(0.5), d1(0.0));
    add(
        89, "椭圆轴", -10, [](Bytes& b) { b.point(3, 4, 0).point(-2, 1.5, 0); },
        [](Bytes& b) { b.point(0, 0, 0).point(0, 0, 0); });
    add(
        90, "椭圆起终角度", -10, [](Bytes& b) { b.dbl(0.27).dbl(1.2); },
        [](Bytes& b) { b.dbl(0).dbl(0); });
    add(91, "椭圆法向", -10, p1(0, 0, -1), p1(0, 0, 0));
    add(92, "块引用名称", -10, s1("BLK"), s1(""));
    add(93, "块引用法向", -10, p1(0, 0.6, 0.8), p1(0, 0, 0));
    add(94, "块引用旋转角度", -10, d1(0.52), d1(0.0));
    add(
        95, "块引用缩放比例", -10, [](Bytes& b) { b.dbl(2).dbl(3).dbl(4); },
        [](Bytes& b) { b.dbl(0).dbl(0).dbl(0); });
    add(
        96, "属性文字多行文字信息", -10, [](Bytes& b) { b.boolean(true).str("Room\\P101"); },
        [](Bytes& b) { b.boolean(false).str(""); });
    add(
        97, "属性文字标志", -10,
        [](Bytes& b) { b.boolean(true).boolean(true).boolean(false).boolean(true).boolean(true); },
        [](Bytes& b) {
            for (int i = 0; i < 5; ++i)
                b.boolean(false);
        });
    add(98, "属性文字标签", -10, s1("TAG1"), s1(""));
    return c;
}

} // namespace

TEST(EntityDetailRecords, FilledAndFreshBytesOfEachMember) {
    ASSERT_NE(Context(), nullptr);
    const std::vector<RecordCase> cases = Cases();
    // Keeps a row from being dropped unnoticed, since the loop would simply pass with fewer cases.
    // Change the number together with the table.
    ASSERT_EQ(cases.size(), 49u);
    for (const RecordCase& c : cases) {
        auto fresh = Fresh(c.type);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(Record(fresh.get()), c.fresh.bytes()) << c.type;
        // A fresh detail has nothing to compare yet; the compare function appears only once a
        // record has been read, as checked after the read below.
        EXPECT_TRUE(fresh->compareFns().empty()) << c.type;

        VkScoreRuleFiler reader(true);
        ASSERT_TRUE(LoadBytes(reader, c.filled.bytes(), 3));
        auto loaded = Fresh(c.type);
        ASSERT_TRUE(loaded->read(&reader)) << c.type;
        EXPECT_EQ(loaded->compareFns().size(), 1u) << c.type;
        // Writing the loaded detail again must give the input bytes, which proves that each field
        // was read into its place and none was lost or reordered.
        EXPECT_EQ(Record(loaded.get()), c.filled.bytes()) << c.type;

        // A copy carries the values and the compare function.
        auto copy = Fresh(c.type);
        copy->copyFrom(loaded.get());
        EXPECT_EQ(Record(copy.get()), c.filled.bytes()) << c.type;
        EXPECT_EQ(copy->compareFns(), loaded->compareFns()) << c.type;
    }
}

TEST(EntityDetailRecords, WrongRepeatedTypeOrCutBodyIsRefused) {
    ASSERT_NE(Context(), nullptr);
    for (const RecordCase& c : Cases()) {
        // Read by the next member: its repeated code differs (a 72 record read as 73).
        const int32_t other = c.type == 98 ? 97 : c.type == 48 ? 50 : c.type + 1;
        const std::vector<uint8_t> good = c.filled.bytes();
        // Dropping just the last byte leaves the head and all earlier fields whole, so the read
        // can only fail in the final field of the body.
        std::vector<uint8_t> cut(good.begin(), good.end() - 1);
        const struct {
            const char* what;
            std::vector<uint8_t> bytes;
            int32_t type;
        } refused[] = {
            {"another member's code", good, other},
            {"cut body", cut, c.type},
        };
        for (const auto& r : refused) {
            VkScoreRuleFiler reader(true);
            ASSERT_TRUE(LoadBytes(reader, r.bytes, 3));
            // Fresh's result is used unchecked, so every type read here needs a creator. That
            // includes 51, which has no row of its own but is what a type 50 record is read as.
            auto detail = Fresh(r.type);
            EXPECT_FALSE(detail->read(&reader)) << c.type << " " << r.what;
            // A refused read must also leave the detail without a compare function, so a half-read
            // record cannot go on to score anything.
            EXPECT_TRUE(detail->compareFns().empty()) << c.type << " " << r.what;
        }
    }
}

// A text beyond what a rule-file string holds (2047 code-page units) is cut at the
// limit, never inside a character, so the record stays writable; the detail then
// compares the texts up to the limit.
TEST(EntityDetailRecords, LongTextsAreCutSoTheRecordStaysWritable) {
    ASSERT_NE(Context(), nullptr);
    // With 2046 single-unit letters, the two-unit character would take units 2047 and 2048. One
    // unit is still free, but half a character may not be stored, so the whole character goes and
    // 2046 units remain.
    const std::string head(2046, 'a');
    DnDbText sample;
    sample.setTextString(head + "中" + "tail"); // the character would end at 2048
    auto detail = std::unique_ptr<VkScoreCmpSubRule>(
        Context()->subRuleCreators()->findCreator(61)->create(&sample));
    ASSERT_TRUE(detail);
    DnDbExtents box;
    detail->initFromEntity(&sample, box);
    auto* text = dynamic_cast<TableSubRule*>(detail.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->text(0).text()), head);
    VkScoreRuleFiler writer(false);
    writer.setVersion(3);
    EXPECT_TRUE(detail->write(&writer));

    // The first three exams agree with the stored 2046 units and score in full, whatever follows.
    // The last has the same length as the stored text but ends in another letter, inside the
    // limit, so it scores 0.
    const struct {
        std::string exam;
        double score;
    } exams[] = {
        {head + "中" + "tail", 1.0},
        {head + "中" + "other", 1.0}, // differs only beyond the limit
        {head, 1.0},
        {std::string(2045, 'a') + "b", 0.0},
    };
    for (const auto& e : exams) {
        DnDbText exam;
        exam.setTextString(e.exam);
        // No score was set on this detail, so a full match is worth 1.0. The message prints the
        // length, as the texts themselves are too long to be readable.
        EXPECT_DOUBLE_EQ(detail->compareSum(&exam, UnusedDrawing()), e.score) << e.exam.size();
    }

    DnDbMText mtext;
    // Every character here is one unit, so none straddles the limit and the cut falls at exactly
    // 2047.
    mtext.setContents(std::string(3000, 'x'));
    auto contents = std::unique_ptr<VkScoreCmpSubRule>(
        Context()->subRuleCreators()->findCreator(66)->create(&mtext));
    contents->initFromEntity(&mtext, box);
    EXPECT_EQ(dynamic_cast<TableSubRule*>(contents.get())->text(0).length(), 2047);
    VkScoreRuleFiler mtextWriter(false);
    mtextWriter.setVersion(3);
    EXPECT_TRUE(contents->write(&mtextWriter));
}

// The golden rule file (data/make_detail_rule_file.py, also a fuzz seed): one object of
// every kind with every detail of its kind.
TEST(EntityDetailRecords, GoldenRuleFileReloadsAndSavesByteIdentically) {
    ASSERT_NE(Context(), nullptr);
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path folder = fs::temp_directory_path() / ("orv_golden_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy_file(DataFile("entity_sample.dxf"), folder / "A1.dxf");
    // The rule file is copied next to the drawing because loadRuleFile is given only the bare name
    // "G" below, while the save uses a full path.
    fs::copy_file(DataFile("entity_details.rules"), folder / "G");
    auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    {
        // The inner scope destroys the sample before the files are compared and the folder is
        // removed.
        VkScoreSampleRule sample(HrString((folder / "A1.dxf").string().c_str()));
        ASSERT_TRUE(sample.loadRuleFile(HrString("G")));
        std::set<int32_t> types;
        ASSERT_EQ(sample.scoreRules().size(), 1u);
        for (VkScoreObjectRule* object : sample.scoreRules()[0]->objectRules()) {
            for (VkScoreCmpSubRule* detail : object->subRules()) {
                types.insert(detail->ruleKind());
                EXPECT_EQ(detail->compareFns().size(), 1u) << detail->ruleKind();
            }
        }
        // A set counts a type as 0 or 1, so this asks that every type of the table occurs at least
        // once in the golden file. A new row in Cases therefore needs a matching detail in that
        // file.
        for (const RecordCase& c : Cases())
            EXPECT_EQ(types.count(c.type), 1u) << c.type;
        ASSERT_TRUE(sample.saveRuleFile(HrString((folder / "G2").string().c_str()), true));
    }
    EXPECT_EQ(bytesOf(folder / "G2"), bytesOf(folder / "G"));
    fs::remove_all(folder);
}

// A damaged vertex count is not trusted: nothing is reserved by it, and the read
// fails at the first point that is not there.
TEST(EntityDetailRecords, DamagedVertexCountFailsAtTheFirstMissingPoint) {
    ASSERT_NE(Context(), nullptr);
    Bytes bytes = Head("优化多段线点数据", -10, 86);
    // The count claims 2147483647 points, the largest int32_t, but only one follows. Loading the
    // bytes still succeeds; the read takes the first point and must fail on the second.
    Point2d(bytes.integer(2147483647), 1, 2);
    VkScoreRuleFiler reader(true);
    ASSERT_TRUE(LoadBytes(reader, bytes.bytes(), 3));
    auto detail = Fresh(86);
    EXPECT_FALSE(detail->read(&reader));
    EXPECT_TRUE(detail->compareFns().empty());
}

// A background colour or transparency the text cannot give stays -1 on both sides, so
// it matches only texts that cannot give theirs either.
TEST(EntityDetailRecords, UnreadableBackgroundColourMatchesOnlyItsLike) {
    ASSERT_NE(Context(), nullptr);
    DnDbMText sample;
    auto detail = std::unique_ptr<VkScoreCmpSubRule>(
        Context()->subRuleCreators()->findCreator(65)->create(&sample));
    DnDbExtents box;
    detail->initFromEntity(&sample, box);
    auto* background = dynamic_cast<TableSubRule*>(detail.get());
    ASSERT_NE(background, nullptr);
    // Columns 1 and 2 keep -1 from the plain text, and column 3 keeps the scale 1.0, the same
    // values as a fresh type 65 record.
    EXPECT_EQ(background->integer(1), -1);
    EXPECT_EQ(background->integer(2), -1);
    EXPECT_DOUBLE_EQ(background->real(3), 1.0);
    DnDbMText same;
    EXPECT_DOUBLE_EQ(detail->compareSum(&same, UnusedDrawing()), 1.0);
    DnDbMText coloured;
    // Adding a colour only to the exam makes its value differ from the sample's -1, and that one
    // difference takes the whole detail to 0.
    coloured.record().append(63, "3");
    EXPECT_DOUBLE_EQ(detail->compareSum(&coloured, UnusedDrawing()), 0.0);
}

// A style or block record that cannot be opened gives no name: the sample stores none,
// and an exam that cannot name its record scores 0 even against that.
TEST(EntityDetailRecords, UnresolvedRecordNamesNeverMatch) {
    ASSERT_NE(Context(), nullptr);
    DnDbText text; // in no drawing: its style id is null
    DnDbBlockReference reference;
    const struct {
        int32_t type;
        DnDbObject* object;
    } cases[] = {{60, &text}, {92, &reference}};
    for (const auto& c : cases) {
        auto detail = std::unique_ptr<VkScoreCmpSubRule>(
            Context()->subRuleCreators()->findCreator(c.type)->create(c.object));
        ASSERT_TRUE(detail) << c.type;
        DnDbExtents box;
        detail->initFromEntity(c.object, box);
        EXPECT_EQ(dynamic_cast<TableSubRule*>(detail.get())->text(0).text(), nullptr) << c.type;
        // The compare function is present, so the 0 below comes from the comparison itself and not
        // from a detail that has nothing to compare.
        EXPECT_EQ(detail->compareFns().size(), 1u) << c.type;
        // The exam is the very object the sample was taken from. Even so it scores 0: two missing
        // names do not count as equal.
        EXPECT_DOUBLE_EQ(detail->compareSum(c.object, UnusedDrawing()), 0.0) << c.type;
    }
}
