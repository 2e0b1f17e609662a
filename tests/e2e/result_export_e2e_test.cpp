// The result dialog of a graded class driven by "@" lines, as a teacher's script drives the
// host: one host grades a class whose papers have hostile names (41 characters that differ in
// the last one, "[", ":", "*", "?" and a leading apostrophe, 250 bytes of ASCII and of Chinese),
// then each row of the table opens the result dialog, corrects and exports. Every file is read
// back: the tables as text, the binary file by a reader of its own, the workbook by openpyxl.
#include "ResultReadBack.h"
#include "VkoReader.h"
#include "tests/ImmutableFlag.h"
#include "tests/NameChangeTracer.h"
#include "tests/e2e/private_folders.h"

#include "platform/db/DnDb.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Eight characters repeated five times make 40, and the one added in kPapers makes 41. Two papers
// built on it therefore agree in their first 40 characters, so cutting either to a 31-character
// sheet name leaves the same text and the workbook must tell them apart some other way.
const std::string kLong41 = [] {
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += "期末零件图第一题";
    return s;
}();
// A name of 250 bytes in far fewer characters: 82 characters of three bytes each are 246, and the
// extension adds four. A limit counted in characters would let it pass, while a file system that
// counts bytes leaves almost no room for a suffix or prefix.
const std::string kChineseName = [] {
    std::string s;
    for (int i = 0; i < 82; ++i)
        s += "卷";
    return s + ".dxf";
}();

// The class: each paper a copy of a bundled paper, its score known from it. In the order
// the result dialog lists them (byte order of the names).
struct Paper {
    // The name the copy gets in the class folder. It need not match source, so one bundled drawing
    // with a known score can be graded under several difficult names.
    std::string name;
    const char* source;
    // Expected scores of the items 外形, 大孔 and 小孔, whose full scores are 20, 10 and 10. They must
    // agree with what the host gives the source drawing, because the expected rows are computed
    // from them.
    float outline, big, small;
    float total() const { return outline + big + small; }
    // Cuts at the last dot, so only the extension goes. Sheet names, the workbook's name column
    // and the names of detail tables are compared with this form.
    std::string stem() const { return name.substr(0, name.rfind('.')); }
};
// The order is part of the expectations: classRows() lists papers in this order and the enum below
// indexes it, so a new paper needs its byte-sorted place and a matching enumerator. By first byte
// the apostrophe comes before the digits, those before "s", and the Chinese names last. The list
// must also stay below kLong41 and kChineseName, which it uses while being initialised.
const std::vector<Paper> kPapers = {
    {"'[张三]:第1题*答卷?.dxf", "04-上边颜色错误.dxf", 19, 10, 10},
    {"01-完全相同.dxf", "01-完全相同.dxf", 20, 10, 10},
    {"02-缺少上边.dxf", "02-缺少上边.dxf", 15, 10, 10},
    {std::string(246, 's') + ".dxf", "05-小孔尺寸错误.dxf", 20, 10, 8},
    {kChineseName, "02-缺少上边.dxf", 15, 10, 10},
    {kLong41 + "乙.dxf", "01-完全相同.dxf", 20, 10, 10},
    {kLong41 + "甲.dxf", "03-大孔图层错误.dxf", 20, 8, 10},
};
// Positions in kPapers.
enum { kApostrophe, kFirst, kSecond, kAscii250, kChinese250, kLong41B, kLong41A };

using readback::Grid;
using readback::ReadAll;
using readback::Text;

// The rows of a total table: path, score, full score.
std::vector<std::string> TotalRows(const fs::path& table) {
    // Reads a total table from after its header down to the "[样卷名称]" line that opens the trailer,
    // so only paper rows are returned, in file order. Callers compare the whole vector, which
    // makes a changed order fail as much as a changed score.
    std::vector<std::string> rows;
    std::istringstream in(ReadAll(table));
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line) && line.rfind("[样卷名称]", 0) != 0) {
        // The tables end their lines with "\r\n" and getline removes only "\n". The remaining "\r"
        // has to go or no row would equal the text built by TotalRow.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

// The binary file's papers in the same form, each followed by its items' names and scores.
std::vector<std::string> BinaryRows(const fs::path& file, std::vector<std::string>* items) {
    // Builds the same "path,score,full" text as TotalRows, so one expected vector serves both
    // files. A file that can't be read gives the single row "unreadable", which matches no
    // expected paper and shows the cause in the failure message.
    vko::Node root;
    if (!vko::Reader(file.string()).read(root))
        return {"unreadable"};
    std::vector<std::string> rows;
    for (const vko::Node& p : root.children) {
        // A paper that was not graded holds no score: the tables say so.
        rows.push_back(p.path + "," + (std::isnan(p.score) ? "未评分" : Text(p.score)) + "," +
                       Text(p.fullScore));
        // One string per paper, for example "外形=15.00 大孔=10.00 小孔=10.00 ". Every entry ends with a
        // space, including the last, so expected strings need that trailing space too. A paper
        // without items gives an empty string.
        std::string list;
        for (const vko::Node& item : p.children)
            list += item.name + "=" + Text(item.score) + " ";
        // Callers that compare only the rows pass nullptr. Otherwise strings are appended without
        // clearing the vector, so it should arrive empty if its indexes are to match the returned
        // rows.
        if (items)
            items->push_back(list);
    }
    return rows;
}

// The papers of a binary file, each with what breaks "every level the sum of its parts,
// none above its own full score scaled to its item": empty when nothing does.
std::map<std::string, std::string> PartsThatDisagree(const fs::path& file) {
    // Walks paper, item, object and detail, and collects every disagreement of a paper into one
    // message instead of stopping at the first. An unreadable file gives an entry under the empty
    // name, so comparing the result with an empty map fails for it as well.
    vko::Node root;
    if (!vko::Reader(file.string()).read(root))
        return {{"", "unreadable"}};
    std::map<std::string, std::string> wrong;
    // Scores are floats and are compared as shown, with two decimals. The margin lets two values
    // differ by one hundredth, as rescaling and rounding may cause, but not by two.
    auto near = [](float a, float b) { return std::abs(a - b) < 0.011f; };
    for (const vko::Node& paper : root.children) {
        // NaN marks a paper without a score. It has to be handled before the sums, since a
        // comparison with NaN is false and near() would report a fault for a paper that is rightly
        // unscored.
        if (std::isnan(paper.score)) {
            // Not graded: no items are made up for it.
            if (!paper.children.empty())
                wrong[paper.name] = "not graded, yet with items";
            continue;
        }
        std::string faults;
        float items = 0;
        for (const vko::Node& item : paper.children) {
            items += item.score;
            // weights adds up the objects' full scores and objects their actual scores. The first
            // gives the scale between the objects' own units and the item, the second is compared
            // with the item's score.
            float weights = 0, objects = 0;
            for (const vko::Node& o : item.children)
                weights += o.fullScore, objects += o.score;
            // An item without objects, or whose objects carry no weight, has nothing to share its
            // score among. Leaving here also keeps the next line from dividing by zero; the item
            // still counts towards the paper's total, which was added above.
            if (weights <= 0)
                continue;
            // Full scores of objects and details are weights, while their scores are in the item's
            // points. With an item worth 20 and objects weighing 40 together, the factor is 0.5
            // and an object of weight 10 may hold at most 5 points. With four objects of 5 the
            // factor is 1.
            const float factor = item.fullScore / weights;
            if (!near(objects, item.score))
                faults += item.name + " " + Text(item.score) + " != " + Text(objects) + "; ";
            for (const vko::Node& o : item.children) {
                float details = 0;
                for (const vko::Node& d : o.children) {
                    details += d.score;
                    // The limit is the detail's weight turned into item points. The extra 0.005 is
                    // half of the last shown decimal, so a value that merely rounds up to its
                    // limit is not reported.
                    if (d.score > d.fullScore * factor + 0.005f)
                        faults += d.name + " " + Text(d.score) + " > full; ";
                }
                if (o.score > o.fullScore * factor + 0.005f)
                    faults += o.name + " " + Text(o.score) + " > full; ";
                // An object without details is allowed to hold a score of its own. Without the
                // test for children its empty sum of 0 would be reported against any positive
                // score.
                if (!o.children.empty() && !near(details, o.score))
                    faults += o.name + " " + Text(o.score) + " != " + Text(details) + "; ";
            }
        }
        // Checked once the item loop has ended, because items is complete only then. Items that
        // were skipped for want of objects are included in the sum.
        if (!near(items, paper.score))
            faults += "paper " + Text(paper.score) + " != " + Text(items) + "; ";
        if (!faults.empty())
            wrong[paper.name] = faults;
    }
    return wrong;
}

// The row the total table should hold, such as "<class folder>/02-缺少上边.dxf,35.00,40.00". The total
// is passed in because corrections move it away from p.total(). The full score is fixed at 40.00,
// the sum of 20, 10 and 10, and does not shrink when items are removed.
std::string TotalRow(const fs::path& classDir, const Paper& p, float total) {
    return (classDir / p.name).string() + "," + Text(total) + ",40.00";
}

// Counts occurrences in a transcript, which lets a test require that a question or message came
// exactly so many times. The search resumes one byte after each hit, so overlapping matches would
// be counted as well.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The files of a folder, below it, by their paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    // Lists files only; an empty folder leaves no trace in the result. A folder that does not
    // exist gives an empty list.
    std::vector<std::string> files;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (!e.is_directory())
                files.push_back(fs::relative(e.path(), folder).string());
    // Directory iteration has no defined order, so the names are sorted to make two listings
    // comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Folder names that are no UTF-8: a lone byte, "中文" in GBK, a character cut short.
const char* const kOddFolders[] = {"\xff", "\xd6\xd0\xce\xc4", "成绩\xe4\xb8"};

// This title line does more than serve as an expectation: perRow cuts the transcript at every
// occurrence of it. If the dialog's title changes, the rows can no longer be matched to their
// output.
const char* const kDialog = "Dialog \"HalvekTessarion - 成绩结果\"";
const char* const kDone = "导出成绩成功！";
const char* const kCapped = "分数不能超出其父项的总分！";
const char* const kLeave = "修改的成绩尚未导出，退出将丢失这些修改，是否退出？";

// One row: what the folder holds first, the result dialog's sessions (each the "@" lines
// after one EditScoreResult), and what must hold afterwards, given the row's transcript.
struct Row {
    // Names the row in failure messages through SCOPED_TRACE. It is a plain pointer, so a text
    // built at run time must outlive the Row.
    const char* what;
    // Sets up files the row expects to find. run() does not call it; the test that owns the table
    // does so before the host starts.
    std::function<void()> prepare;
    // Each inner list becomes one EditScoreResult in the script, and all sessions of a run share
    // one host and one grading. An empty outer list is allowed for a row that only inspects what
    // grading left behind.
    std::vector<std::vector<std::string>> sessions;
    // Receives the output of the row's sessions joined together, so counts made in it cover the
    // whole row. It is called after the host has ended, when every other row's files exist too.
    std::function<void(const std::string& shown)> check;
};

// Shared ground for the export tests. The suite builds one private root with the sample and the
// class; a test writes a script, runs the host as a separate process and reads the transcript and
// files back. The root lives as long as the suite, so exports of one test are still there for the
// next, and each test or row therefore works in subfolders of its own.
class ResultExportRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come before any host run, since it also sets the environment variables that the
        // child processes inherit. When it gives an empty path the suite must stop, or the folders
        // below would be made relative to the working directory.
        sRoot = MakePrivateFolders("orv_results_e2e");
        ASSERT_FALSE(sRoot.empty());
        const fs::path shipped = fs::path(ORV_SOURCE_DIR) / "data" / "示例班级";
        fs::create_directories(Sample().parent_path());
        // The rule file and the .ovr file are copied beside the drawing under their own names.
        for (const char* f : {"底板.dxf", "底板.dxf.000", "底板.ovr"})
            fs::copy_file(shipped / "样卷" / f, Sample().parent_path() / f);
        fs::create_directories(Class());
        // The copy takes its difficult name here. This relies on a file system that accepts ":",
        // "*" and "?" and names of 250 bytes.
        for (const Paper& p : kPapers)
            fs::copy_file(shipped / "试卷" / p.source, Class() / p.name);
    }
    static void TearDownTestSuite() {
        // The error code overload keeps a file that can't be removed from throwing out of the
        // suite's teardown.
        std::error_code ignored;
        fs::remove_all(sRoot, ignored);
    }
    // The root of the result tree bears this file's name, which is why Tree() begins its paths
    // with "底板.dxf".
    static fs::path Sample() { return sRoot / "样卷" / "底板.dxf"; }
    static fs::path Class() { return sRoot / "试卷"; }
    static fs::path Exports() { return sRoot / "导出"; }
    // Below the folder that XDG_DATA_HOME is set to, so the host's proposed export path falls
    // inside the private root and can be checked there.
    static fs::path AppData() { return sRoot / "XDG_DATA_HOME" / "Orvelle"; }

    // Grades the class, then runs every row's sessions; the transcript of each row. The host
    // ends with status 1 when a command failed to write what it had to.
    // The class graded is every paper of kPapers, or the papers given.
    std::vector<std::string> run(const std::vector<Row>& rows, int status = 0,
                                 const std::vector<fs::path>& graded = {}) {
        // Writes the script, runs the host to its end and returns one transcript per row. The exit
        // code is checked against status for the run as a whole: one failed command among many
        // rows is enough to change it.
        const fs::path script = writeScript(rows, graded);
        // Taken at the moment of the call, so a variable a test sets with setenv just before run()
        // reaches the host, and one it has unset does not.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess host;
        host.setProcessEnvironment(env);
        // Merged channels put error output among the dialogs in the one transcript that is cut and
        // searched.
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(ORV_HOST_PROGRAM,
                   {"--headless", "--script", QString::fromStdString(script.string())});
        // Five minutes for grading and all the sessions together. These are EXPECT checks because
        // run() returns a value, where a fatal assertion is not allowed; callers guard their
        // indexing by asserting the size of the result.
        EXPECT_TRUE(host.waitForFinished(300000));
        const std::string shown = host.readAll().toStdString();
        EXPECT_EQ(host.exitCode(), status) << shown;
        return perRow(rows, shown);
    }
    // The same run under a tracer that kills the host at the killAt-th change of a name below
    // `below` (0: never): whether it was killed, and how many such changes it made.
    tracer::Run runKilledAt(const std::vector<Row>& rows, const std::vector<fs::path>& graded,
                            const fs::path& below, int killAt) {
        // Uses the same script as run(), so the killed host takes the same path through the export
        // as an undisturbed one. It returns no transcript; the output goes to traced.log.
        const fs::path script = writeScript(rows, graded);
        // The environment is rebuilt by hand as the tracer takes plain strings. The two variables
        // set below are left out while copying, otherwise the child would get them twice and might
        // read the older value.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0 &&
                std::string_view(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(*e);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        // The leak check stops the program's threads by tracing them: they are traced already.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        // The added "/" marks the end of the folder's name. Cases live in folders such as "1" and
        // "10", and without it the text of the first would also be the beginning of the second.
        return tracer::RunKilledAt({ORV_HOST_PROGRAM, "--headless", "--script", script.string()},
                                   env, below.string() + "/", killAt,
                                   (sRoot / "traced.log").string());
    }
    // Grades the class, or the papers given, then runs every row's sessions.
    fs::path writeScript(const std::vector<Row>& rows, const std::vector<fs::path>& graded) {
        // The file name is the same for every run, so runs must follow one another and not
        // overlap. The stream is closed when the function returns, which is before either caller
        // starts the host.
        std::ofstream script(sRoot / "rows.scr");
        // The papers go into one "@" line, joined by ";". If graded is empty the whole of kPapers
        // is taken, otherwise only the given paths; the two loops never both add something.
        std::string papers;
        for (const Paper& p : kPapers)
            if (graded.empty())
                papers += (papers.empty() ? "" : ";") + (Class() / p.name).string();
        for (const fs::path& p : graded)
            papers += (papers.empty() ? "" : ";") + p.string();
        // The order is required: the plug-in is loaded, the sample opened, the papers chosen, and
        // only then graded. The two "@" lines answer the file dialogs of the commands just above
        // them.
        script << "APPLOAD " ORV_PLUGIN_MODULE "\nAddandOpenSamplePaper\n@" << Sample().string()
               << "\nGetAllExamPaper\n@" << papers << "\nAutoScoreExamToWork\n";
        for (const Row& row : rows)
            for (const auto& session : row.sessions) {
                // Opens a fresh result dialog for each session. The expected scores of later
                // sessions start again from the graded ones, so a correction made in one session
                // is not carried into the next.
                script << "EditScoreResult\n";
                for (const std::string& line : session)
                    script << line << "\n";
            }
        return sRoot / "rows.scr";
    }
    // The transcript cut at each result dialog; the first is the one the run ends with.
    static std::vector<std::string> perRow(const std::vector<Row>& rows, const std::string& shown) {
        // Splits the output at each dialog title and hands the pieces back to the rows. A piece
        // reaches from one title to the next, so it also holds the message boxes and file dialogs
        // that followed; whatever was printed before the first title is dropped.
        std::vector<std::string> dialogs;
        for (size_t at = shown.find(kDialog); at != std::string::npos;) {
            const size_t next = shown.find(kDialog, at + 1);
            dialogs.push_back(shown.substr(at, next == std::string::npos ? next : next - at));
            at = next;
        }
        std::vector<std::string> perRow;
        // Piece 0 belongs to the dialog shown by grading, so the sessions start at 1. With rows of
        // two and one sessions, the first row gets pieces 1 and 2, the second gets piece 3, and
        // four pieces are expected in all.
        size_t session = 1;
        for (const Row& row : rows) {
            std::string text;
            // The counter runs on across rows. A session whose dialog did not open contributes
            // "(missing)" instead of reading past the end, and the row's own checks then fail
            // beside the size check.
            for (size_t i = 0; i < row.sessions.size(); ++i, ++session)
                text += session < dialogs.size() ? dialogs[session] : "(missing)";
            perRow.push_back(text);
        }
        // Equality catches both directions: a dialog that did not open and one that opened
        // unasked. Either would shift the pieces of the later rows and make their failures
        // misleading.
        EXPECT_EQ(session, dialogs.size()) << shown;
        return perRow;
    }

    // Set once by the suite and read by the static path helpers, so those must not be used before
    // SetUpTestSuite has run.
    static fs::path sRoot;
};

fs::path ResultExportRun::sRoot;

std::string Path(const fs::path& p) {
    // The "@" marks a line as an answer to an open dialog, here the chosen path of a file dialog.
    // The path is passed as raw bytes, which matters for folder names that are not UTF-8.
    return "@" + p.string();
}
// The set written whole: total table and binary file hold the same papers, each with its
// detail table.
void ExpectWholeSet(const fs::path& folder, const std::string& stem,
                    const std::vector<std::string>& rows) {
    // Adds the folder to failure messages, since one row may check several sets with the same
    // expected papers.
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(TotalRows(folder / (stem + ".csv")), rows);
    EXPECT_EQ(BinaryRows(folder / (stem + ".vko"), nullptr), rows);
    for (const std::string& row : rows) {
        // The paper's path is the text up to the first comma, so neither the folders nor the paper
        // names used here may contain one.
        const std::string path = row.substr(0, row.find(','));
        bool found = false;
        // Detail tables are found by the path written inside them and not by file name, because
        // long names are cut and papers of equal name get a numbered table. The surrounding line
        // breaks make the whole path match, not just its beginning.
        for (const auto& e : fs::directory_iterator(folder / "得分明细"))
            found = found ||
                    ReadAll(e.path()).find("[试卷名称]\r\n" + path + "\r\n") != std::string::npos;
        EXPECT_TRUE(found) << path;
    }
}
// Tree rows by the path of node names from the result ("底板.dxf").
std::string Tree(const std::string& path) {
    // Builds a quoted tree address. Tree("02-缺少上边.dxf|外形") gives "底板.dxf|02-缺少上边.dxf|外形" in
    // quotes, which walks from the result to the paper to the item.
    return "\"底板.dxf|" + path + "\"";
}
// Deletes a paper, or something inside it when the path goes deeper, through the tree's context
// menu. The change concerns the results in the dialog; the drawing stays in the class folder.
std::string Remove(const std::string& path) {
    return "@menu resultTree " + Tree(path) + " 删除";
}

// All rows share a single grading and host run, which keeps the test affordable. Setting up,
// running and checking are therefore three passes over the table, and rows stay independent only
// because each exports to a place of its own.
TEST_F(ResultExportRun, EveryFaultIsARowOfTheTable) {
    const fs::path E = Exports();
    const fs::path C = Class();
    const Paper& apostrophe = kPapers[kApostrophe];
    const Paper& first = kPapers[kFirst];
    const Paper& second = kPapers[kSecond];
    const Paper& long41 = kPapers[kLong41A];
    const auto wholeSet = ExpectWholeSet;
    // The rows of an uncorrected class in listing order. Checks copy it and overwrite just the
    // entries their corrections change, addressed by the enum.
    auto classRows = [&]() {
        std::vector<std::string> rows;
        for (const Paper& p : kPapers)
            rows.push_back(TotalRow(C, p, p.total()));
        return rows;
    };

    // Lines in a session are not read strictly as one dialog after another. The actions come
    // first, "@cancel" closes the result dialog, and the lines after it answer the boxes those
    // actions open, in turn. In the first row two clicks on export are followed by "@cancel", then
    // a path and "@ok" for the table, and a path and "@ok" for the workbook.
    const std::vector<Row> rows = {
        {"every paper exported by its own name, into folders that do not exist yet",
         [] {},
         {{"@click exportButton", "@click exportButton", "@cancel", Path(E / "新/全部/结果.csv"),
           "@ok", Path(E / "新/全部/结果.xlsx"), "@ok"}},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 2) << shown;
             // Choosing "结果.csv" makes a folder "结果" that holds the total table, the binary file
             // and the detail folder. The workbook chosen beside it is a single file.
             wholeSet(E / "新/全部/结果", "结果", classRows());
             // Detail tables of the long names are cut to what a folder takes.
             for (const auto& e : fs::directory_iterator(E / "新/全部/结果/得分明细"))
                 EXPECT_LE(e.path().filename().string().size(), 255u) << e.path();
             // The suffix "_得分明细.csv" takes 17 bytes: one for the underscore, twelve for four
             // characters and four for the extension. That leaves 238 of 255 bytes for the paper's
             // name.
             EXPECT_TRUE(fs::exists(E / "新/全部/结果/得分明细" /
                                    (std::string(238, 's') + "_得分明细.csv")));
             // Here the cut is at 237 bytes and not 238, because characters of three bytes end at
             // 79 × 3 = 237. One byte more would leave a broken character in the file name.
             EXPECT_TRUE(fs::exists(E / "新/全部/结果/得分明细" /
                                    (kChineseName.substr(0, 237) + "_得分明细.csv")));
             const readback::Sheets book =
                 readback::ReadWorkbook(E / "新/全部/结果.xlsx", ORV_SOURCE_DIR);
             const auto& sheets = book.sheets;
             // One sheet for the totals and one per paper. The fatal check protects the indexing
             // that follows.
             ASSERT_EQ(sheets.size(), 1 + kPapers.size());
             EXPECT_TRUE(book.allText);
             // The name column holds each paper's own file name; only sheet names are cut.
             Grid total{{{1, 1}, "学生试卷"}, {{1, 2}, "分数"}};
             // Cells are keyed by row and column counted from 1, and row 1 is the header, so paper
             // i stands in row i + 2. Comparing the whole grid also rules out stray cells.
             for (size_t i = 0; i < kPapers.size(); ++i) {
                 total[{int(i) + 2, 1}] = kPapers[i].stem();
                 total[{int(i) + 2, 2}] = Text(kPapers[i].total());
             }
             EXPECT_EQ(sheets[0].first, "成绩总表");
             EXPECT_EQ(sheets[0].second, total);
             // Holds the sheet names in lower case, as spreadsheet programs treat names that
             // differ only in case as the same.
             std::set<std::string> names;
             for (const auto& [name, grid] : sheets) {
                 // QString's size counts UTF-16 units, the measure behind the limit of 31 for a
                 // sheet name. std::string's size would count bytes and refuse a valid Chinese
                 // name of eleven characters.
                 EXPECT_LE(QString::fromStdString(name).size(), 31) << name;
                 // These characters, like a leading apostrophe, are not allowed in a sheet name.
                 // The first paper's name contains several of them.
                 EXPECT_EQ(name.find_first_of("[]:*?/\\"), std::string::npos) << name;
                 EXPECT_NE(name.front(), '\'');
                 // insert reports false for a name already present. The two papers that differ
                 // only in their 41st character would collide here if they were simply cut.
                 EXPECT_TRUE(
                     names.insert(QString::fromStdString(name).toLower().toStdString()).second)
                     << name;
             }
         }},
        {"the proposed path: a folder of the data folder, made for it",
         [] {},
         {{"@click exportButton", "@cancel", Path(AppData() / "成绩输出/底板_成绩总表.csv"),
           "@ok"}},
         [&](const std::string& shown) {
             // The first check is about the path the dialog offers, the later ones about writing
             // there. The session types the same path, so the row also shows that the missing
             // folder is created.
             const std::string proposed = (AppData() / "成绩输出/底板_成绩总表.csv").string();
             EXPECT_NE(shown.find("Save dialog \"保存评分结果\" in \"" + proposed + "\""),
                       std::string::npos)
                 << shown;
             EXPECT_EQ(Count(shown, kDone), 1) << shown;
             wholeSet(AppData() / "成绩输出/底板_成绩总表", "底板_成绩总表", classRows());
         }},
        {"two exports of parts of the class into one folder: merged, items and all",
         [] {},
         {{Remove(apostrophe.name), Remove(kPapers[kAscii250].name),
           Remove(kPapers[kChinese250].name), Remove(kPapers[kLong41B].name), Remove(long41.name),
           "@click exportButton", "@cancel", Path(E / "合并/总.csv"), "@ok"},
          {Remove(first.name), Remove(second.name), "@click exportButton", "@cancel",
           Path(E / "合并/总.csv"), "@no", "@ok"}},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 2) << shown;
             // The two sessions export two papers and then the other five. As the parts do not
             // overlap, the question about a paper already in the set must not come up.
             EXPECT_EQ(Count(shown, "HalvekTessarion - 成绩表\": ["), 0) << shown;
             // Merged rows keep the set's earlier papers first and append the new ones, so the
             // order differs from kPapers. The loop picks out the other five by address, which
             // works because first and second refer to elements of that same vector.
             std::vector<std::string> expected = {TotalRow(C, first, 40), TotalRow(C, second, 35)};
             for (const Paper& p : kPapers)
                 if (&p != &first && &p != &second)
                     expected.push_back(TotalRow(C, p, p.total()));
             wholeSet(E / "合并/总", "总", expected);
             std::vector<std::string> items;
             BinaryRows(E / "合并/总/总.vko", &items);
             ASSERT_EQ(items.size(), kPapers.size());
             // Index 1 is the second paper of the merged order, exported in the first session. Its
             // items must have survived the rewriting of the binary file by the second.
             EXPECT_EQ(items[1], "外形=15.00 大孔=10.00 小孔=10.00 ");
         }},
        {"another sample's set, declined: every file as it was",
         [&] {
             // A complete small total table with a byte order mark, one row and a trailer that
             // names a different sample. That sample line is what makes the host ask whether to
             // clear the folder.
             fs::create_directories(E / "拒绝/总");
             std::ofstream(E / "拒绝/总/总.csv", std::ios::binary)
                 << "\xEF\xBB\xBF试卷名称,总得分,满分\r\n/别处/甲.dxf,12.00,20.00\r\n"
                    "[样卷名称]\r\n/别处/别的样卷.dxf\r\n[规则名称]\r\n规则\r\n"
                    "[版本信息]\r\n1.0\r\n";
         },
         {{"@click exportButton", "@cancel", Path(E / "拒绝/总.csv"), "@no", "@ok"}},
         [&](const std::string& shown) {
             EXPECT_NE(shown.find("是否需要清空当前？ -> No"), std::string::npos) << shown;
             EXPECT_NE(shown.find("导出成绩取消！"), std::string::npos) << shown;
             EXPECT_EQ(shown.find(kDone), std::string::npos) << shown;
             // The declined export must leave nothing beside the table: no binary file and no
             // detail tables. Its content is compared next, since an unchanged listing would not
             // reveal a rewritten file.
             EXPECT_EQ(FilesBelow(E / "拒绝/总"), std::vector<std::string>{"总.csv"});
             EXPECT_EQ(TotalRows(E / "拒绝/总/总.csv"),
                       std::vector<std::string>{"/别处/甲.dxf,12.00,20.00"});
         }},
        {"a paper's replacement declined: its earlier row, items and table stay",
         [] {},
         {{"@click exportButton", "@cancel", Path(E / "部分/总.csv"), "@ok"},
          {"@select resultTree " + Tree(first.name), "@cell scoreList 外形 1 10",
           "@select resultTree " + Tree(apostrophe.name), "@cell scoreList 外形 1 10",
           "@click exportButton", "@cancel", "@ok", Path(E / "部分/总.csv"), "@cancel",
           "@set dontAskAgain 0", "@ok", "@ok", "@ok"}},
         [&](const std::string& shown) {
             // The question names its paper.
             EXPECT_NE(shown.find("Dialog \"HalvekTessarion - 成绩表\": [" + apostrophe.name +
                                  "]\n该试卷成绩已经存在"),
                       std::string::npos)
                 << shown;
             // All seven papers are already in the set, yet only three questions come. The first
             // is cancelled, the second is confirmed with dontAskAgain set to 0 so that asking
             // goes on, and after the third no more follow.
             EXPECT_EQ(Count(shown, "该试卷成绩已经存在"), 3) << shown;
             std::vector<std::string> expected = classRows();
             // The item 外形 of this paper went from 20 to 10, so its total is 10 + 10 + 10 = 30.
             // The paper with the apostrophe was corrected in the same session, but its
             // replacement was declined, so classRows() already has its right total of 39.
             expected[kFirst] = TotalRow(C, first, 30);
             wholeSet(E / "部分/总", "总", expected);
             std::vector<std::string> items;
             BinaryRows(E / "部分/总/总.vko", &items);
             ASSERT_EQ(items.size(), kPapers.size());
             EXPECT_EQ(items[kApostrophe], "外形=19.00 大孔=10.00 小孔=10.00 ");
             EXPECT_EQ(items[kFirst], "外形=10.00 大孔=10.00 小孔=10.00 ");
             // Looks into the detail tables as well, since declining must hold for every file of
             // the set. The kept paper still shows 19.00, the replaced one 10.00.
             for (const auto& e : fs::directory_iterator(E / "部分/总/得分明细")) {
                 const std::string table = ReadAll(e.path());
                 if (table.find(apostrophe.name) != std::string::npos) {
                     EXPECT_NE(table.find("外形,19.00,20.00"), std::string::npos) << table;
                 }
                 if (table.find(first.name) != std::string::npos) {
                     EXPECT_NE(table.find("外形,10.00,20.00"), std::string::npos) << table;
                 }
             }
         }},
        {"corrections within their limits: an item's own full score, the paper's full score",
         [] {},
         {{"@select resultTree " + Tree(second.name), "@cell scoreList 外形 1 40",
           "@cell scoreList 外形 1 20", "@menu resultTree " + Tree(second.name) + " 添加",
           "@menu resultTree " + Tree(long41.name) + " 添加", "@click exportButton", "@cancel",
           "@ok", "@ok", "@set nameEdit 多", "@set valueEdit 1", "@ok", "@ok", "@set nameEdit 附加",
           "@set valueEdit 2", "@ok", Path(E / "上限/总.csv"), "@ok"}},
         [&](const std::string& shown) {
             // Two of the four changes are refused: 40 for an item worth 20, and an extra item of
             // 1 for a paper that has already reached 40 through the accepted 20. The extra item
             // of 2 on the other paper fits, as 38 + 2 = 40.
             EXPECT_EQ(Count(shown, kCapped), 2) << shown;
             std::vector<std::string> expected = classRows();
             expected[kSecond] = TotalRow(C, second, 40);
             expected[kLong41A] = TotalRow(C, long41, 40);
             wholeSet(E / "上限/总", "总", expected);
             std::vector<std::string> items;
             BinaryRows(E / "上限/总/总.vko", &items);
             ASSERT_EQ(items.size(), kPapers.size());
             EXPECT_EQ(items[kSecond], "外形=20.00 大孔=10.00 小孔=10.00 ");
             // An item added by hand is written after the graded ones and reaches the binary file
             // like them.
             EXPECT_EQ(items[kLong41A], "外形=20.00 大孔=8.00 小孔=10.00 附加=2.00 ");
         }},
        {"folders whose names are no UTF-8 (a lone byte, GBK, a cut character): every file "
         "where it was chosen",
         [] {},
         {[&] {
             // Three folders with two formats each need six clicks, so the list starts with six
             // equal lines. The loop then adds a path and an "@ok" for each export in the same
             // order the save dialogs appear.
             std::vector<std::string> session(6, "@click exportButton");
             session.push_back("@cancel");
             for (const char* kind : kOddFolders) {
                 session.push_back(Path(E / "怪名" / kind / "总.csv"));
                 session.push_back("@ok");
                 session.push_back(Path(E / "怪名" / kind / "结果.xlsx"));
                 session.push_back("@ok");
             }
             return session;
         }()},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 6) << shown;
             // Compares the folder names byte by byte after sorting. A folder made under a
             // converted or repaired name would show up as an extra or different entry, even if
             // the export into it had succeeded.
             std::vector<std::string> folders;
             for (const auto& e : fs::directory_iterator(E / "怪名"))
                 folders.push_back(e.path().filename().string());
             std::sort(folders.begin(), folders.end());
             std::vector<std::string> chosen(std::begin(kOddFolders), std::end(kOddFolders));
             std::sort(chosen.begin(), chosen.end());
             EXPECT_EQ(folders, chosen);
             for (const char* kind : kOddFolders) {
                 wholeSet(E / "怪名" / kind / "总", "总", classRows());
                 EXPECT_EQ(readback::ReadWorkbook(E / "怪名" / kind / "结果.xlsx", ORV_SOURCE_DIR)
                               .sheets.size(),
                           1 + kPapers.size());
             }
         }},
        {"a second export sharing papers with the first: the earlier-only paper stays, items "
         "and all",
         [] {},
         {{Remove(kPapers[kAscii250].name), Remove(kPapers[kChinese250].name),
           Remove(kPapers[kLong41B].name), Remove(long41.name), "@click exportButton", "@cancel",
           Path(E / "再次/总.csv"), "@ok"},
          {Remove(apostrophe.name), "@click exportButton", "@cancel", Path(E / "再次/总.csv"),
           "@no", "@ok", "@ok"}},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 2) << shown;
             // The second export shares two papers with the set but asks once: the single "@ok"
             // settles both. The "@no" before it answers the question about the paper deleted in
             // the dialog, which therefore stays in the set.
             EXPECT_EQ(Count(shown, "该试卷成绩已经存在"), 1) << shown;
             wholeSet(E / "再次/总", "总", classRows());
             std::vector<std::string> items;
             BinaryRows(E / "再次/总/总.vko", &items);
             ASSERT_EQ(items.size(), kPapers.size());
             EXPECT_EQ(items[kApostrophe], "外形=19.00 大孔=10.00 小孔=10.00 ");
         }},
        {"corrections by rescaling: each object and detail within its own full score, every "
         "level the sum of its parts, in the binary file, the tables and the workbook",
         [] {},
         {{"@select resultTree " + Tree(second.name), "@cell scoreList 外形 1 18",
           "@select resultTree " + Tree(long41.name + "|外形"),
           "@select resultTree " + Tree(long41.name + "|外形"), "@cell scoreList 直线 1 3",
           "@select resultTree " + Tree(second.name + "|外形"),
           "@select resultTree " + Tree(second.name + "|外形"), "@cell scoreList 直线 1 5.5",
           "@select resultTree \"底板.dxf\"", "@cell scoreList " + first.name + " 1 30",
           "@click exportButton", "@click exportButton", "@cancel", "@ok", "@ok",
           Path(E / "缩放/总.csv"), "@ok", Path(E / "缩放.xlsx"), "@ok"}},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 2) << shown;
             // The refused value is 5.5 for a line whose full score is 5. The other corrections,
             // including 18 for an item worth 20, pass without a complaint.
             EXPECT_EQ(Count(shown, "分数不能超出其自身的满分 5.00！"), 1) << shown;
             EXPECT_EQ(Count(shown, kCapped), 0) << shown;
             std::vector<std::string> expected = classRows();
             // Raising 外形 from 15 to 18 gives 18 + 10 + 10 = 38. On the next paper one line goes
             // from 5 to 3, so its 外形 falls to 18 and the total to 18 + 8 + 10 = 36.
             expected[kSecond] = TotalRow(C, second, 38);
             expected[kLong41A] = TotalRow(C, long41, 36);
             expected[kFirst] = TotalRow(C, first, 30);
             wholeSet(E / "缩放/总", "总", expected);
             // The main point of this row: after scores were changed at three different levels, no
             // level may disagree with its parts or exceed its share.
             EXPECT_EQ(PartsThatDisagree(E / "缩放/总/总.vko"),
                       (std::map<std::string, std::string>{}));
             std::vector<std::string> items;
             BinaryRows(E / "缩放/总/总.vko", &items);
             ASSERT_EQ(items.size(), kPapers.size());
             EXPECT_EQ(items[kSecond], "外形=18.00 大孔=10.00 小孔=10.00 ");
             EXPECT_EQ(items[kLong41A], "外形=18.00 大孔=8.00 小孔=10.00 ");
             // A total typed for the paper is shared out in proportion. 30 of 40 is a factor of
             // 0.75, so 20, 10 and 10 become 15, 7.5 and 7.5.
             EXPECT_EQ(items[kFirst], "外形=15.00 大孔=7.50 小孔=7.50 ");
             // The detail table of the paper set at the root adds up to its total, and the
             // workbook shows what the tables show.
             const std::string table =
                 ReadAll(E / "缩放/总/得分明细" / (first.stem() + "_得分明细.csv"));
             EXPECT_NE(table.find("外形,15.00,20.00"), std::string::npos) << table;
             const readback::Sheets book = readback::ReadWorkbook(E / "缩放.xlsx", ORV_SOURCE_DIR);
             ASSERT_EQ(book.sheets.size(), 1 + kPapers.size());
             EXPECT_EQ(book.sheets[0].second.at({2 + kFirst, 2}), "30.00");
             EXPECT_EQ(book.sheets[0].second.at({2 + kSecond, 2}), "38.00");
             EXPECT_EQ(book.sheets[0].second.at({2 + kLong41A, 2}), "36.00");
             // Its lines (5 each in full) in the workbook: 5, 5, 5 and the missing top line 3.
             std::vector<std::string> lines;
             // Sheet 0 holds the totals, so a paper's sheet is its index plus one. Column 4 names
             // the objects and column 5 gives their scores. Three lines are already full at 5, so
             // the three points gained by the correction can only go to the fourth.
             const readback::Grid& sheet = book.sheets[1 + kSecond].second;
             for (const auto& [cell, text] : sheet)
                 if (cell.second == 4 && text == "直线")
                     lines.push_back(sheet.at({cell.first, 5}));
             std::sort(lines.begin(), lines.end());
             EXPECT_EQ(lines, (std::vector<std::string>{"3.00", "5.00", "5.00", "5.00"}));
         }},
        {"a name without extension is a CSV table; \".xls\" is refused",
         [] {},
         {{"@click exportButton", "@click exportButton", "@cancel", Path(E / "无扩展/结果"), "@ok",
           Path(E / "旧格式.xls"), "@ok"}},
         [&](const std::string& shown) {
             // Just one of the two exports succeeds. A missing extension is accepted and makes a
             // set like any ".csv" name, while ".xls" is turned down with a message.
             EXPECT_EQ(Count(shown, kDone), 1) << shown;
             EXPECT_NE(shown.find("只能导出为表格文件(*.csv)或表格文件(*.xlsx)！"),
                       std::string::npos)
                 << shown;
             wholeSet(E / "无扩展/结果", "结果", classRows());
             EXPECT_FALSE(fs::exists(E / "旧格式.xls"));
             // A refused name must not leave a set folder either, so the name without its
             // extension is checked too.
             EXPECT_FALSE(fs::exists(E / "旧格式"));
         }},
        {"a paper with no items left: an empty table and an empty sheet",
         [] {},
         {{"@click exportButton", "@cancel", Path(E / "无项/总.csv"), "@ok"},
          {Remove(first.name + "|外形"), Remove(first.name + "|大孔"), Remove(first.name + "|小孔"),
           "@click exportButton", "@click exportButton", "@cancel", Path(E / "无项/总.csv"), "@ok",
           "@ok", Path(E / "无项.xlsx"), "@ok"}},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 3) << shown;
             EXPECT_EQ(shown.find("写文件失败！"), std::string::npos) << shown;
             std::vector<std::string> expected = classRows();
             expected[kFirst] = TotalRow(C, first, 0);
             wholeSet(E / "无项/总", "总", expected);
             const std::string table =
                 ReadAll(E / "无项/总/得分明细" / (first.stem() + "_得分明细.csv"));
             // Position 3 is right after the three bytes of the byte order mark. The trailer
             // follows the header line directly, which shows that no item row was written between
             // them.
             EXPECT_EQ(table.find("评分项,得分,满分,评分对象,得分,评分细项,得分\r\n[样卷名称]"), 3u)
                 << table;
             const readback::Sheets book = readback::ReadWorkbook(E / "无项.xlsx", ORV_SOURCE_DIR);
             const auto& sheets = book.sheets;
             ASSERT_EQ(sheets.size(), 1 + kPapers.size());
             EXPECT_EQ(sheets[1 + kFirst].first, first.stem());
             // The header has seven columns, so seven cells in total mean that there is nothing
             // below it.
             EXPECT_EQ(sheets[1 + kFirst].second.size(), 7u) << "the header row only";
         }},
        {"leaving with corrections not exported: asked, No stays, Yes leaves",
         [] {},
         {{"@cell scoreList " + second.name + " 1 30", "@cancel", "@ok", "@no",
           "@click exportButton", "@cancel", Path(E / "离开/总.csv"), "@ok"},
          {"@cell scoreList " + second.name + " 1 31", "@cancel", "@ok", "@yes"}},
         [&](const std::string& shown) {
             EXPECT_NE(shown.find(std::string(kLeave) + " -> No"), std::string::npos) << shown;
             EXPECT_NE(shown.find(std::string(kLeave) + " -> Yes"), std::string::npos) << shown;
             // Exactly two questions: one answered No, one answered Yes. Closing the first dialog
             // again after its export must not ask, or the count would be three.
             EXPECT_EQ(Count(shown, kLeave), 2) << shown;
             std::vector<std::string> expected = classRows();
             // The exported set holds the 30 of the first session. The 31 typed in the second was
             // given up by leaving and must not appear.
             expected[kSecond] = TotalRow(C, second, 30);
             wholeSet(E / "离开/总", "总", expected);
         }},
        {"marked copies of the long names: cut to what a folder takes, readable",
         [] {},
         {},
         [&](const std::string&) {
             // Grading puts these copies in the class folder, so the row needs no session. The
             // prefix "匹配查询-" takes 13 bytes and the extension 4, which leaves 238: the ASCII copy
             // has exactly 255 bytes and the Chinese one 254, cut after a whole character.
             for (const std::string& copy : {"匹配查询-" + std::string(238, 's') + ".dxf",
                                             "匹配查询-" + kChineseName.substr(0, 237) + ".dxf"}) {
                 SCOPED_TRACE(copy);
                 ASSERT_LE(copy.size(), 255u);
                 std::string listing;
                 // Gathered only to be printed when the copy is missing, as the listing then shows
                 // what name was used instead.
                 for (const std::string& f : FilesBelow(C))
                     listing += f + "\n";
                 ASSERT_TRUE(fs::exists(C / copy)) << listing;
                 // Existence is not enough: the drawing is read again, so a copy that was cut off
                 // or damaged under the shortened name would fail.
                 DnDbDatabase db(false, true);
                 EXPECT_EQ(db.readDxfFile((C / copy).c_str()), Dn::eOk);
             }
         }},
    };
    // Every row is prepared before the one host starts, so a row can't rely on files that another
    // row's session is going to write.
    for (const Row& row : rows)
        row.prepare();
    const std::vector<std::string> shown = run(rows);
    // Fatal because the loop indexes shown by row.
    ASSERT_EQ(shown.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        rows[i].check(shown[i]);
    }
}

// Merges and corrections that must keep every paper, each step a host run of its own (the
// host started again between them) grading the papers it names; after each step the total
// table, the binary file, the detail tables and the workbook are read back and agree.
TEST_F(ResultExportRun, MergesAndCorrectionsKeepEveryPaper) {
    const fs::path E = Exports() / "保留";
    const fs::path C = Class();
    // Another student's drawing of the same file name, in another folder.
    const fs::path other = sRoot / "另班" / "01-完全相同.dxf";
    fs::create_directories(other.parent_path());
    fs::copy_file(fs::path(ORV_SOURCE_DIR) / "data" / "示例班级" / "试卷" / "03-大孔图层错误.dxf",
                  other, fs::copy_options::overwrite_existing);
    const Paper& first = kPapers[kFirst];
    const Paper& second = kPapers[kSecond];
    const Paper& apostrophe = kPapers[kApostrophe];
    const std::string otherRow = other.string() + ",38.00,40.00";
    // The detail tables of a folder by the paper each was written for.
    auto tablesOf = [](const fs::path& folder) {
        // Maps a paper's path to the names of all detail tables written for it. A vector is kept
        // for each paper so that a second, outdated table for the same paper is seen and not
        // hidden.
        std::map<std::string, std::vector<std::string>> tables;
        if (fs::exists(folder / "得分明细"))
            for (const auto& e : fs::directory_iterator(folder / "得分明细")) {
                const std::string text = ReadAll(e.path());
                const size_t key = text.find("[试卷名称]\r\n");
                // The marker is 16 bytes long: two brackets, four characters of three bytes, and
                // "\r\n". If it is absent, at keeps npos and equals key, so the table is filed
                // under the empty path and counts as an unexpected paper.
                const size_t at = key == std::string::npos ? key : key + 16;
                tables[at == key ? "" : text.substr(at, text.find("\r\n", at) - at)].push_back(
                    e.path().filename().string());
            }
        return tables;
    };
    // Total table and binary file hold the rows, each paper exactly one detail table.
    auto agree = [&](const fs::path& folder, const std::vector<std::string>& rows) {
        EXPECT_EQ(TotalRows(folder / "T.csv"), rows);
        EXPECT_EQ(BinaryRows(folder / "T.vko", nullptr), rows);
        EXPECT_EQ(PartsThatDisagree(folder / "T.vko"), (std::map<std::string, std::string>{}));
        const auto tables = tablesOf(folder);
        // Together with the loop this allows no table without a row and no row without a table.
        // The size alone would miss a table under a wrong path, the loop alone a leftover one.
        EXPECT_EQ(tables.size(), rows.size());
        for (const std::string& row : rows) {
            const auto t = tables.find(row.substr(0, row.find(',')));
            EXPECT_TRUE(t != tables.end() && t->second.size() == 1u) << row;
        }
    };
    // One result dialog: what is done in it, its closing line, then the answers to the
    // boxes and dialogs its actions open, in turn.
    auto session = [](std::vector<std::string> actions, const std::vector<std::string>& answers) {
        // Keeps actions and answers apart for the writer and puts them in the order the script
        // needs. "@cancel" must stand between them, as the answers belong to boxes that are dealt
        // with after the dialog's own lines.
        actions.push_back("@cancel");
        actions.insert(actions.end(), answers.begin(), answers.end());
        return actions;
    };
    const std::string exportButton = "@click exportButton";
    const std::string replaced = "该试卷成绩已经存在";
    const std::string removedAsked = "是否将它们从成绩中去掉";
    // Unlike a Row, a Step has its own host run with its own graded papers. Whatever it finds from
    // earlier steps can therefore come only from the files on disk.
    struct Step {
        const char* what;
        std::vector<fs::path> graded;
        std::vector<std::vector<std::string>> sessions;
        std::function<void(const std::string& shown)> check;
        // A paper the host is to leave not graded for want of memory.
        fs::path notGraded = {};
    };
    // The steps depend on their order. The first three build up one set under "同名", and the fifth
    // works on the two sets the fourth has made.
    const std::vector<Step> steps = {
        {"a class exported",
         {C / first.name, C / second.name},
         {session({exportButton}, {Path(E / "同名/T.csv"), "@ok"})},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 1) << shown;
             agree(E / "同名/T", {TotalRow(C, first, 40), TotalRow(C, second, 35)});
         }},
        {"a paper of the same name from another folder: a table of its own, nothing asked",
         {other},
         {session({exportButton}, {Path(E / "同名/T.csv"), "@ok"})},
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, replaced), 0) << shown;
             EXPECT_EQ(Count(shown, kDone), 1) << shown;
             agree(E / "同名/T", {TotalRow(C, first, 40), TotalRow(C, second, 35), otherRow});
             // The earlier paper keeps the plain table name and the newcomer gets "(2)". The
             // contents are read as well, because the names could be right while the scores were
             // swapped: 大孔 is 10 for one and 8 for the other.
             const auto tables = tablesOf(E / "同名/T");
             EXPECT_EQ(tables.at((C / first.name).string()),
                       std::vector<std::string>{"01-完全相同_得分明细.csv"});
             EXPECT_EQ(tables.at(other.string()),
                       std::vector<std::string>{"01-完全相同(2)_得分明细.csv"});
             const std::string earlier = ReadAll(E / "同名/T/得分明细/01-完全相同_得分明细.csv");
             EXPECT_NE(earlier.find("大孔,10.00,10.00"), std::string::npos) << earlier;
             const std::string added = ReadAll(E / "同名/T/得分明细/01-完全相同(2)_得分明细.csv");
             EXPECT_NE(added.find("大孔,8.00,10.00"), std::string::npos) << added;
         }},
        {"that paper corrected and exported again: the question names its own earlier table; "
         "Cancel keeps its earlier scores and says so, OK replaces that table only",
         {other},
         {session({"@cell scoreList 01-完全相同.dxf 1 30", exportButton},
                  {"@ok", Path(E / "同名/T.csv"), "@cancel", "@ok", "@yes"}),
          session({"@cell scoreList 01-完全相同.dxf 1 30", exportButton},
                  {"@ok", Path(E / "同名/T.csv"), "@ok", "@ok"})},
         [&](const std::string& shown) {
             const std::string question = "[01-完全相同.dxf]\n" + replaced;
             // One question in each of the two sessions. In the first it is cancelled, so the
             // correction stays unexported and leaving has to be confirmed by the final "@yes"; in
             // the second it is accepted.
             EXPECT_EQ(Count(shown, question), 2) << shown;
             EXPECT_NE(shown.find("将被替换：" + other.string() + " 先前导出的得分明细 " +
                                  (E / "同名/T/得分明细/01-完全相同(2)_得分明细.csv").string()),
                       std::string::npos)
                 << shown;
             // The set holds another 01-完全相同.dxf: the kept paper is named by its path.
             EXPECT_NE(shown.find("按您的选择保留了原有成绩，本次的成绩未写入：\n[" +
                                  other.string() + "]"),
                       std::string::npos)
                 << shown;
             agree(E / "同名/T", {TotalRow(C, first, 40), TotalRow(C, second, 35),
                                  other.string() + ",30.00,40.00"});
             // The table of the other paper with the same name must still say 40.00. Replacing by
             // file name alone could have overwritten it.
             const std::string earlier = ReadAll(E / "同名/T/得分明细/01-完全相同_得分明细.csv");
             EXPECT_NE(earlier.find("[当前得分]\r\n40.00"), std::string::npos) << earlier;
             const std::string added = ReadAll(E / "同名/T/得分明细/01-完全相同(2)_得分明细.csv");
             EXPECT_NE(added.find("[当前得分]\r\n30.00"), std::string::npos) << added;
         }},
        {"three papers exported",
         {C / apostrophe.name, C / first.name, C / second.name},
         {session({exportButton, exportButton},
                  {Path(E / "删除/T.csv"), "@ok", Path(E / "删除否/T.csv"), "@ok"})},
         [&](const std::string& shown) { EXPECT_EQ(Count(shown, kDone), 2) << shown; }},
        {"a paper deleted before exporting into that set again: asked; Yes drops its row, its "
         "items and its table; No keeps them",
         {C / apostrophe.name, C / first.name, C / second.name},
         {session({Remove(apostrophe.name), exportButton},
                  {Path(E / "删除/T.csv"), "@yes", "@ok", "@ok"}),
          session({Remove(apostrophe.name), exportButton},
                  {Path(E / "删除否/T.csv"), "@no", "@ok", "@ok"})},
         [&](const std::string& shown) {
             // Both sessions delete the same paper and are asked once each. They work on twin
             // sets, so the effects of Yes and No can be compared side by side.
             EXPECT_EQ(Count(shown, removedAsked), 2) << shown;
             EXPECT_NE(shown.find("[" + (C / apostrophe.name).string() + "]"), std::string::npos)
                 << shown;
             EXPECT_NE(shown.find("已从先前导出的成绩中去掉（总表中的行、成绩文件中的评分项和"
                                  "得分明细）：\n[" +
                                  apostrophe.name + "]"),
                       std::string::npos)
                 << shown;
             agree(E / "删除/T", {TotalRow(C, first, 40), TotalRow(C, second, 35)});
             agree(E / "删除否/T",
                   {TotalRow(C, apostrophe, 39), TotalRow(C, first, 40), TotalRow(C, second, 35)});
         }},
        {"an object deleted: its siblings keep their full scores as graded, the item's full "
         "score loses the object's share; a paper typed above what its items can hold is "
         "refused, naming it",
         {C / apostrophe.name, C / first.name},
         {session(
             {Remove(apostrophe.name + "|外形|直线"), "@select resultTree " + Tree(apostrophe.name),
              "@cell scoreList 外形 1 20", "@cell scoreList 外形 1 15",
              Remove(first.name + "|外形"), "@select resultTree \"底板.dxf\"",
              "@cell scoreList " + first.name + " 1 35", "@cell scoreList " + first.name + " 1 15",
              exportButton, exportButton},
             {"@ok", "@ok", "@ok", Path(E / "上限/T.csv"), "@ok", Path(E / "上限.xlsx"), "@ok"})},
         [&](const std::string& shown) {
             // With one of four lines gone the item can hold 15, so typing 20 is refused and 15
             // accepted. The other paper lost 外形 and its remaining items hold 10 + 10 = 20, so 35
             // is refused and 15 becomes 7.5 and 7.5.
             EXPECT_EQ(Count(shown, "分数不能超出其自身的满分 15.00！"), 1) << shown;
             EXPECT_EQ(Count(shown, "分数不能超出其各评分项所能得到的总分 20.00！"), 1) << shown;
             EXPECT_EQ(Count(shown, kDone), 2) << shown;
             agree(E / "上限/T", {TotalRow(C, apostrophe, 35), TotalRow(C, first, 15)});
             std::vector<std::string> items;
             BinaryRows(E / "上限/T/T.vko", &items);
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[0], "外形=15.00 大孔=10.00 小孔=10.00 ");
             EXPECT_EQ(items[1], "大孔=7.50 小孔=7.50 ");
             vko::Node root;
             ASSERT_TRUE(vko::Reader((E / "上限/T/T.vko").string()).read(root));
             ASSERT_EQ(root.children.size(), 2u);
             // Checks the weights behind the scores. The three remaining lines must still be worth
             // 5 each; if the deleted share had been spread over them they would be worth more.
             const vko::Node& outline = root.children[0].children.at(0);
             EXPECT_EQ(outline.fullScore, 15.0f);
             ASSERT_EQ(outline.children.size(), 3u);
             for (const vko::Node& line : outline.children) {
                 EXPECT_EQ(line.score, 5.0f);
                 EXPECT_EQ(line.fullScore, 5.0f);
             }
             const std::string table =
                 ReadAll(E / "上限/T/得分明细" / (apostrophe.stem() + "_得分明细.csv"));
             EXPECT_NE(table.find("外形,15.00,15.00,直线,5.00,"), std::string::npos) << table;
             const readback::Sheets book = readback::ReadWorkbook(E / "上限.xlsx", ORV_SOURCE_DIR);
             ASSERT_EQ(book.sheets.size(), 3u);
             EXPECT_EQ(book.sheets[0].second.at({2, 2}), "35.00");
             EXPECT_EQ(book.sheets[0].second.at({3, 2}), "15.00");
             // Sheet 1 belongs to the paper with the apostrophe, the first one graded here. No
             // sorting is needed below, as the three lines are equal.
             const readback::Grid& sheet = book.sheets[1].second;
             EXPECT_EQ(sheet.at({2, 1}), "外形");
             EXPECT_EQ(sheet.at({2, 3}), "15.00");
             std::vector<std::string> lines;
             for (const auto& [cell, text] : sheet)
                 if (cell.second == 4 && text == "直线")
                     lines.push_back(sheet.at({cell.first, 5}));
             EXPECT_EQ(lines, (std::vector<std::string>{"5.00", "5.00", "5.00"}));
         }},
        {"a paper the host could not grade, typed above its full score: refused, its cell "
         "shows 未评分 again (typing that text is then no change), every file says 未评分",
         {C / first.name, C / second.name},
         {session({"@cell scoreList " + second.name + " 1 40.5",
                   "@cell scoreList " + second.name + " 1 未评分", exportButton, exportButton},
                  {"@ok", Path(E / "未评分/T.csv"), "@ok", Path(E / "未评分.xlsx"), "@ok"})},
         [&](const std::string& shown) {
             // Only the value above 40 is refused. Typing the text the cell already shows counts
             // as no change, so the message for an invalid number must not appear, and the paper
             // remains without a score.
             EXPECT_EQ(Count(shown, kCapped), 1) << shown;
             EXPECT_EQ(Count(shown, "请重新输入有效分数！"), 0) << shown;
             EXPECT_EQ(Count(shown, kDone), 2) << shown;
             const std::string notGraded = (C / second.name).string() + ",未评分,40.00";
             agree(E / "未评分/T", {TotalRow(C, first, 40), notGraded});
             const std::string table =
                 ReadAll(E / "未评分/T/得分明细" / (second.stem() + "_得分明细.csv"));
             EXPECT_NE(table.find("[当前得分]\r\n未评分\r\n"), std::string::npos) << table;
             const readback::Sheets book =
                 readback::ReadWorkbook(E / "未评分.xlsx", ORV_SOURCE_DIR);
             ASSERT_EQ(book.sheets.size(), 3u);
             EXPECT_EQ(book.sheets[0].second.at({2, 2}), "40.00");
             EXPECT_EQ(book.sheets[0].second.at({3, 2}), "未评分");
         },
         C / second.name},
    };
    // Each pass starts a new host. The steps run in order in one loop because later ones read what
    // earlier ones exported.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
#ifndef ORV_TEST_HOOKS_BUILT
        // Only a build that reads the hooks can leave a paper without a score here.
        if (!step.notGraded.empty())
            continue;
#endif
        // A run that leaves a paper without a score fails.
        if (!step.notGraded.empty())
            setenv("ORV_FAIL_ALLOCATION", ("scan:" + step.notGraded.string()).c_str(), 1);
        // The variable is set before this call because run() copies the environment when it starts
        // the host. Only a step with an ungraded paper expects exit status 1. The Row's check
        // stays empty; the step's own is called below.
        const std::vector<std::string> shown = run({{step.what, [] {}, step.sessions, {}}},
                                                   step.notGraded.empty() ? 0 : 1, step.graded);
        // Cleared at once, before the fatal check, so that later steps and tests do not inherit
        // it.
        unsetenv("ORV_FAIL_ALLOCATION");
        ASSERT_EQ(shown.size(), 1u);
        step.check(shown[0]);
    }
}

// A set whose binary file cannot be replaced (made immutable) is not written at all: the run
// fails naming the file, and every file of the set stays as it was. Once it can be replaced,
// the next export into the set succeeds with every earlier paper whole, items and all.
TEST_F(ResultExportRun, ASetThatCannotBeWrittenWholeIsNotWrittenAtAll) {
    const fs::path V = Exports() / "整套";
    const fs::path C = Class();
    // The chosen file "V.csv" gives the folder "V", and the binary file inside takes the same
    // stem.
    const fs::path vko = V / "V" / "V.vko";
    const Paper& first = kPapers[kFirst];
    const Paper& second = kPapers[kSecond];
    const Paper& added = kPapers[kApostrophe];
    const Paper& later = kPapers[kLong41A];
    // Cleared however the test ends: the private folders are removed afterwards.
    struct Thaw {
        // The guard runs on every way out, including a fatal assertion or a skip. An immutable
        // file can't be deleted, so a flag left set would keep the suite's teardown from clearing
        // the root.
        std::string file;
        ~Thaw() { SetImmutable(file, false); }
    } thaw{vko.string()};
    // The set's bytes after the first export. The second step compares against them, so the steps
    // must run in this order.
    std::map<std::string, std::string> before;
    auto files = [&] {
        std::map<std::string, std::string> all;
        for (const std::string& f : FilesBelow(V / "V"))
            all[f] = fs::is_directory(V / "V" / f) ? "folder" : ReadAll(V / "V" / f);
        return all;
    };
    auto session = [](std::vector<std::string> actions, const std::vector<std::string>& answers) {
        actions.push_back("@cancel");
        actions.insert(actions.end(), answers.begin(), answers.end());
        return actions;
    };
    struct Step {
        const char* what;
        std::function<bool()> prepare; // false: the step cannot be made here
        std::vector<fs::path> graded;
        std::vector<std::string> session;
        int status;
        std::function<void(const std::string& shown)> check;
    };
    const std::vector<Step> steps = {
        {"a first export",
         [] { return true; },
         {C / first.name, C / second.name},
         session({"@click exportButton"}, {Path(V / "V.csv"), "@ok"}),
         0,
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 1) << shown;
             // Taken only after a successful export, so it describes a complete set.
             before = files();
         }},
        {"the binary file made immutable: a corrected paper and a new one are not written",
         [&] { return SetImmutable(vko.string(), true); },
         {C / second.name, C / added.name},
         session({"@cell scoreList " + second.name + " 1 30", "@click exportButton"},
                 {"@ok", Path(V / "V.csv"), "@ok", "@ok", "@yes"}),
         1,
         [&](const std::string& shown) {
             // The message has to name the very file that could not be replaced. The count of
             // kDone is checked apart, as an export that failed in part must not report success.
             EXPECT_NE(shown.find("写文件失败！\n" + vko.string()), std::string::npos) << shown;
             EXPECT_EQ(shown.find(kDone), std::string::npos) << shown;
             // Compares all files and their bytes, not just the binary file. The corrected paper's
             // table and the total table could have been written, and finding them unchanged shows
             // that the export is all or nothing.
             EXPECT_EQ(files(), before);
             // Cleared here because the next step must be able to write. The guard above would act
             // only at the end of the test.
             SetImmutable(vko.string(), false);
         }},
        {"replaceable again: the next export finds the set whole",
         [] { return true; },
         {C / later.name},
         session({"@click exportButton"}, {Path(V / "V.csv"), "@ok"}),
         0,
         [&](const std::string& shown) {
             EXPECT_EQ(Count(shown, kDone), 1) << shown;
             // The second paper still has 35 and not the 30 of the failed export, and the paper
             // added then is absent. Only the one from this step joins the set.
             const std::vector<std::string> rows = {TotalRow(C, first, 40), TotalRow(C, second, 35),
                                                    TotalRow(C, later, 38)};
             EXPECT_EQ(TotalRows(V / "V" / "V.csv"), rows);
             std::vector<std::string> items;
             EXPECT_EQ(BinaryRows(vko, &items), rows);
             EXPECT_EQ(items, (std::vector<std::string>{"外形=20.00 大孔=10.00 小孔=10.00 ",
                                                        "外形=15.00 大孔=10.00 小孔=10.00 ",
                                                        "外形=20.00 大孔=8.00 小孔=10.00 "}));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Setting the flag may not be possible for the user or the file system. The test then ends
        // as skipped, and the guard's destructor still runs.
        if (!step.prepare())
            GTEST_SKIP() << "the immutable flag cannot be set here";
        const std::vector<std::string> shown =
            run({{step.what, [] {}, {step.session}, {}}}, step.status, step.graded);
        ASSERT_EQ(shown.size(), 1u);
        step.check(shown[0]);
    }
}

// The set's files, below a folder, with their bytes ("folder" for a folder).
std::map<std::string, std::string> SetFiles(const fs::path& folder) {
    // Folders are recorded too, so a folder that was created or removed shows as a difference even
    // when it is empty. A missing folder gives an empty map.
    std::map<std::string, std::string> all;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            all[fs::relative(e.path(), folder).string()] =
                e.is_directory() ? "folder" : ReadAll(e.path());
    return all;
}

// Temporary, staged and journal files below a folder: none may stay.
std::vector<std::string> LeftBehind(const fs::path& folder) {
    // Judges by the markers in the names, wherever in the relative path they stand. Expecting an
    // empty list after an export means the set was fully put in place and tidied up.
    std::vector<std::string> left;
    for (const auto& [name, bytes] : SetFiles(folder))
        if (name.find(".orvtmp-") != std::string::npos ||
            name.find(".orvset-") != std::string::npos ||
            name.find(".orvjournal") != std::string::npos)
            left.push_back(name);
    return left;
}

// What happens to a set's files between exports, one host run a step, on one set: its total
// table deleted (the binary file's papers stay, items and all, and are named), each of its files
// made read-only (refused, naming it, nothing changed, for root too), a dropped paper's table
// that cannot go (refused, naming it, nothing changed; once it can, it goes with the paper), and
// a failed export into a new set (no folder of it stays).
TEST_F(ResultExportRun, ASetKeepsItsPapersWhateverHappensToItsFiles) {
    const fs::path E = Exports() / "套";
    const fs::path V = E / "V";
    const fs::path C = Class();
    const Paper& first = kPapers[kFirst];
    const Paper& second = kPapers[kSecond];
    const Paper& apostrophe = kPapers[kApostrophe];
    // The table that later steps make impossible to delete. Its name must match the one the export
    // gives the paper, or the flag could not be set and the test would be skipped.
    const fs::path apostropheTable = V / "得分明细" / (apostrophe.stem() + "_得分明细.csv");
    // Two guards are needed, since one step freezes the table itself and another the folder around
    // it. Clearing a flag that was not set is part of the normal ending.
    struct Thaw {
        std::string file;
        ~Thaw() { SetImmutable(file, false); }
    } thaw{apostropheTable.string()}, thawFolder{(V / "得分明细").string()};
    std::map<std::string, std::string> before;
    auto session = [](std::vector<std::string> actions, const std::vector<std::string>& answers) {
        actions.push_back("@cancel");
        actions.insert(actions.end(), answers.begin(), answers.end());
        return actions;
    };
    // Adds the search for temporary files to the check of the set, and does so over the parent
    // folder, so leftovers beside the set are found too.
    auto whole = [&](const std::vector<std::string>& rows) {
        ExpectWholeSet(V, "V", rows);
        EXPECT_EQ(LeftBehind(E), std::vector<std::string>{});
    };
    struct Step {
        // An owned string here, because the names of the read-only steps are put together at run
        // time.
        std::string what;
        std::function<bool()> prepare; // false: the step cannot be made here
        std::vector<fs::path> graded;
        std::vector<std::string> session;
        int status;
        std::function<void(const std::string& shown)> check;
    };
    // Not const, as further steps are appended below. Their order matters: the first two build the
    // three-paper set that the refused exports must leave alone.
    std::vector<Step> steps = {
        {"a first export of two papers",
         [] { return true; },
         {C / first.name, C / second.name},
         session({"@click exportButton"}, {Path(E / "V.csv"), "@ok"}),
         0,
         [&](const std::string& shown) { EXPECT_EQ(Count(shown, kDone), 1) << shown; }},
        {"the total table deleted: the next export keeps the binary file's papers, items and "
         "all, and names them",
         [&] { return fs::remove(V / "V.csv"); },
         {C / apostrophe.name},
         session({"@click exportButton"}, {Path(E / "V.csv"), "@ok"}),
         0,
         [&](const std::string& shown) {
             // The message is matched as a whole, with both file names and the two papers in
             // order. The user must learn which rows were restored from the binary file and not
             // from the deleted table.
             EXPECT_NE(shown.find("先前导出的总表[" + (V / "V.csv").string() +
                                  "]已不存在，但成绩文件[" + (V / "V.vko").string() +
                                  "]中还有以下试卷：按成绩文件保留了它们的得分和评分项，并重新写"
                                  "入总表：\n[" +
                                  first.name + "]\n[" + second.name + "]"),
                       std::string::npos)
                 << shown;
             whole({TotalRow(C, first, 40), TotalRow(C, second, 35), TotalRow(C, apostrophe, 39)});
             std::vector<std::string> items;
             BinaryRows(V / "V.vko", &items);
             EXPECT_EQ(items, (std::vector<std::string>{"外形=20.00 大孔=10.00 小孔=10.00 ",
                                                        "外形=15.00 大孔=10.00 小孔=10.00 ",
                                                        "外形=19.00 大孔=10.00 小孔=10.00 "}));
             // From here on this state is the reference. Each refused export is compared with it,
             // so none of them may change the set for the next one.
             before = SetFiles(V);
         }},
    };
    // A refused export: the file named, nothing said done, no file of the set changed; then
    // what kept the file from being written is undone.
    auto refusedNaming = [&](const fs::path& named, std::function<void()> undo) {
        // named and undo are captured by value since they are parameters and are gone when the
        // returned check is called. The other captures refer to variables of the test, which live
        // until its end.
        return [&, named, undo](const std::string& shown) {
            // The " -> OK" after the path pins down its end, so a longer path that merely starts
            // with this one would not match.
            EXPECT_NE(shown.find("写文件失败！\n" + named.string() + " -> OK"), std::string::npos)
                << shown;
            EXPECT_EQ(shown.find(kDone), std::string::npos) << shown;
            EXPECT_EQ(SetFiles(V), before);
            // Done inside the check, before the next step's prepare. Otherwise the following
            // export would be refused for the previous step's reason.
            undo();
        };
    };
    // Each file of the set made read-only in turn: a correction of 02 is not written.
    for (const fs::path& file :
         {V / "V.csv", V / "V.vko", V / "得分明细" / (second.stem() + "_得分明细.csv")}) {
        // One step for each kind of file in the set. Total table, binary file and detail table are
        // all rewritten by the correction, so blocking any one of them must stop the other two as
        // well.
        steps.push_back(
            {"made read-only: " + file.filename().string(),
             [file] {
                 // Replaces the whole mode by read bits. The lambda holds its own copy of file
                 // because the loop variable no longer exists when the step runs.
                 fs::permissions(file, fs::perms::owner_read | fs::perms::group_read |
                                           fs::perms::others_read);
                 return true;
             },
             {C / second.name},
             session({"@cell scoreList " + second.name + " 1 30", "@click exportButton"},
                     {"@ok", Path(E / "V.csv"), "@ok", "@ok", "@yes"}),
             1,
             refusedNaming(file, [file] {
                 fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
             })});
    }
    const std::vector<Step> more = {
        {"a dropped paper's table that cannot go (immutable): nothing is written",
         [&] { return SetImmutable(apostropheTable.string(), true); },
         {C / first.name, C / second.name, C / apostrophe.name},
         session({Remove(apostrophe.name), "@click exportButton"},
                 {Path(E / "V.csv"), "@yes", "@ok", "@ok", "@yes"}),
         1,
         refusedNaming(apostropheTable, [&] { SetImmutable(apostropheTable.string(), false); })},
        {"the same in an immutable detail folder, the other papers' tables kept as they are",
         [&] { return SetImmutable((V / "得分明细").string(), true); },
         {C / first.name, C / second.name, C / apostrophe.name},
         session({Remove(apostrophe.name), "@click exportButton"},
                 {Path(E / "V.csv"), "@yes", "@cancel", "@cancel", "@ok", "@yes"}),
         1,
         refusedNaming(apostropheTable, [&] { SetImmutable((V / "得分明细").string(), false); })},
        {"once it can go, it goes with its paper",
         [] { return true; },
         {C / first.name, C / second.name, C / apostrophe.name},
         session({Remove(apostrophe.name), "@click exportButton"},
                 {Path(E / "V.csv"), "@yes", "@ok", "@ok"}),
         0,
         [&](const std::string& shown) {
             EXPECT_NE(shown.find("已从先前导出的成绩中去掉"), std::string::npos) << shown;
             // The deletion refused twice before now succeeds. Row, items and detail table go
             // together, and the last check confirms the table by its name.
             whole({TotalRow(C, first, 40), TotalRow(C, second, 35)});
             EXPECT_FALSE(fs::exists(apostropheTable));
         }},
        {"a failed export into a new set (a folder in the binary file's place): no folder of it "
         "stays",
         [&] { return fs::create_directories(E / "新" / "新.vko"); },
         {C / first.name},
         session({"@click exportButton"}, {Path(E / "新.csv"), "@ok"}),
         1,
         [&](const std::string& shown) {
             EXPECT_NE(shown.find("写文件失败！\n" + (E / "新" / "新.vko").string()),
                       std::string::npos)
                 << shown;
             // Only the folder put there by prepare may remain. In particular no detail folder or
             // total table of the new set may be left from the attempt.
             EXPECT_EQ(SetFiles(E / "新"),
                       (std::map<std::string, std::string>{{"新.vko", "folder"}}));
         }},
    };
    // Appended after the read-only steps, so the steps that remove a paper come last and the
    // earlier ones can all compare with the same three-paper state.
    steps.insert(steps.end(), more.begin(), more.end());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.prepare())
            GTEST_SKIP() << "the step cannot be made here";
        // what is passed as c_str(), which is sound because steps outlives the call. prepare has
        // already been run above, so the Row gets an empty one.
        const std::vector<std::string> shown =
            run({{step.what.c_str(), [] {}, {step.session}, {}}}, step.status, step.graded);
        ASSERT_EQ(shown.size(), 1u);
        step.check(shown[0]);
    }
}

// A host killed between the steps that put a set in place, at every step in turn (a tracer
// stops it at the Nth rename, link or unlink below the set's folder): the next export finds
// the set half put in place and finishes it (every staged file is there) or, when one is
// gone, undoes it; either way the set is whole, its files agree and nothing temporary stays.
TEST_F(ResultExportRun, ASetCutShortBetweenItsRenamesIsFinishedOrUndoneByTheNextExport) {
    // Skipping comes first, before any host is started, as nothing of this test is useful without
    // the tracer.
    if (!tracer::kAvailable)
        GTEST_SKIP() << "the tracer runs on x86-64 only";
    const fs::path E = Exports() / "中断";
    const fs::path C = Class();
    const Paper& first = kPapers[kFirst];
    const Paper& second = kPapers[kSecond];
    const Paper& apostrophe = kPapers[kApostrophe];
    const Paper& added = kPapers[kLong41A];
    const Paper& next = kPapers[kLong41B];
    auto session = [](std::vector<std::string> actions, const std::vector<std::string>& answers) {
        actions.push_back("@cancel");
        actions.insert(actions.end(), answers.begin(), answers.end());
        return actions;
    };
    // The earlier set: three papers.
    run({{"the earlier set",
          [] {},
          {session({"@click exportButton"}, {Path(E / "0/V.csv"), "@ok"})},
          {}}},
        0, {C / apostrophe.name, C / first.name, C / second.name});
    // The export cut short: 02 corrected, 04 added.
    const std::vector<std::string> cut =
        session({"@cell scoreList " + second.name + " 1 30", "@click exportButton"},
                {"@ok", "@PATH", "@ok", "@ok"});
    auto cutAt = [&](const fs::path& folder, int killAt) {
        // Every attempt gets a fresh copy of the same earlier set. Results for different kill
        // points can then be compared, and no attempt sees the remains of another.
        fs::copy(E / "0", folder, fs::copy_options::recursive);
        std::vector<std::string> lines = cut;
        // The folder differs for each attempt, so the session carries the line "@PATH" as a
        // marker. std::replace compares whole lines, which leaves the other lines untouched.
        std::replace(lines.begin(), lines.end(), std::string("@PATH"), Path(folder / "V.csv"));
        return runKilledAt({{"cut short", [] {}, {lines}, {}}}, {C / second.name, C / added.name},
                           folder, killAt);
    };
    // One interrupted set, remembered so that a single later host run can export into all of them
    // and the checks can tell what each should have become.
    struct Case {
        std::string folder;
        int killedAt;
        bool removeStaged; // a staged file of the set is gone before the next export
    };
    std::vector<Case> cases;
    // Raises the kill point by one until the host gets through unharmed, so the number of steps
    // need not be known in advance. If the export makes 7 changes, attempts 1 to 7 are killed and
    // the eighth ends the loop.
    for (int n = 1; n < 40; ++n) {
        const std::string folder = std::to_string(n);
        const tracer::Run r = cutAt(E / folder, n);
        ASSERT_TRUE(r.started);
        if (!r.killed) {
            // The whole export ran: every step was cut at once.
            EXPECT_EQ(r.status, 0) << ReadAll(sRoot / "traced.log");
            // The first uninterrupted attempt at 8 or later means at least seven changes were cut.
            // A tracer that missed the changes would end the loop early and make the test pass for
            // nothing; this stops that.
            EXPECT_GE(n, 8);
            // The finished export is not an interrupted case, so its folder is dropped and not
            // added to the list.
            fs::remove_all(E / folder);
            break;
        }
        cases.push_back({folder, n, false});
    }
    // Cut after its journal and first rename, with a staged table then deleted: undone.
    {
        const tracer::Run r = cutAt(E / "undo", 4);
        ASSERT_TRUE(r.killed);
        // Makes sure the kill fell where this case needs it. Without the journal there would be
        // nothing for the next export to undo.
        ASSERT_TRUE(fs::exists(E / "undo/V/V.csv.orvjournal"));
        bool removed = false;
        for (const auto& e : fs::directory_iterator(E / "undo/V/得分明细"))
            if (e.path().filename().string().rfind(added.stem() + "_得分明细.csv.orvset-", 0) == 0)
                removed = fs::remove(e.path());
        // If no staged table was found, the set could still be finished and the case would test
        // the wrong branch, so the test stops here.
        ASSERT_TRUE(removed);
        cases.push_back({"undo", 4, true});
    }
    // The next export, into each set: 05 added.
    std::vector<Row> rows;
    // One row per case lets a single host handle all the interrupted sets, which is far cheaper
    // than one run each. Every session adds the same new paper to a different folder.
    for (const Case& c : cases)
        rows.push_back({"next",
                        [] {},
                        {session({"@click exportButton"}, {Path(E / c.folder / "V.csv"), "@ok"})},
                        {}});
    const std::vector<std::string> shown = run(rows, 0, {C / next.name});
    ASSERT_EQ(shown.size(), cases.size());
    // The two acceptable ends. In the first the cut export left no trace: the second paper keeps
    // 35 and the added one is missing. In the second both its changes are present. The paper
    // exported last is in both.
    const std::vector<std::string> before = {TotalRow(C, apostrophe, 39), TotalRow(C, first, 40),
                                             TotalRow(C, second, 35), TotalRow(C, next, 40)};
    const std::vector<std::string> after = {TotalRow(C, apostrophe, 39), TotalRow(C, first, 40),
                                            TotalRow(C, second, 30), TotalRow(C, added, 38),
                                            TotalRow(C, next, 40)};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("killed at change " + std::to_string(c.killedAt) + " in " + c.folder);
        const fs::path V = E / c.folder / "V";
        // Before its journal was in place the cut export had changed nothing: the earlier set
        // stands. After, it is finished, unless a staged file was gone.
        const bool finished = c.killedAt > 1 && !c.removeStaged;
        const std::vector<std::string>& rows = finished ? after : before;
        EXPECT_EQ(TotalRows(V / "V.csv"), rows) << shown[i];
        std::vector<std::string> items;
        EXPECT_EQ(BinaryRows(V / "V.vko", &items), rows);
        for (const std::string& list : items)
            EXPECT_FALSE(list.empty());
        for (const std::string& row : rows) {
            const std::string path = row.substr(0, row.find(','));
            // Takes five characters after the comma, such as "35.00". This works because all the
            // scores here have two digits before the point.
            const std::string score = row.substr(path.size() + 1, 5);
            bool found = false;
            for (const auto& e : fs::directory_iterator(V / "得分明细")) {
                const std::string table = ReadAll(e.path());
                // Path and score must stand in the same table. A detail table left from before the
                // cut would have the right path but the old score, and would not count.
                found =
                    found || (table.find("[试卷名称]\r\n" + path + "\r\n") != std::string::npos &&
                              table.find("[当前得分]\r\n" + score) != std::string::npos);
            }
            EXPECT_TRUE(found) << path;
        }
        EXPECT_EQ(LeftBehind(E / c.folder), std::vector<std::string>{});
        // The added paper's table must exist exactly when the cut export was finished. A table
        // without its row would be a remnant of an export that was undone.
        EXPECT_EQ(fs::exists(V / "得分明细" / (added.stem() + "_得分明细.csv")), finished);
        // The user is told which way the repair went. When the host was killed at its first change
        // there was nothing to repair, so only the ordinary success message is expected.
        const std::string said = c.killedAt == 1 ? kDone
                                 : finished      ? "已补放到位"
                                                 : "已撤回它放置的文件";
        EXPECT_NE(shown[i].find(said), std::string::npos) << shown[i];
    }
}

// An export that cannot write is told by name and fails the script's run.
TEST_F(ResultExportRun, AFailedWriteFailsTheRun) {
    const fs::path E = Exports() / "失败";
    // A non-empty folder sits where the workbook should go, so no file can take its place.
    fs::create_directories(E / "占.xlsx" / "里");
    // A regular file blocks the other export, because "文件/下" would need "文件" to be a folder.
    std::ofstream(E / "文件") << "a file where a folder should be";
    const Row row = {"a folder that cannot be made, a workbook that cannot be replaced",
                     [] {},
                     {{"@click exportButton", "@click exportButton", "@cancel",
                       Path(E / "文件/下/总.csv"), "@ok", Path(E / "占.xlsx"), "@ok"}},
                     {}};
    const std::vector<std::string> shown = run({row}, 1);
    ASSERT_EQ(shown.size(), 1u);
    // The message names "文件", the part of the path that is in the way, and not the deeper folder
    // that was asked for.
    EXPECT_NE(shown[0].find("创建目录[" + (E / "文件").string() + "]失败！"), std::string::npos)
        << shown[0];
    EXPECT_NE(shown[0].find("写文件失败！\n" + (E / "占.xlsx").string()), std::string::npos)
        << shown[0];
    EXPECT_EQ(shown[0].find(kDone), std::string::npos) << shown[0];
    // The obstacle and what it contains must survive. An export that cleared the way by deleting
    // the folder would fail here.
    EXPECT_TRUE(fs::is_directory(E / "占.xlsx" / "里"));
}

} // namespace
