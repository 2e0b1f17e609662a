// The bundled class graded as the README says (scripts/run.sh), on a copy of data/ in a
// sandbox: the scores printed, the tables, the binary result file, the workbook and the
// marked copies, each against the scores worked out by hand in data/示例班级/README.md.
#include "ResultReadBack.h"
#include "VkoReader.h"

#include "platform/db/DnDb.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/DnResBuf.h"
#include "platform/db/entities/DnDbCircle.h"
#include "platform/db/entities/DnDbLine.h"
#include "platform/db/entities/DnDbText.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFull = "完全匹配(SCORE_VALID)";
constexpr const char* kPart = "部分匹配(SCORE_PART_VALID)";
constexpr const char* kGrey = "UNDISPOSED";

// One paper of the class: its item scores and the entities its marked copy shows as
// matched only in part (every other scored entity is matched in full).
struct Paper {
    const char* file;
    bool drawing;
    float outline, bigHole, smallHole;
    std::vector<const char*> partial;
};

const Paper kPapers[] = {
    {"01-完全相同.dxf", true, 20, 10, 10, {}},
    {"02-缺少上边.dxf", true, 15, 10, 10, {}},
    {"03-大孔图层错误.dxf", true, 20, 8, 10, {"big hole"}},
    {"04-上边颜色错误.dxf", true, 19, 10, 10, {"top"}},
    {"05-小孔尺寸错误.dxf", true, 20, 10, 8, {"small hole"}},
    {"06-不是图纸.dxf", false, 0, 0, 0, {}},
};
const char* const kItems[] = {"外形", "大孔", "小孔"};
const float kItemFull[] = {20, 10, 10};

float Total(const Paper& p) {
    return p.outline + p.bigHole + p.smallHole;
}
float ItemScore(const Paper& p, int item) {
    const float scores[] = {p.outline, p.bigHole, p.smallHole};
    return scores[item];
}
std::string Stem(const std::string& file) {
    return file.substr(0, file.rfind('.'));
}
using readback::ReadAll;
using readback::Text;

// A text style of the class's drawings writes in a Chinese TrueType font, recorded with the
// font file and the font description as CAD programs record it.
void ExpectFangSong(DnDbTextStyleTable* styles, const char* name) {
    SCOPED_TRACE(name);
    DnDbTextStyleTableRecord* style = nullptr;
    ASSERT_EQ(styles->getAt(name, style, DnDb::kForRead), Dn::eOk);
    std::string file, typeface;
    bool bold = true, italic = true;
    int charset = 0, pitchAndFamily = 0;
    EXPECT_EQ(style->fileName(file), Dn::eOk);
    EXPECT_EQ(file, "simfang.ttf");
    EXPECT_EQ(style->font(typeface, bold, italic, charset, pitchAndFamily), Dn::eOk);
    style->close();
    EXPECT_EQ(typeface, "仿宋");
    EXPECT_EQ(charset, 134); // GB2312
    EXPECT_FALSE(bold || italic);
}

// A drawing of the class is drawn in millimetres (so another CAD program prints it on a
// sheet, not on one of 420 m) and writes its text in a Chinese font. The title's style is
// named after a font with Chinese letters that programs drawing by the style's name have.
void ExpectMillimetresAndChineseText(const fs::path& drawing) {
    SCOPED_TRACE(drawing.string());
    DnDbDatabase db(false, true);
    ASSERT_EQ(db.readDxfFile(drawing.c_str()), Dn::eOk);
    for (auto [name, value] : {std::pair{"INSUNITS", 4}, {"MEASUREMENT", 1}}) {
        DnResBuf rb;
        ASSERT_EQ(db.getHeaderVar(name, rb), Dn::eOk) << name;
        EXPECT_EQ(rb.resval.rint, value) << name;
    }
    DnDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db.getTextStyleTable(styles, DnDb::kForRead), Dn::eOk);
    ExpectFangSong(styles, "Standard");
    ExpectFangSong(styles, "unicode");
    styles->close();
    std::vector<std::string> titleStyles;
    DnDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(dnOpenObject(model, db.modelSpaceId(), DnDb::kForRead), Dn::eOk);
    DnDbBlockTableRecordIterator* it = nullptr;
    model->newIterator(it);
    for (; !it->done(); it->step()) {
        DnDbObjectId id;
        it->getEntityId(id);
        DnDbText* text = nullptr;
        if (dnOpenObject(text, id, DnDb::kForRead) != Dn::eOk)
            continue;
        if (text->textString() == "底板")
            titleStyles.push_back(text->textStyleName());
        text->close();
    }
    delete it;
    model->close();
    EXPECT_EQ(titleStyles, std::vector<std::string>{"unicode"});
}

class ClassRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "orv_class_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        sRoot = pattern;
        fs::copy(fs::path(ORV_SOURCE_DIR) / "data", sRoot / "data", fs::copy_options::recursive);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each run has its own folders: the plug-in's one-instance lock lives in the runtime one.
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR", "XDG_RUNTIME_DIR"}) {
            fs::create_directories(sRoot / name);
            fs::permissions(sRoot / name, fs::perms::owner_all);
            env.insert(name, QString::fromStdString((sRoot / name).string()));
        }
        env.insert("ORV_BIN", QString::fromStdString(fs::path(ORV_HOST_PROGRAM).parent_path()));
        env.insert("ORV_DATA", QString::fromStdString((sRoot / "data").string()));
        env.insert("ORV_OUT", QString::fromStdString(Out().string()));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(
            QString::fromStdString((fs::path(ORV_SOURCE_DIR) / "scripts" / "run.sh").string()), {});
        ASSERT_TRUE(run.waitForFinished(300000));
        sPrinted = run.readAllStandardOutput().toStdString();
        sErrors = run.readAllStandardError().toStdString();
        sStatus = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(sRoot, ignored);
    }

    static fs::path Out() { return sRoot / "out"; }
    // The run's own folder, which the output folder links to: the papers' paths name it.
    static fs::path Run() { return fs::canonical(Out()); }
    static fs::path Export() { return Out() / "成绩" / "底板_成绩总表"; }

    static fs::path sRoot;
    static std::string sPrinted, sErrors;
    static int sStatus;
};

fs::path ClassRun::sRoot;
std::string ClassRun::sPrinted;
std::string ClassRun::sErrors;
int ClassRun::sStatus = -1;

TEST_F(ClassRun, PrintsEachPaperWithItsScore) {
    ASSERT_EQ(sStatus, 0) << sPrinted << sErrors;
    std::string expected;
    // A paper the host could not read carries the host's reason.
    for (const Paper& p : kPapers)
        expected += std::string(p.file) + "\t" + Text(Total(p)) + " / 40.00" +
                    (p.drawing ? "" : "\t不是 DXF 图纸") + "\n";
    EXPECT_EQ(sPrinted.substr(0, expected.size()), expected) << sPrinted << sErrors;
    EXPECT_NE(sPrinted.find(Out().string() + "/成绩"), std::string::npos) << sPrinted;
    // The shipped class is as it was: nothing was written into it.
    for (const auto& entry : fs::recursive_directory_iterator(sRoot / "data" / "示例班级"))
        EXPECT_EQ(entry.path().filename().string().rfind("匹配查询-", 0), std::string::npos)
            << entry.path();
}

// The binary result file read back: one paper per paper of the class, in name order,
// each item with its hand-worked score.
TEST_F(ClassRun, BinaryResultFileHoldsEveryPaper) {
    vko::Node root;
    ASSERT_TRUE(vko::Reader((Export() / "底板_成绩总表.vko").string()).read(root));
    EXPECT_EQ(root.typeName, "ScoreResultData");
    EXPECT_EQ(root.name, "底板.dxf");
    EXPECT_EQ(fs::path(root.sample).filename(), "底板.dxf");
    ASSERT_EQ(root.children.size(), std::size(kPapers));
    for (size_t i = 0; i < std::size(kPapers); ++i) {
        const Paper& p = kPapers[i];
        const vko::Node& paper = root.children[i];
        SCOPED_TRACE(p.file);
        EXPECT_EQ(paper.path, (Run() / "试卷" / p.file).string());
        EXPECT_FLOAT_EQ(paper.score, Total(p));
        EXPECT_FLOAT_EQ(paper.fullScore, 40);
        ASSERT_EQ(paper.children.size(), std::size(kItems));
        for (int item = 0; item < 3; ++item) {
            const vko::Node& node = paper.children[size_t(item)];
            EXPECT_EQ(node.name, kItems[item]);
            EXPECT_FLOAT_EQ(node.score, ItemScore(p, item)) << node.name;
            EXPECT_FLOAT_EQ(node.fullScore, kItemFull[item]) << node.name;
            EXPECT_EQ(node.children.size(), item == 0 ? 4u : 1u) << node.name;
            float sum = 0;
            for (const vko::Node& object : node.children) {
                sum += object.score;
                // Matched objects name the exam entity; an unread paper matched nothing.
                if (!p.drawing) {
                    EXPECT_EQ(object.examHandle, 0u);
                }
                EXPECT_EQ(object.children.size(), 5u) << node.name;
            }
            EXPECT_NEAR(sum, ItemScore(p, item), 1e-4) << node.name;
        }
    }
}

// One CSV table per paper beside the total table, and the total table itself.
TEST_F(ClassRun, TablesHoldEveryPaperAndItem) {
    const std::string total = ReadAll(Export() / "底板_成绩总表.csv");
    ASSERT_EQ(total.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with a byte-order mark";
    size_t at = 0;
    for (const Paper& p : kPapers) {
        SCOPED_TRACE(p.file);
        const std::string row = "," + Text(Total(p)) + ",40.00\r\n";
        at = total.find((Run() / "试卷" / p.file).string(), at);
        ASSERT_NE(at, std::string::npos) << total;
        EXPECT_EQ(total.compare(total.find(',', at), row.size(), row), 0) << total;
        const std::string detail =
            ReadAll(Export() / "得分明细" / (Stem(p.file) + "_得分明细.csv"));
        ASSERT_FALSE(detail.empty());
        for (int item = 0; item < 3; ++item) {
            const std::string cells = std::string(kItems[item]) + "," + Text(ItemScore(p, item)) +
                                      "," + Text(kItemFull[item]) + ",";
            EXPECT_NE(detail.find(cells), std::string::npos) << cells << "\n" << detail;
        }
    }
}

// The workbook read back by a spreadsheet library: the total sheet and one sheet per paper,
// every cell a text; the paper sheets hold the same rows as the binary result.
TEST_F(ClassRun, WorkbookHoldsEverySheetAndCell) {
    const readback::Sheets book =
        readback::ReadWorkbook(Out() / "成绩" / "底板_成绩.xlsx", ORV_SOURCE_DIR);
    ASSERT_TRUE(book.read);
    vko::Node root;
    ASSERT_TRUE(vko::Reader((Export() / "底板_成绩总表.vko").string()).read(root));

    // What every sheet must hold: sheet name -> the cells' texts by row and column.
    using readback::Grid;
    std::vector<std::pair<std::string, Grid>> expected;
    Grid total{{{1, 1}, "学生试卷"}, {{1, 2}, "分数"}};
    expected.push_back({"成绩总表", {}});
    for (size_t i = 0; i < std::size(kPapers); ++i) {
        const Paper& p = kPapers[i];
        total[{int(i) + 2, 1}] = Stem(p.file);
        total[{int(i) + 2, 2}] = Text(Total(p));
        Grid sheet;
        const char* header[] = {"评分项",   "得分",     "满分",    "评分对象",
                                "对象得分", "评分细项", "细项得分"};
        for (int c = 0; c < 7; ++c)
            sheet[{1, c + 1}] = header[c];
        int row = 2;
        for (int item = 0; item < 3; ++item) {
            const vko::Node& node = root.children[i].children[size_t(item)];
            bool firstObject = true;
            for (const vko::Node& object : node.children) {
                bool firstDetail = true;
                for (const vko::Node& detail : object.children) {
                    const bool itemCells = firstObject && firstDetail;
                    sheet[{row, 1}] = itemCells ? kItems[item] : "*";
                    sheet[{row, 2}] = itemCells ? Text(ItemScore(p, item)) : "*";
                    sheet[{row, 3}] = itemCells ? Text(kItemFull[item]) : "*";
                    sheet[{row, 4}] = firstDetail ? object.name : "*";
                    sheet[{row, 5}] = firstDetail ? Text(object.score) : "*";
                    sheet[{row, 6}] = detail.name;
                    sheet[{row, 7}] = Text(detail.score);
                    firstDetail = false;
                    ++row;
                }
                firstObject = false;
            }
        }
        expected.push_back({Stem(p.file), sheet});
    }
    expected[0].second = total;

    EXPECT_TRUE(book.allText) << "every cell is a text";
    EXPECT_TRUE(book.odd.empty());
    const auto& found = book.sheets;
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first, expected[i].first);
        EXPECT_EQ(found[i].second, expected[i].second) << expected[i].first;
    }
}

// The layer an entity of the plate lies on in a marked copy, by what it is.
std::string Label(DnDbEntity* e) {
    const std::string cls = e->isA()->dxfName();
    if (auto* line = DnDbLine::cast(e)) {
        const DnGePoint3d a = line->startPoint(), b = line->endPoint();
        const struct {
            const char* name;
            bool onX;
            double at;
        } kEdges[] = {{"bottom", false, 0},
                      {"top", false, 80},
                      {"centre line", false, 40},
                      {"left", true, 0},
                      {"right", true, 120}};
        for (const auto& edge : kEdges) {
            const double u = edge.onX ? a.x : a.y, v = edge.onX ? b.x : b.y;
            if (std::abs(u - edge.at) < 1e-9 && std::abs(v - edge.at) < 1e-9)
                return edge.name;
        }
    }
    if (auto* circle = DnDbCircle::cast(e))
        return circle->radius() > 10 ? "big hole" : "small hole";
    if (cls == "TEXT")
        return "title";
    return cls;
}

// Each marked copy opens in the drawing database with the paper's units and font, passes
// ezdxf's audit with the paper's handles, and shows every entity on the layer its match earned.
TEST_F(ClassRun, MarkedCopiesShowHowEachEntityMatched) {
    for (const Paper& p : kPapers) {
        SCOPED_TRACE(p.file);
        const fs::path copy = Out() / "试卷" / (std::string("匹配查询-") + p.file);
        if (!p.drawing) {
            EXPECT_FALSE(fs::exists(copy));
            continue;
        }
        ExpectMillimetresAndChineseText(copy);
        DnDbDatabase db(false, true);
        ASSERT_EQ(db.readDxfFile(copy.c_str()), Dn::eOk);
        DnDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(dnOpenObject(space, db.modelSpaceId(), DnDb::kForRead), Dn::eOk);
        std::map<std::string, std::string> layers;
        for (const DnDbObjectId& id : space->entities()) {
            DnDbEntity* e = nullptr;
            ASSERT_EQ(dnOpenObject(e, id, DnDb::kForRead), Dn::eOk);
            const std::string label = Label(e);
            const std::string layer = e->layer();
            EXPECT_EQ(e->colorIndex(), layer == kFull ? 3 : layer == kPart ? 1 : 8) << label;
            layers[label] = layer;
            e->close();
        }
        space->close();
        std::map<std::string, std::string> expected;
        for (const char* label : {"bottom", "right", "top", "left", "big hole", "small hole"})
            expected[label] = kFull;
        if (std::string(p.file).find("缺少上边") != std::string::npos)
            expected.erase("top");
        for (const char* label : p.partial)
            expected[label] = kPart;
        expected["centre line"] = kGrey;
        expected["title"] = kGrey;
        EXPECT_EQ(layers, expected);

        const std::string check = "/usr/bin/python3 '" ORV_SOURCE_DIR
                                  "/tests/rules/data/check_marked_copy.py' '" +
                                  (Out() / "试卷" / p.file).string() + "' '" + copy.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
    }
}

// What differs from one run of the generator to the next, taken out of the sample file: the
// path of the drawing it was made beside (the generator's scratch folder; the loader takes
// the drawing's own path), and the time of day of the rule file's creation date (the naming
// dialog sets the day, 2026-01-05; the time is the moment it was made).
std::string WithoutVaryingFields(std::string bytes) {
    const std::string end = "/底板.dxf";
    const size_t stop = bytes.find(end + '\0');
    if (stop != std::string::npos) {
        const size_t past = stop + end.size() + 1; // after the terminator
        for (size_t text = stop; text >= 4; --text) {
            int32_t length = 0;
            std::memcpy(&length, bytes.data() + text - 4, 4);
            if (length > 0 && size_t(length) == past - text) {
                bytes.erase(text - 4, past - text + 4);
                break;
            }
        }
    }
    // The date as a SYSTEMTIME: year, month, day of the week, day, then the time of day.
    const std::string day("\xEA\x07\x01\x00", 4);
    for (size_t at = bytes.find(day); at != std::string::npos && at + 16 <= bytes.size();
         at = bytes.find(day, at + 1))
        if (bytes.compare(at + 6, 2, std::string("\x05\x00", 2)) == 0)
            bytes.replace(at + 8, 8, 8, '\0');
    return bytes;
}

// A host that writes the total table and then fails (a paper it could not grade): the run
// prints what the table holds and the host's last lines, which name the paper, but does not
// pass for a finished one.
TEST(ClassRunScript, AHostThatFailsAfterTheTableFailsTheRun) {
    std::string pattern = (fs::temp_directory_path() / "orv_class_fail_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path host = root / "host.sh";
    std::ofstream(host) << "#!/bin/sh\n"
                           "table=$(sed -n 's/^@\"\\(.*_成绩总表\\)\\.csv\"$/\\1/p' \"$3\")\n"
                           "mkdir -p \"$table\"\n"
                           "printf '试卷名称,得分,总分\\n/p/a.dxf,1.00,2.00\\n' > "
                           "\"$table/$(basename \"$table\").csv\"\n"
                           "echo '/p/b.dxf: not graded'\n"
                           "exit 3\n";
    fs::permissions(host, fs::perms::owner_all);
    const fs::path shipped = fs::path(ORV_SOURCE_DIR) / "data" / "示例班级";
    QProcess run;
    run.start(
        QString::fromStdString((fs::path(ORV_SOURCE_DIR) / "scripts" / "grade-class.sh").string()),
        {QString::fromStdString(host.string()), QString::fromStdString(host.string()),
         QString::fromStdString(shipped.string()),
         QString::fromStdString((root / "out").string())});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_NE(run.readAllStandardOutput().toStdString().find("a.dxf\t1.00 / 2.00"),
              std::string::npos);
    const std::string err = run.readAllStandardError().toStdString();
    EXPECT_NE(err.find("/p/b.dxf: not graded\n"), std::string::npos) << err;
    EXPECT_NE(err.find("the host ended with status 3: the results are not complete"),
              std::string::npos)
        << err;
    fs::remove_all(root);
}

TEST(ClassData, DrawingsAreInMillimetresWithAChineseFont) {
    const fs::path shipped = fs::path(ORV_SOURCE_DIR) / "data" / "示例班级";
    ExpectMillimetresAndChineseText(shipped / "样卷" / "底板.dxf");
    for (const Paper& p : kPapers)
        if (p.drawing)
            ExpectMillimetresAndChineseText(shipped / "试卷" / p.file);
}

// The generator still makes the committed class: the drawings by ezdxf, the sample file and
// rule file by the host running rules.scr; every file byte for byte.
TEST(ClassData, GeneratorMakesTheCommittedFiles) {
    std::string pattern = (fs::temp_directory_path() / "orv_class_make_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path made = pattern;
    const fs::path shipped = fs::path(ORV_SOURCE_DIR) / "data" / "示例班级";
    const std::string command = "/usr/bin/python3 '" + (shipped / "make_class.py").string() +
                                "' --out '" + made.string() +
                                "' --host '" ORV_HOST_PROGRAM "' --plugin '" ORV_PLUGIN_MODULE "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    size_t files = 0;
    for (const char* folder : {"样卷", "试卷"}) {
        for (const auto& entry : fs::directory_iterator(shipped / folder)) {
            SCOPED_TRACE(entry.path().string());
            const fs::path again = made / folder / entry.path().filename();
            ASSERT_TRUE(fs::exists(again));
            EXPECT_EQ(WithoutVaryingFields(ReadAll(again)),
                      WithoutVaryingFields(ReadAll(entry.path())));
            ++files;
        }
        for (const auto& entry : fs::directory_iterator(made / folder))
            EXPECT_TRUE(fs::exists(shipped / folder / entry.path().filename())) << entry.path();
    }
    EXPECT_EQ(files, 3u + std::size(kPapers)) << "a sample, its two files and the papers";
    fs::remove_all(made);
}

} // namespace
