// The class-run script (scripts/grade-class.sh) on what real classes, file systems and busy
// teachers hand it: hostile files among the papers, odd names, an output folder that holds the
// class, a rerun that is killed, a teacher's copies of a run beside it or changes in it, a run
// going on elsewhere, a paper still being written, and file systems that fill up while the
// papers are copied or the host writes. And the host itself on such a class: a paper
// named in GBK that the plug-in is given, and a damaged rule file.
#include "ResultReadBack.h"
#include "VkoReader.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kScript = fs::path(ORV_SOURCE_DIR) / "scripts" / "grade-class.sh";
const fs::path kShipped = fs::path(ORV_SOURCE_DIR) / "data" / "示例班级";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Result {
    int status = -1; // -1: killed or crashed
    std::string out, err;
};

// A scratch folder with a copy of the shipped class and the host's own folders.
class ClassScript : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orv_hostile_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::copy(kShipped, root / "class", fs::copy_options::recursive);
        env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR", "XDG_RUNTIME_DIR"}) {
            fs::create_directories(root / name);
            fs::permissions(root / name, fs::perms::owner_all);
            env.insert(name, QString::fromStdString((root / name).string()));
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    // The script, run by the program given first (bash, or a wrapper that runs it).
    Result run(const QStringList& command, int timeoutMs = 300000) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(command.first(), command.mid(1));
        EXPECT_TRUE(p.waitForFinished(timeoutMs));
        Result r;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }
    QStringList grade(const fs::path& host, const fs::path& out) {
        return {"/bin/bash", Q(kScript), Q(host), ORV_PLUGIN_MODULE, Q(root / "class"), Q(out)};
    }
    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }
    // A stand-in host that writes every file of a run (scores 1 of 2) from the script it is
    // given; with FAKE_HOST_KILL set it kills the script and itself after the total table.
    fs::path fakeHost() {
        const fs::path host = root / "fake_host.py";
        std::ofstream(host) << R"PY(#!/usr/bin/python3
import csv, os, re, signal, sys
lines = open(sys.argv[sys.argv.index("--script") + 1], encoding="utf-8").read().split("\n")
def paths(line):
    return [re.sub(r'\\(.)', lambda m: "\n" if m.group(1) == "n" else m.group(1), p)
            for p in re.findall(r'"((?:[^"\\]|\\.)*)"', line)]
papers = paths(lines[lines.index("GetAllExamPaper") + 1])
total = paths(lines[lines.index("@cancel") + 1])[0]
workbook = paths(lines[lines.index("@cancel") + 3])[0]
stem = os.path.splitext(os.path.basename(total))[0]
folder = os.path.join(os.path.dirname(total), stem)
os.makedirs(os.path.join(folder, "得分明细"))
with open(os.path.join(folder, stem + ".csv"), "w", encoding="utf-8-sig", newline="") as f:
    w = csv.writer(f)
    w.writerow(["试卷名称", "总得分", "满分"])
    for p in papers:
        w.writerow([p, "1.00", "2.00"])
if os.environ.get("FAKE_HOST_KILL"):
    os.kill(os.getppid(), signal.SIGKILL)
    os.kill(os.getpid(), signal.SIGKILL)
for p in papers:
    name = os.path.basename(p)
    open(os.path.join(folder, "得分明细", os.path.splitext(name)[0] + "_得分明细.csv"), "w").close()
    open(os.path.join(os.path.dirname(p), "匹配查询-" + name), "w").close()
open(os.path.join(folder, stem + ".vko"), "w").close()
open(workbook, "w").close()
)PY";
        fs::permissions(host, fs::perms::owner_all);
        return host;
    }
    // The host on script lines that grade the given papers with the class's sample and
    // export the results into `results`, then run the lines `more`; its status, with its
    // transcript in `shown`.
    int gradeInHost(const std::vector<std::string>& papers, const fs::path& results,
                    std::string& shown, const std::string& more = "",
                    const QStringList& wrapper = {}) {
        auto quoted = [](const fs::path& path) { return "\"" + path.native() + "\""; };
        std::string answer = "@";
        for (const std::string& paper : papers)
            answer += quoted(root / "class" / "试卷" / paper) + " ";
        const fs::path script = root / "grade.scr";
        std::ofstream(script) << "APPLOAD " ORV_PLUGIN_MODULE "\nAddandOpenSamplePaper\n@"
                              << quoted(root / "class" / "样卷" / "底板.dxf")
                              << "\nGetAllExamPaper\n"
                              << answer
                              << "\nAutoScoreExamToWork\nEditScoreResult\n@click exportButton\n"
                                 "@click exportButton\n@cancel\n@"
                              << quoted(results / "底板_成绩总表.csv") << "\n@ok\n@"
                              << quoted(results / "底板_成绩.xlsx") << "\n@ok\n"
                              << more;
        QProcess host;
        env.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList arguments = {"--headless", "--script", Q(script)};
        if (wrapper.isEmpty())
            host.start(ORV_HOST_PROGRAM, arguments);
        else
            host.start(wrapper.first(), wrapper.mid(1) + QStringList{ORV_HOST_PROGRAM} + arguments);
        EXPECT_TRUE(host.waitForFinished(300000));
        shown = host.readAll().toStdString();
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    }
    // A program run in a mount namespace of its own that shows it a machine with 64 MiB of
    // memory free: the prefix of its command line. Empty when no such namespace can be made.
    QStringList shortOfMemory() {
        if (std::system("unshare -m true 2>/dev/null") != 0)
            return {};
        const fs::path meminfo = root / "meminfo";
        std::ofstream(meminfo) << "MemTotal:        1048576 kB\nMemFree:           65536 kB\n"
                                  "MemAvailable:      65536 kB\nSwapTotal:             0 kB\n"
                                  "SwapFree:              0 kB\n";
        return {"/usr/bin/unshare",
                "-m",
                "/bin/bash",
                "-c",
                "mount --bind \"$0\" /proc/meminfo && exec \"$@\"",
                Q(meminfo)};
    }
    // A sound paper of the class, grown by comments (as some programs write them) to 8 MiB:
    // graded in full where memory allows, more than 64 MiB free are needed to grade it.
    void grownPaper(const fs::path& to) {
        std::ofstream grown(to, std::ios::binary);
        for (int i = 0; i < 150000; ++i)
            grown << "999\nnotes written by the program that made this drawing\n";
        grown << ReadAll(root / "class" / "试卷" / "01-完全相同.dxf");
    }
    // The host's log goes to a temporary folder of the test's own, its level left at its
    // default; what it holds.
    void logHere() {
        fs::create_directories(root / "tmp");
        env.insert("TMPDIR", Q(root / "tmp"));
    }
    std::string log() {
        std::string text;
        for (const auto& e : fs::directory_iterator(root / "tmp"))
            if (e.path().filename().string().rfind("VkOrvelle_", 0) == 0)
                text += ReadAll(e.path());
        return text;
    }
    // Every file of the class, with its bytes.
    std::vector<std::pair<std::string, std::string>> classFiles() {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::recursive_directory_iterator(root / "class"))
            if (e.is_regular_file())
                files.emplace_back(e.path().string(), ReadAll(e.path()));
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path root;
    QProcessEnvironment env;
};

// Hostile files among the papers are reported and passed over; every other paper is graded,
// odd names included. Run without the right to override file permissions (as root is not
// otherwise kept from reading a file), so that a file without read permission is unreadable.
TEST_F(ClassScript, HostileFilesArePassedOverAndTheOthersGraded) {
    const fs::path papers = root / "class" / "试卷";
    ASSERT_EQ(mkfifo((papers / "07-管道.dxf").c_str(), 0600), 0);
    fs::create_directories(papers / "08-文件夹.dxf");
    fs::copy_file(papers / "01-完全相同.dxf", papers / "09-不可读.dxf");
    fs::permissions(papers / "09-不可读.dxf", fs::perms::none);
    fs::create_symlink("/dev/zero", papers / "10-零.dxf");
    fs::copy_file(papers / "01-完全相同.dxf", papers / "11-甲;乙.dxf");
    fs::copy_file(papers / "02-缺少上边.dxf", papers / "12-换\n行.dxf");
    // "13-中文.dxf" with its Chinese in GBK, as an archive made on Windows unpacks it.
    fs::copy_file(papers / "04-上边颜色错误.dxf", papers / "13-\xd6\xd0\xce\xc4.dxf");
    fs::create_symlink(papers / "05-小孔尺寸错误.dxf", papers / "14-链接.dxf");
    // Named as the plug-in names its marked copies: passed over, as the plug-in does.
    fs::copy_file(papers / "01-完全相同.dxf", papers / "匹配查询-x.dxf");
    // 247 bytes: its marked copy and detail table get names cut to 255 bytes.
    std::string longName = "15-";
    for (int i = 0; i < 80; ++i)
        longName += "长";
    longName += ".dxf";
    ASSERT_EQ(longName.size(), 247u);
    fs::copy_file(papers / "03-大孔图层错误.dxf", papers / longName);
    fs::copy_file(papers / "01-完全相同.dxf", papers / "16-]0;x[31m红.dxf");
    // Cut short, as a copy that did not finish leaves it, an hour ago (one written to just
    // before the run may still be being written).
    std::ofstream(papers / "17-截断.dxf", std::ios::binary)
        << ReadAll(papers / "01-完全相同.dxf").substr(0, 8000);
    fs::last_write_time(papers / "17-截断.dxf",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    logHere();

    const fs::path out = root / "out";
    QStringList command = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
    command += grade(ORV_HOST_PROGRAM, out);
    const Result r = run(command);
    EXPECT_EQ(r.status, 0) << r.err;
    // A paper that could not be read carries the host's reason.
    for (const char* line : {
             "01-完全相同.dxf\t40.00 / 40.00\n",
             "02-缺少上边.dxf\t35.00 / 40.00\n",
             "06-不是图纸.dxf\t0.00 / 40.00\t不是 DXF 图纸\n",
             "17-截断.dxf\t0.00 / 40.00\t第 1482 行: 文件在一个对象的中间结束\n",
             "11-甲;乙.dxf\t40.00 / 40.00\n",
             "$'12-换\\n行.dxf'\t35.00 / 40.00\n",
             "13-中文.dxf\t39.00 / 40.00\n",
             "14-链接.dxf\t38.00 / 40.00\n",
             "$'16-\\E]0;x\\a\\E[31m红.dxf'\t40.00 / 40.00\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    for (const char* report : {
             "07-管道.dxf: a named pipe",
             "08-文件夹.dxf: a folder",
             "09-不可读.dxf: it cannot be read",
             "10-零.dxf: a link to something that is not a regular file",
             "$'13-\\326\\320\\316\\304.dxf': its file name is not UTF-8; graded as 13-中文.dxf",
             "匹配查询-x.dxf: named as a marked copy",
             "5 file(s) of",
         })
        EXPECT_NE(r.err.find(report), std::string::npos) << report << r.err;
    for (const char* skipped :
         {"07-管道.dxf", "08-文件夹.dxf", "09-不可读.dxf", "10-零.dxf", "匹配查询-x.dxf"})
        EXPECT_EQ(r.out.find(skipped), std::string::npos) << skipped;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find(longName + "\t38.00 / 40.00\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_TRUE(fs::exists(out / "试卷" / "匹配查询-12-换\n行.dxf"));
    EXPECT_TRUE(fs::exists(out / "成绩" / "底板_成绩总表" / "得分明细" / "11-甲;乙_得分明细.csv"));
    // The long name's files, cut by whole characters: 78 of its 80 three-byte characters.
    std::string cut = "15-";
    for (int i = 0; i < 78; ++i)
        cut += "长";
    EXPECT_TRUE(fs::exists(out / "试卷" / ("匹配查询-" + cut + ".dxf")));
    EXPECT_TRUE(fs::exists(out / "成绩" / "底板_成绩总表" / "得分明细" / (cut + "_得分明细.csv")));
    EXPECT_FALSE(fs::exists(out / "试卷" / "匹配查询-x.dxf"));
    const std::string logged = log();
    const fs::path made = fs::canonical(out);
    for (const std::string& line : {
             "->试卷无法读取：" + (made / "试卷" / "06-不是图纸.dxf").string() +
                 ": 不是 DXF 图纸 at ",
             "->试卷无法读取：" + (made / "试卷" / "17-截断.dxf").string() + ": ",
         })
        EXPECT_NE(logged.find(line), std::string::npos) << line << logged;
}

// The output folder never takes the class with it, nor a folder the script did not make.
TEST_F(ClassScript, OutputFoldersThatHoldTheClassOrAreNotOursAreRefused) {
    fs::create_directories(root / "other");
    std::ofstream(root / "other" / "keep.txt") << "a teacher's notes";
    fs::create_symlink(root / "other", root / "link");
    const auto before = classFiles();
    const struct {
        fs::path out;
        const char* message;
    } kCases[] = {
        {root, "the output folder must not hold the class folder"},
        {root / "class", "the output folder must lie outside the class folder"},
        {root / "class" / "试卷" / "out", "the output folder must lie outside the class folder"},
        {root / "other", "was not made by this script"},
        {root / "link", "is a link this script did not make"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.out.string());
        const Result r = run(grade(fakeHost(), c.out));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(classFiles(), before);
        EXPECT_EQ(ReadAll(root / "other" / "keep.txt"), "a teacher's notes");
    }
}

// A rerun killed while its host writes leaves the previous run's results as they were; the
// next run clears what the killed one left and replaces them.
TEST_F(ClassScript, AKilledRerunKeepsThePreviousResults) {
    const fs::path out = root / "out";
    const fs::path host = fakeHost();
    const fs::path table = out / "成绩" / "底板_成绩总表" / "底板_成绩总表.csv";
    Result r = run(grade(host, out));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("01-完全相同.dxf\t1.00 / 2.00\n"), std::string::npos) << r.out;
    const fs::path first = fs::read_symlink(out);
    const std::string kept = ReadAll(table);

    env.insert("FAKE_HOST_KILL", "1");
    r = run(grade(host, out));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(fs::read_symlink(out), first);
    EXPECT_EQ(ReadAll(table), kept);
    EXPECT_TRUE(fs::exists(out / "试卷" / "匹配查询-01-完全相同.dxf"));
    int runs = 0;
    for (const auto& e : fs::directory_iterator(root))
        runs += e.path().filename().string().rfind("out.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(runs, 2) << "the kept run and the killed one";

    env.remove("FAKE_HOST_KILL");
    r = run(grade(host, out));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(fs::read_symlink(out), first);
    // Killed outright, it could not list what it wrote: its folder goes, and the run says so.
    EXPECT_NE(r.err.find("never listed its files (killed before it ended, or run by an earlier "
                         "version of this script); its folder is removed"),
              std::string::npos)
        << r.err;
    runs = 0;
    for (const auto& e : fs::directory_iterator(root))
        runs += e.path().filename().string().rfind("out.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(runs, 1);
    // The papers are named in the folder of the run that graded them.
    EXPECT_NE(ReadAll(table).find(fs::read_symlink(out).string() + "/试卷/01-完全相同.dxf"),
              std::string::npos);
}

// A host that fails before any table: the end of its transcript is printed, an escape
// sequence of a name in it written out rather than sent to the terminal.
TEST_F(ClassScript, TheTranscriptOfAFailedHostIsPrintedEscaped) {
    const fs::path host = root / "failing_host.sh";
    std::ofstream(host)
        << "#!/bin/sh\nprintf '文件 /p/\\033]0;x\\007\\033[2J甲.dxf 损坏！\\n'\nexit 1\n";
    fs::permissions(host, fs::perms::owner_all);
    const Result r = run(grade(host, root / "out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("文件 /p/\\x1b]0;x\\x07\\x1b[2J甲.dxf 损坏！\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

// A teacher's copies of an earlier run beside OUT, with notes added, carry its marker; only the
// script's own runs are removed: the one OUT left and one killed before it was done. Nor is a
// copy removed that OUT was turned to, or that was put in OUT's place.
TEST_F(ClassScript, CopiesOfAnEarlierRunSurviveTheNextRun) {
    const fs::path out = root / "out";
    const fs::path host = fakeHost();
    Result r = run(grade(host, out));
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path first = root / fs::read_symlink(out);
    const std::vector<fs::path> copies = {
        root / "out.期中",
        // Named as the script names its runs.
        root / "out.20260101-080000-Kopie1",
    };
    for (const fs::path& copy : copies) {
        ASSERT_EQ(std::system(("cp -a '" + first.string() + "' '" + copy.string() + "'").c_str()),
                  0);
        std::ofstream(copy / "批注.txt") << "a teacher's notes";
    }
    env.insert("FAKE_HOST_KILL", "1");
    r = run(grade(host, out));
    ASSERT_NE(r.status, 0);
    env.remove("FAKE_HOST_KILL");

    r = run(grade(host, out));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename().string().rfind("out", 0) == 0)
            left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out", "out.20260101-080000-Kopie1",
                                              fs::read_symlink(out).string(), "out.期中"}));
    for (const fs::path& copy : copies) {
        EXPECT_EQ(ReadAll(copy / "批注.txt"), "a teacher's notes") << copy;
        EXPECT_TRUE(fs::exists(copy / "成绩" / "底板_成绩总表" / "底板_成绩总表.csv")) << copy;
    }

    // OUT turned by hand to a copy: the run moves the link on and keeps the copy.
    fs::remove(out);
    fs::create_directory_symlink("out.期中", out);
    r = run(grade(host, out));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("are kept: not a run folder of this script"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(root / "out.期中" / "批注.txt"), "a teacher's notes");
    // A copy put in OUT's place is no folder the script makes there: refused, kept.
    fs::remove(out);
    fs::copy(root / "out.期中", out, fs::copy_options::recursive);
    r = run(grade(host, out));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("was not made by this script"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(out / "批注.txt"), "a teacher's notes");
}

// What the teacher added to or changed in a published run stays when the next run replaces
// it, and the run says where; a run folder as the run wrote it is removed. A kept folder is
// kept by every later run too. Results of earlier versions of the script, which listed no
// files, are set aside under a name no run takes.
TEST_F(ClassScript, APublishedRunTheTeacherChangedIsKept) {
    const fs::path host = fakeHost();
    enum Fate { kRemoved, kKept, kSetAside };
    const struct {
        const char* name;
        std::function<void(const fs::path& run, const fs::path& out)> change;
        Fate fate;
        const char* report;
    } kCases[] = {
        {"as the run wrote it", [](const fs::path&, const fs::path&) {}, kRemoved, ""},
        {"a note added to 成绩/",
         [](const fs::path& run, const fs::path&) {
             std::ofstream(run / "成绩" / "批注.txt") << "a teacher's notes";
         },
         kKept, "changed since the run wrote them (成绩/批注.txt added)"},
        {"the workbook annotated in place",
         [](const fs::path& run, const fs::path&) {
             std::ofstream(run / "成绩" / "底板_成绩.xlsx") << "notes";
         },
         kKept, "changed since the run wrote them (成绩/底板_成绩.xlsx changed)"},
        // Its marker names the folder, with no lock and no files.
        {"a run folder of the version before",
         [](const fs::path& run, const fs::path&) {
             const std::string marker = ReadAll(run / ".orvelle-class-run");
             std::ofstream(run / ".orvelle-class-run", std::ios::trunc)
                 << marker.substr(0, marker.find("\nlocked\n"));
         },
         kSetAside, "changes to them cannot be told"},
        // The first version wrote into OUT itself, and no marker.
        {"a folder OUT of the first version",
         [](const fs::path& run, const fs::path& out) {
             fs::remove(run / ".orvelle-class-run");
             fs::remove(out);
             fs::rename(run, out);
         },
         kSetAside, "changes to them cannot be told"},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path out = root / ("out" + std::to_string(++i));
        Result r = run(grade(host, out));
        ASSERT_EQ(r.status, 0) << r.err;
        const fs::path first = root / fs::read_symlink(out);
        c.change(first, out);
        // A kept run is looked at again by the run after.
        for (int again = 0; again < (c.fate == kKept ? 2 : 1); ++again) {
            r = run(grade(host, out));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(root / fs::read_symlink(out), first);
            std::vector<fs::path> aside;
            for (const auto& e : fs::directory_iterator(root))
                if (e.path().filename().string().rfind(out.filename().string() + ".earlier-", 0) ==
                    0)
                    aside.push_back(e.path());
            EXPECT_EQ(aside.size(), c.fate == kSetAside ? 1u : 0u);
            if (c.fate == kRemoved) {
                EXPECT_FALSE(fs::exists(first));
                EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
                continue;
            }
            const fs::path kept = c.fate == kKept || aside.empty() ? first : aside[0];
            EXPECT_TRUE(fs::exists(kept / "成绩" / "底板_成绩总表" / "底板_成绩总表.csv"));
            EXPECT_NE(r.err.find(kept.string()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
        }
    }
}

// A run that failed keeps its folder for its transcript; the next run removes it only while it
// holds what the run wrote: a note the teacher added to it (say, beside the papers a run that
// ran short of memory graded) keeps it, and every run after says so.
TEST_F(ClassScript, AFailedRunTheTeacherChangedIsKept) {
    // A host that writes every file of a run, then fails.
    const fs::path failing = root / "failing_host.sh";
    std::ofstream(failing) << "#!/bin/sh\n'" << fakeHost().string() << "' \"$@\"\nexit 1\n";
    fs::permissions(failing, fs::perms::owner_all);
    const struct {
        const char* name;
        bool noted;
    } kCases[] = {{"as the run left it", false}, {"a note added", true}};
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path out = root / ("out" + std::to_string(++i));
        Result r = run(grade(failing, out));
        ASSERT_EQ(r.status, 1) << r.err;
        ASSERT_FALSE(fs::exists(out));
        fs::path failed;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().filename().string().rfind(out.filename().string() + ".", 0) == 0)
                failed = e.path();
        ASSERT_TRUE(fs::exists(failed / "host.log"));
        if (c.noted)
            std::ofstream(failed / "试卷" / "批注.txt") << "07 ran short of memory";
        for (int again = 0; again < 2; ++again) {
            r = run(grade(fakeHost(), out));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(fs::exists(failed), c.noted);
            if (c.noted) {
                EXPECT_EQ(ReadAll(failed / "试卷" / "批注.txt"), "07 ran short of memory");
                EXPECT_NE(r.err.find("the earlier results " + failed.string() +
                                     " are kept: changed since the run wrote them "
                                     "(试卷/批注.txt added)"),
                          std::string::npos)
                    << r.err;
            } else {
                EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
            }
        }
    }
}

// A run that is still going is left alone by a second run of the class, whatever process-id
// space or user the second runs in: process ids do not tell it there. The first run's host
// waits until the second has finished.
TEST_F(ClassScript, ALiveRunIsLeftAloneByARunElsewhere) {
    if (std::system("unshare -p -f true 2>/dev/null") != 0)
        GTEST_SKIP() << "no process-id space can be made here";
    const fs::path host = fakeHost();
    const fs::path waiting = root / "waiting_host.sh";
    std::ofstream(waiting) << "#!/bin/sh\ntouch \"$ROOT/started\"\n"
                              "while [ ! -e \"$ROOT/go\" ]; do sleep 0.1; done\n"
                              "exec \"$ROOT/fake_host.py\" \"$@\"\n";
    fs::permissions(waiting, fs::perms::owner_all);
    env.insert("ROOT", Q(root));
    const struct {
        const char* name;
        QStringList wrapper;
    } kCases[] = {
        {"another process-id space", {"/usr/bin/unshare", "-p", "-f"}},
        // One who may change the class's folders, as on a shared folder.
        {"another user",
         {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
          "--inh-caps=+dac_override,+dac_read_search",
          "--ambient-caps=+dac_override,+dac_read_search"}},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(root / "started");
        fs::remove(root / "go");
        const fs::path out = root / ("out" + std::to_string(++i));
        QProcess first;
        first.setProcessEnvironment(env);
        const QStringList command = grade(waiting, out);
        first.start(command.first(), command.mid(1));
        for (int wait = 0; wait < 600 && !fs::exists(root / "started"); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(fs::exists(root / "started"));
        const Result second = run(c.wrapper + grade(host, out));
        EXPECT_EQ(second.status, 0) << second.err;
        std::ofstream(root / "go").close();
        ASSERT_TRUE(first.waitForFinished(300000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        EXPECT_TRUE(fs::exists(out / "成绩" / "底板_成绩总表" / "底板_成绩总表.csv"));
    }
}

// Names that are not UTF-8, graded by the real host: each under a name that fits a folder
// and no other paper takes, the characters beside an odd byte kept, and shown with only its
// odd bytes escaped.
TEST_F(ClassScript, NamesThatAreNotUtf8AreGradedUnderNamesOfTheirOwn) {
    const fs::path papers = root / "class" / "试卷";
    std::string gbkLong, cut;
    for (int i = 0; i < 84; ++i)
        gbkLong += "\xB3\xA4"; // "长" in GBK: 84 of them are 256 bytes as UTF-8
    for (int i = 0; i < 83; ++i)
        cut += "长";
    const struct {
        std::string file;
        const char* from; // nullptr: a folder
        std::string printed, report;
    } kCases[] = {
        {gbkLong + ".dxf", "03-大孔图层错误.dxf", cut + ".dxf\t38.00 / 40.00\n",
         "graded as " + cut + ".dxf\n"},
        // "张三" in GBK beside "张三" in UTF-8: the name that is UTF-8 stays.
        {"\xD5\xC5\xC8\xFD.dxf", "02-缺少上边.dxf", "张三(2).dxf\t35.00 / 40.00\n",
         "$'\\325\\305\\310\\375.dxf': its file name is not UTF-8; graded as 张三(2).dxf\n"},
        {"张三.dxf", "05-小孔尺寸错误.dxf", "张三.dxf\t38.00 / 40.00\n", ""},
        {"中\xFF.dxf", "01-完全相同.dxf", "中%FF.dxf\t40.00 / 40.00\n",
         "$'中\\377.dxf': its file name is not UTF-8; graded as 中%FF.dxf\n"},
        // Reported by its whole path: the UTF-8 folders of the path are shown as they are.
        {"\xD6\xD0.dxf", nullptr, "", "/试卷/\\326\\320.dxf': a folder\n"},
    };
    for (const auto& c : kCases) {
        if (c.from)
            fs::copy_file(papers / c.from, papers / c.file);
        else
            fs::create_directory(papers / c.file);
    }
    const Result r = run(grade(ORV_HOST_PROGRAM, root / "out"));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.printed);
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
    }
    EXPECT_NE(r.out.find("01-完全相同.dxf\t40.00 / 40.00\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(root / "out" / "试卷" / (cut + ".dxf")));
}

// Plays a program that saves a paper while the run copies it: it holds a write lease on the
// file at the paper's path, and each time the run opens that file to read it (the open waits
// for the lease), it first puts what `swap` makes in the paper's place. The run then reads
// the file it had opened, and its next try finds the swapped one. At most `times` swaps.
class SwapWhileCopied {
public:
    SwapWhileCopied(fs::path paper, int times, std::function<void(const fs::path&)> swap)
        : mPaper(std::move(paper)), mSwap(std::move(swap)) {
        // The lease's break is signalled to its holder, which only polls for it.
        std::signal(SIGIO, SIG_IGN);
        mThread = std::thread([this, times] {
            for (int n = 0; n < times && !mStop; ++n)
                if (!swapOnce())
                    return;
        });
    }
    ~SwapWhileCopied() {
        mStop = true;
        mThread.join();
    }
    int swaps() const { return mSwaps; }
    // Empty when leases work here.
    std::string failure() const { return mFailure; }

private:
    bool swapOnce() {
        int fd = -1;
        // The lease is had once no reader holds the file open.
        while (!mStop) {
            fd = open(mPaper.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
                break;
            const int error = errno;
            if (fd >= 0)
                close(fd);
            fd = -1;
            if (error != EAGAIN && error != EBUSY) {
                mFailure = std::string("no lease: ") + std::strerror(error);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (!mStop && fcntl(fd, F_GETLEASE) == F_WRLCK)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!mStop) {
            mSwap(mPaper);
            ++mSwaps;
        }
        fcntl(fd, F_SETLEASE, F_UNLCK);
        close(fd);
        return !mStop;
    }

    fs::path mPaper;
    std::function<void(const fs::path&)> mSwap;
    std::atomic<bool> mStop{false};
    std::atomic<int> mSwaps{0};
    std::string mFailure;
    std::thread mThread;
};

// A paper replaced while the run reads it: the run checks what the paper's path leads to on
// every try, and copies no more than the size of the file it opened. A new version is copied
// whole; one replaced on every try fails the run naming it; a named pipe or a link to
// /dev/zero put in its place is passed over, and the run neither hangs nor fills the disk.
TEST_F(ClassScript, APaperReplacedWhileItIsCopiedIsCheckedOnEveryTry) {
    const fs::path paper = root / "class" / "试卷" / "07-写入中.dxf";
    const std::string whole = ReadAll(root / "class" / "试卷" / "01-完全相同.dxf");
    ASSERT_GT(whole.size(), 6000u);
    const fs::path next = root / "next";
    // Put in the paper's place in one step, as a program saving it does.
    const auto replaced = [next](std::function<void(const fs::path&)> make) {
        return [next, make](const fs::path& to) {
            fs::remove(next);
            make(next);
            fs::rename(next, to);
        };
    };
    const auto version =
        replaced([whole](const fs::path& at) { std::ofstream(at, std::ios::binary) << whole; });
    const struct {
        const char* name;
        int swaps;
        std::function<void(const fs::path&)> swap;
        int status;
        const char* said;
        bool copied;
    } kCases[] = {
        {"a new version saved once", 1, version, 0, "", true},
        {"a new version saved on every try", 4, version, 1,
         "07-写入中.dxf changed while it was copied, 4 times", false},
        {"replaced by a named pipe", 1,
         replaced([](const fs::path& at) { EXPECT_EQ(mkfifo(at.c_str(), 0600), 0); }), 0,
         "07-写入中.dxf: a named pipe", false},
        {"replaced by a link to /dev/zero", 1,
         replaced([](const fs::path& at) { fs::create_symlink("/dev/zero", at); }), 0,
         "07-写入中.dxf: a link to something that is not a regular file", false},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(paper);
        std::ofstream(paper, std::ios::binary) << whole.substr(0, 6000);
        const fs::path out = root / ("out" + std::to_string(++i));
        Result r;
        int swaps = 0;
        {
            SwapWhileCopied writer(paper, c.swaps, c.swap);
            r = run(grade(fakeHost(), out), 120000);
            if (!writer.failure().empty())
                GTEST_SKIP() << writer.failure();
            swaps = writer.swaps();
        }
        EXPECT_EQ(swaps, c.swaps);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(out), c.status == 0);
        if (c.status == 0) {
            const fs::path copy = out / "试卷" / "07-写入中.dxf";
            EXPECT_EQ(fs::exists(copy), c.copied);
            if (c.copied) {
                EXPECT_EQ(ReadAll(copy), whole);
            }
            EXPECT_NE(r.out.find("01-完全相同.dxf\t1.00 / 2.00\n"), std::string::npos) << r.out;
        }
        // Nothing the run made holds more than a paper.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                EXPECT_LT(e.file_size(), 1u << 20) << e.path();
            }
        }
    }
}

// A paper a student's program is still writing when the run starts (1,000 bytes every second,
// for 17 s, the run started 1.2 s in: it is still written to when a busy machine gets to it)
// is waited for until it has held still, then graded whole; one still written to when the
// wait ends fails the run, naming it.
TEST_F(ClassScript, APaperStillBeingWrittenIsWaitedFor) {
    const fs::path paper = root / "class" / "试卷" / "07-写入中.dxf";
    const std::string whole = ReadAll(root / "class" / "试卷" / "01-完全相同.dxf");
    const struct {
        const char* name;
        bool ends; // the writer ends with the paper whole; else it writes on until stopped
        int status;
        const char* said;
    } kCases[] = {
        {"a writer that ends", true, 0,
         "07-写入中.dxf is being written to: waiting until it holds still"},
        {"a writer that goes on", false, 1,
         "07-写入中.dxf is still being written (it did not hold still for 20 seconds)"},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(paper);
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            std::ofstream to(paper, std::ios::binary);
            for (size_t at = 0; !stop; at += 1000) {
                if (at < whole.size())
                    to << whole.substr(at, 1000);
                else if (c.ends)
                    break;
                else
                    to << "999\nstill writing\n";
                to.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const fs::path out = root / ("out" + std::to_string(++i));
        const Result r = run(grade(c.ends ? fs::path(ORV_HOST_PROGRAM) : fakeHost(), out));
        stop = true;
        writer.join();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (c.ends) {
            EXPECT_NE(r.out.find("07-写入中.dxf\t40.00 / 40.00\n"), std::string::npos) << r.out;
            EXPECT_EQ(ReadAll(out / "试卷" / "07-写入中.dxf"), whole);
        } else {
            EXPECT_FALSE(fs::exists(out));
            EXPECT_NE(r.err.find("the previous results are kept"), std::string::npos) << r.err;
        }
    }
}

// A paper cut short whose writer paused before the copy (longer than the wait for a paper
// that holds still): the host finds it ends early, and its time lies within a minute of the
// copy, so the run fails naming it as still being written. One cut short long before is graded
// 0.00 with the reason, as any damaged paper.
TEST_F(ClassScript, APaperCutShortJustBeforeTheCopyIsStillBeingWritten) {
    const fs::path paper = root / "class" / "试卷" / "07-写入中.dxf";
    const std::string whole = ReadAll(root / "class" / "试卷" / "01-完全相同.dxf");
    const struct {
        const char* name;
        std::chrono::seconds paused; // since its writer wrote its last 1,000 bytes
        int status;
        const char* said;
    } kCases[] = {
        {"a writer that paused 15 seconds", std::chrono::seconds(15), 1,
         "07-写入中.dxf ends early and was written to within a minute before it was copied: it "
         "is still being written"},
        {"a writer that paused 40 seconds", std::chrono::seconds(40), 1,
         "07-写入中.dxf ends early and was written to within a minute before it was copied: it "
         "is still being written"},
        {"cut short an hour ago", std::chrono::hours(1), 0, nullptr},
    };
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream(paper, std::ios::binary) << whole.substr(0, 3000);
        fs::last_write_time(paper, fs::file_time_type::clock::now() - c.paused);
        const fs::path out = root / ("out" + std::to_string(++i));
        const Result r = run(grade(ORV_HOST_PROGRAM, out));
        EXPECT_EQ(r.status, c.status) << r.err;
        // The reason the host gave is printed either way.
        EXPECT_NE(r.out.find("07-写入中.dxf\t0.00 / 40.00\t第 "), std::string::npos) << r.out;
        if (c.said) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("the previous results are kept"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_EQ(r.err.find("still being written"), std::string::npos) << r.err;
            EXPECT_TRUE(fs::is_symlink(out));
        }
    }
}

// OUT made a folder of its own while a run went on: the run does not replace it, says where
// its results are, and leaves nothing of its link behind.
TEST_F(ClassScript, AnOutputFolderPutInPlaceDuringTheRunIsKept) {
    const fs::path out = root / "out";
    const fs::path host = root / "replacing_host.sh";
    std::ofstream(host) << "#!/bin/sh\nrm -f '" << out.string() << "'\nmkdir '" << out.string()
                        << "'\necho notes >'" << (out / "批注.txt").string() << "'\nexec '"
                        << fakeHost().string() << "' \"$@\"\n";
    fs::permissions(host, fs::perms::owner_all);
    for (int i = 0; i < 2; ++i) {
        const Result r = run(grade(i == 0 ? fakeHost() : host, out));
        ASSERT_EQ(r.status, i) << r.err;
    }
    EXPECT_EQ(ReadAll(out / "批注.txt"), "notes\n");
    for (const auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".link-"), std::string::npos) << e.path();
}

// What a run meets once its papers are copied, step by step on one class: its folder replaced
// while the host runs (moved away, or a copy without the transcript put in its place) gives
// the plain message alone; a paper written to again while the host grades its copy fails the
// run, named; a link to a private file outside the class is named and its copies stay as
// private; a writer that pauses a little over two seconds is waited for and its paper copied
// whole. A step that fails keeps the previous results.
TEST_F(ClassScript, ChangesAroundTheRunAreToldAndKeepNothingTorn) {
    const fs::path out = root / "out";
    const fs::path papers = root / "class" / "试卷";
    const std::string whole = ReadAll(papers / "01-完全相同.dxf");
    // A host that runs the shell lines `body`, with the run's folder in $run and the stand-in
    // host in $fake.
    const auto host = [this](const char* name, const std::string& body) {
        const fs::path at = root / name;
        std::ofstream(at) << "#!/bin/sh\nset -e\nrun=$(dirname \"$3\")\nfake='"
                          << fakeHost().string() << "'\n"
                          << body;
        fs::permissions(at, fs::perms::owner_all);
        return at;
    };
    fs::create_directories(root / "secret");
    fs::copy_file(papers / "02-缺少上边.dxf", root / "secret" / "id.dxf");
    fs::permissions(root / "secret" / "id.dxf", fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        const char* name;
        fs::path host;
        std::function<void()> change; // made to the class before the run
        bool pausingWriter;           // 08-慢写.dxf written 4,000 bytes every 2.1 s meanwhile
        int status;
        std::string said; // the whole of what is printed on stderr when `only`
        bool only;
    } kSteps[] = {
        {"the run's folder moved away",
         host("moving_host.sh", "\"$fake\" \"$@\"\nmv \"$run\" \"$run.moved\"\nmkdir \"$run\"\n"),
         {},
         false,
         1,
         " was replaced during the run; the previous results are kept\n",
         true},
        {"a copy without the transcript put in its place",
         host("copying_host.sh", "\"$fake\" \"$@\"\ncp -a \"$run\" \"$run.copy\"\n"
                                 "rm \"$run.copy/host.log\"\nmv \"$run\" \"$run.moved\"\n"
                                 "mv \"$run.copy\" \"$run\"\n"),
         {},
         false,
         1,
         " was replaced during the run; the previous results are kept\n",
         true},
        {"a paper written to while the host grades",
         host("appending_host.sh", "printf '999\\nlate\\n' >>'" +
                                       (papers / "01-完全相同.dxf").string() +
                                       "'\nexec \"$fake\" \"$@\"\n"),
         {},
         false,
         1,
         papers.string() + "/01-完全相同.dxf changed during the run: its copy no longer matches it "
                           "(size or time); grade the class when it is complete\n"
                           "1 paper(s) changed during the run; the previous results are kept\n",
         true},
        {"a link to a private file outside the class", fakeHost(),
         [&] { fs::create_symlink("../../secret/id.dxf", papers / "07-张三.dxf"); }, false, 0,
         papers.string() + "/07-张三.dxf is a link that leads out of the class folder, to " +
             (root / "secret" / "id.dxf").string() + "\n",
         false},
        {"a writer pausing 2.1 s", fakeHost(), {}, true, 0, "", false},
    };
    Result r = run(grade(fakeHost(), out));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        const fs::path before = fs::read_symlink(out);
        if (step.change)
            step.change();
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::thread writer([&] {
            if (!step.pausingWriter)
                return;
            std::ofstream to(papers / "08-慢写.dxf", std::ios::binary);
            for (size_t at = 0; at < whole.size() && !stop; at += 4000) {
                to << whole.substr(at, 4000) << std::flush;
                ++written;
                for (int i = 0; i < 21 && !stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // The run starts just after a piece is written: the script, started slowly on a busy
        // machine, still finds the paper changed within its quiet time, and sees the next piece
        // come before that time has passed.
        while (step.pausingWriter && written == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (step.pausingWriter)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        r = run(grade(step.host, out));
        stop = true;
        writer.join();
        EXPECT_EQ(r.status, step.status) << r.err;
        EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
        // Said last, and nothing else on a line of its own before it.
        const size_t at = r.err.rfind(step.said);
        EXPECT_NE(at, std::string::npos) << r.err;
        if (step.only) {
            EXPECT_TRUE(at + step.said.size() == r.err.size() &&
                        std::count(r.err.begin(), r.err.end(), '\n') ==
                            std::count(step.said.begin(), step.said.end(), '\n'))
                << r.err;
        }
        if (step.status != 0) {
            EXPECT_EQ(fs::read_symlink(out), before);
            continue;
        }
        const fs::path copies = out / "试卷";
        EXPECT_NE(r.out.find("07-张三.dxf\t1.00 / 2.00\n"), std::string::npos) << r.out;
        // The private file's copy and its marked copy are closed to others; the other papers'
        // copies are as open as their papers.
        for (const char* closed : {"07-张三.dxf", "匹配查询-07-张三.dxf"})
            EXPECT_EQ(fs::status(copies / closed).permissions() &
                          (fs::perms::group_all | fs::perms::others_all),
                      fs::perms::none)
                << closed;
        EXPECT_EQ(fs::status(copies / "02-缺少上边.dxf").permissions() & fs::perms::others_read,
                  fs::status(papers / "02-缺少上边.dxf").permissions() & fs::perms::others_read);
        EXPECT_EQ(r.err.find("05-小孔尺寸错误.dxf is a link"), std::string::npos) << r.err;
        if (step.pausingWriter) {
            EXPECT_EQ(ReadAll(copies / "08-慢写.dxf"), whole);
        }
    }
}

// An output folder under a folder named in GBK: the papers' paths the table holds keep those
// bytes, each paper is printed with its score, and everything lands in the run under it. The
// folder is reached through a link, as the test's arguments are passed as UTF-8 text; the
// script works in the folder the link leads to.
TEST_F(ClassScript, AnOutputFolderUnderAFolderNamedInGbkIsGraded) {
    const fs::path gbk = root / "out\xD6\xD0"; // "out中"
    fs::create_directories(gbk);
    fs::create_directory_symlink(gbk, root / "to-gbk");
    const Result r = run(grade(ORV_HOST_PROGRAM, root / "to-gbk" / "out"));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {
             "01-完全相同.dxf\t40.00 / 40.00\n",
             "02-缺少上边.dxf\t35.00 / 40.00\n",
             "03-大孔图层错误.dxf\t38.00 / 40.00\n",
             "04-上边颜色错误.dxf\t39.00 / 40.00\n",
             "05-小孔尺寸错误.dxf\t38.00 / 40.00\n",
             "06-不是图纸.dxf\t0.00 / 40.00\t不是 DXF 图纸\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    ASSERT_TRUE(fs::is_symlink(gbk / "out"));
    const fs::path run = gbk / fs::read_symlink(gbk / "out");
    const fs::path table = run / "成绩" / "底板_成绩总表" / "底板_成绩总表.csv";
    EXPECT_NE(ReadAll(table).find((run / "试卷" / "01-完全相同.dxf").string() + ","),
              std::string::npos);
    EXPECT_TRUE(fs::exists(run / "成绩" / "底板_成绩.xlsx"));
    EXPECT_TRUE(fs::exists(run / "试卷" / "匹配查询-01-完全相同.dxf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(gbk), fs::directory_iterator()), 2)
        << "the link and its run";
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.find('?') == std::string::npos &&
                    name.find("\xEF\xBF\xBD") == std::string::npos)
            << name;
    }
}

// A file system that is full by the time the host writes: the marked copies and the export
// fail, the host says so and ends with a non-zero status, and the run fails. The file system
// is a small one of its own, mounted in a mount namespace of the run's own.
TEST_F(ClassScript, AFullFileSystemFailsTheRun) {
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    const fs::path disk = root / "disk";
    fs::create_directories(disk);
    const fs::path transcript = root / "transcript.txt";
    const fs::path host = root / "filling_host.sh";
    std::ofstream(host) << "#!/bin/sh\n"
                           "dd if=/dev/zero of='"
                        << (disk / "fill").string()
                        << "' bs=4k 2>/dev/null\n"
                           "'" ORV_HOST_PROGRAM "' \"$@\" >'"
                        << transcript.string()
                        << "' 2>&1\n"
                           "status=$?\n"
                           "cat '"
                        << transcript.string() << "'\nexit $status\n";
    fs::permissions(host, fs::perms::owner_all);
    QStringList command = {"/usr/bin/unshare",
                           "-m",
                           "/bin/bash",
                           "-c",
                           "mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$@\"",
                           Q(disk)};
    command += grade(host, disk / "out");
    const Result r = run(command);
    if (r.err.find("mount:") != std::string::npos)
        GTEST_SKIP() << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string shown = ReadAll(transcript);
    EXPECT_NE(shown.find("写文件失败！\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/试卷/匹配查询-01-完全相同.dxf"), std::string::npos) << shown;
    EXPECT_NE(shown.find("command(s) of the script failed"), std::string::npos) << shown;
    EXPECT_NE(r.err.find("the previous results are kept"), std::string::npos) << r.err;
}

// A disk too full for one paper's copy: the run fails and the previous results stay, rather
// than that student missing from every table. OUT is on a small file system of its own,
// mounted in a mount namespace of the run's own; a first run fills the previous results.
TEST_F(ClassScript, APaperThatCannotBeCopiedFailsTheRun) {
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    const fs::path disk = root / "disk";
    fs::create_directories(disk);
    // A real drawing grown past the disk by comments, as some programs write them.
    const fs::path big = root / "class" / "试卷" / "07-大.dxf";
    {
        std::ofstream grown(root / "big.dxf", std::ios::binary);
        for (int i = 0; i < 40000; ++i)
            grown << "999\nnotes written by the program that made this drawing\n";
        grown << ReadAll(root / "class" / "试卷" / "01-完全相同.dxf");
    }
    const fs::path driver = root / "driver.sh";
    std::ofstream(driver)
        << "mount -t tmpfs -o size=1m tmpfs \"$DISK\" || exit 99\n"
           "\"$@\" >\"$ROOT/first.out\" 2>&1 || exit 98\n"
           "readlink \"$DISK/out\" >\"$ROOT/link1\"\n"
           "cp \"$ROOT/big.dxf\" \"$BIG\"\n"
           "\"$@\" >\"$ROOT/second.out\" 2>\"$ROOT/second.err\"\n"
           "echo $? >\"$ROOT/second.status\"\n"
           "readlink \"$DISK/out\" >\"$ROOT/link\"\n"
           "cat \"$DISK/out/成绩/底板_成绩总表/底板_成绩总表.csv\" >\"$ROOT/table\"\n";
    env.insert("DISK", Q(disk));
    env.insert("ROOT", Q(root));
    env.insert("BIG", Q(big));
    const fs::path host = fakeHost();
    QStringList command = {"/usr/bin/unshare", "-m", "/bin/sh", Q(driver)};
    command += grade(host, disk / "out");
    const Result r = run(command);
    if (r.status == 99)
        GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err << ReadAll(root / "first.out");
    EXPECT_EQ(ReadAll(root / "second.status"), "1\n");
    const std::string err = ReadAll(root / "second.err");
    EXPECT_NE(err.find("07-大.dxf cannot be copied"), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_NE(err.find("the previous results are kept"), std::string::npos) << err;
    EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
    // The first run's results, unchanged: no line names the paper that was not copied.
    const std::string table = ReadAll(root / "table");
    EXPECT_NE(table.find("01-完全相同.dxf"), std::string::npos) << table;
    EXPECT_EQ(table.find("07-大.dxf"), std::string::npos) << table;
    EXPECT_EQ(ReadAll(root / "link"), ReadAll(root / "link1"));
    EXPECT_NE(ReadAll(root / "link").find("out."), std::string::npos);
}

// A paper the plug-in is given by a name in GBK, as archives made on Windows unpack, is
// opened by its own bytes and graded as the same paper under a UTF-8 name is; its marked
// copy and detail table carry its bytes, and its name is shown read as GBK. The host opens
// it as a drawing by its bytes too.
TEST_F(ClassScript, ThePlugInGradesAPaperNamedInGbkByItsOwnBytes) {
    const fs::path papers = root / "class" / "试卷";
    const std::string gbk = "13-\xD6\xD0\xCE\xC4.dxf"; // "13-中文.dxf"
    fs::copy_file(papers / "04-上边颜色错误.dxf", papers / gbk);
    const fs::path results = root / "results";
    fs::create_directories(results);
    std::string shown;
    // Then the paper is opened as a drawing in the host, by its path typed.
    EXPECT_EQ(gradeInHost({gbk, "01-完全相同.dxf"}, results, shown,
                          "OPEN\n" + (papers / gbk).string() + "\n"),
              0)
        << shown;
    EXPECT_EQ(shown.find("Cannot open the drawing"), std::string::npos) << shown;
    const fs::path folder = results / "底板_成绩总表";
    const std::string table = readback::ReadAll(folder / "底板_成绩总表.csv");
    EXPECT_NE(table.find((papers / gbk).string() + ",39.00,40.00"), std::string::npos) << table;
    EXPECT_NE(table.find("01-完全相同.dxf,40.00,40.00"), std::string::npos) << table;
    EXPECT_TRUE(fs::exists(papers / ("匹配查询-" + gbk)));
    EXPECT_TRUE(fs::exists(folder / "得分明细" / "13-\xD6\xD0\xCE\xC4_得分明细.csv"));
    const readback::Sheets book =
        readback::ReadWorkbook(results / "底板_成绩.xlsx", ORV_SOURCE_DIR);
    ASSERT_TRUE(book.read);
    bool named = false;
    for (const auto& [title, cells] : book.sheets) {
        named = named || title.find("13-中文") != std::string::npos;
        EXPECT_EQ(title.find("\xEF\xBF\xBD"), std::string::npos) << title;
    }
    EXPECT_TRUE(named);
}

// A rule file or sample file that is damaged stops the grading with "文件 … 损坏！", a sample
// drawing that cannot be read with its reason: the host then ends with a failure status, not
// as if the script had done its work.
TEST_F(ClassScript, ADamagedRuleOrSampleFileFailsTheHost) {
    const fs::path sample = root / "class" / "样卷";
    const struct {
        const char* file;
        const char* message;
    } kDamaged[] = {
        {"底板.dxf.000", "损坏！"},
        {"底板.ovr", "损坏！"},
        // The sample drawing itself.
        {"底板.dxf", "当前图纸属于无效文件"},
    };
    for (const auto& [damaged, message] : kDamaged) {
        SCOPED_TRACE(damaged);
        const std::string kept = ReadAll(sample / damaged);
        std::ofstream(sample / damaged, std::ios::binary | std::ios::trunc) << "not rules";
        const fs::path results = root / "results" / damaged;
        fs::create_directories(results);
        std::string shown;
        EXPECT_EQ(gradeInHost({"01-完全相同.dxf"}, results, shown), 1) << shown;
        EXPECT_NE(shown.find(message), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(results / "底板_成绩总表" / "底板_成绩总表.csv"));
        std::ofstream(sample / damaged, std::ios::binary | std::ios::trunc) << kept;
    }
}

// A sound paper the machine has no memory for now is no fault of the student's: it is not
// graded (no 0 passed off as a score), the host fails and so does the class run, which keeps
// the previous results. Where memory allows, the same paper scores in full.
TEST_F(ClassScript, APaperRefusedForWantOfMemoryIsNotGradedAndFailsTheRun) {
    const QStringList shortOf = shortOfMemory();
    if (shortOf.isEmpty())
        GTEST_SKIP() << "no mount namespace can be made here";
    grownPaper(root / "class" / "试卷" / "07-大.dxf");
    const fs::path papers = root / "class" / "试卷";
    logHere();
    const struct {
        const char* name;
        bool shortOfMemory;
        int status;
        const char* row; // of 07-大.dxf in the total table
    } kRuns[] = {
        {"memory enough", false, 0, "/07-大.dxf,40.00,40.00"},
        {"memory short", true, 1, "/07-大.dxf,未评分,40.00"},
    };
    for (const auto& c : kRuns) {
        SCOPED_TRACE(c.name);
        fs::remove(papers / "匹配查询-07-大.dxf");
        const fs::path results = root / "results" / c.name;
        fs::create_directories(results);
        std::string shown;
        const int status = gradeInHost({"01-完全相同.dxf", "07-大.dxf"}, results, shown, "",
                                       c.shortOfMemory ? shortOf : QStringList());
        if (shown.find("mount:") != std::string::npos)
            GTEST_SKIP() << shown;
        EXPECT_EQ(status, c.status) << shown;
        const std::string table =
            readback::ReadAll(results / "底板_成绩总表" / "底板_成绩总表.csv");
        EXPECT_NE(table.find(c.row), std::string::npos) << table;
        EXPECT_NE(table.find("01-完全相同.dxf,40.00,40.00"), std::string::npos) << table;
        const size_t told = shown.find("份试卷本机未能评分");
        EXPECT_EQ(told != std::string::npos, c.shortOfMemory) << shown;
        if (c.shortOfMemory) {
            EXPECT_NE(shown.find((papers / "07-大.dxf").string() + ": 图纸太大，当前可用内存不够"),
                      std::string::npos)
                << shown;
            EXPECT_FALSE(fs::exists(papers / "匹配查询-07-大.dxf"));
            EXPECT_NE(log().find("->试卷未能评分：" + (papers / "07-大.dxf").string() +
                                 ": 图纸太大，当前可用内存不够"),
                      std::string::npos)
                << log();
            // The binary result holds no score for it, and its items are not made up.
            vko::Node root;
            ASSERT_TRUE(
                vko::Reader((results / "底板_成绩总表" / "底板_成绩总表.vko").string()).read(root));
            ASSERT_EQ(root.children.size(), 2u);
            EXPECT_TRUE(std::isnan(root.children[1].score));
            EXPECT_EQ(root.children[1].fullScore, 40.0f);
            EXPECT_TRUE(root.children[1].children.empty());
        }
    }

    // The class run under the same shortage fails, says why, and keeps no result as its own.
    QStringList command = shortOf;
    command += grade(ORV_HOST_PROGRAM, root / "out");
    const Result r = run(command);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("07-大.dxf\t未评分 / 40.00\t图纸太大，当前可用内存不够"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("01-完全相同.dxf\t40.00 / 40.00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("the host ended with status 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("missing:"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(root / "out"));
}

// An entity holding a number no drawing can use is passed over: a correct paper with one such
// entity anywhere scores in full. One paper per kind of number, graded in one run.
TEST_F(ClassScript, EntitiesWithUnusableNumbersArePassedOver) {
    const struct {
        const char* paper;
        const char* entity; // group codes and values, after "  0"
    } kKinds[] = {
        {"11-线起点nan.dxf", "LINE\n  5\nFFF0\n100\nAcDbEntity\n  8\n轮廓\n100\nAcDbLine\n"
                             " 10\nnan\n 20\n0.0\n 30\n0.0\n 11\n50.0\n 21\n20.0\n 31\n0.0\n"},
        {"12-线起点inf.dxf", "LINE\n  5\nFFF0\n100\nAcDbEntity\n  8\n轮廓\n100\nAcDbLine\n"
                             " 10\ninf\n 20\n0.0\n 30\n0.0\n 11\n50.0\n 21\n20.0\n 31\n0.0\n"},
        {"13-线终点-inf.dxf", "LINE\n  5\nFFF0\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                              " 10\n5.0\n 20\n5.0\n 30\n0.0\n 11\n50.0\n 21\n-inf\n 31\n0.0\n"},
        {"14-线超出范围.dxf", "LINE\n  5\nFFF0\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                              " 10\n1e999\n 20\n5.0\n 30\n0.0\n 11\n50.0\n 21\n5.0\n 31\n0.0\n"},
        {"15-文字旋转nan.dxf", "TEXT\n  5\nFFF0\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n"
                               " 10\n10.0\n 20\n10.0\n 30\n0.0\n 40\n2.5\n  1\nABC\n 50\nNaN\n"
                               "100\nAcDbText\n"},
        {"16-文字高1e308.dxf", "TEXT\n  5\nFFF0\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n"
                               " 10\n10.0\n 20\n10.0\n 30\n0.0\n 40\n1e308\n  1\nABC\n"
                               "100\nAcDbText\n"},
        {"17-圆半径INF.dxf", "CIRCLE\n  5\nFFF0\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n"
                             " 10\n10.0\n 20\n10.0\n 30\n0.0\n 40\nINF\n"},
    };
    const fs::path papers = root / "class" / "试卷";
    const std::string correct = ReadAll(papers / "01-完全相同.dxf");
    const size_t entities = correct.find("ENTITIES\n");
    ASSERT_NE(entities, std::string::npos);
    std::vector<std::string> names;
    for (const auto& k : kKinds) {
        std::string text = correct;
        text.insert(entities + 9, std::string("  0\n") + k.entity);
        std::ofstream(papers / k.paper, std::ios::binary) << text;
        names.push_back(k.paper);
    }
    const fs::path results = root / "results";
    fs::create_directories(results);
    logHere();
    std::string shown;
    EXPECT_EQ(gradeInHost(names, results, shown), 0) << shown;
    const std::string table = readback::ReadAll(results / "底板_成绩总表" / "底板_成绩总表.csv");
    for (const auto& k : kKinds)
        EXPECT_NE(table.find((papers / k.paper).string() + ",40.00,40.00"), std::string::npos)
            << k.paper << "\n"
            << table;
    // Each entity passed over is named in the log.
    const std::string logged = log();
    EXPECT_NE(logged.find((papers / "11-线起点nan.dxf").string() +
                          ": 实体 LINE FFF0: 10 = nan 不是可用的数值，评分时略过该实体 at "),
              std::string::npos)
        << logged;
    for (const auto& k : kKinds)
        EXPECT_NE(logged.find((papers / k.paper).string() + ": 实体 "), std::string::npos)
            << k.paper << "\n"
            << logged;
}

// Numbers grading never reads cost nothing (an application's extended data on an outline line),
// and neither does a stray entity too far out to be matched at the match precision: it is left
// out of the alignment and the extents, and the log says so at the default level. One paper
// per case, graded in one run.
TEST_F(ClassScript, ExtendedDataAndFarStraysCostNoMarks) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const struct {
        const char* paper;
        const char* change;  // python, on the correct paper's `doc` and its model space `msp`
        const char* leftOut; // the entity the log names; empty when none is left out
    } kCases[] = {
        {"21-扩展数据未设.dxf",
         "doc.entitydb['33'].set_xdata('ACAD', [(1000, 'unset'), (1040, 1.797693134862316e+308)])",
         ""},
        {"22-扩展数据1e200.dxf", "doc.entitydb['33'].set_xdata('ACAD', [(1040, 1e200)])", ""},
        {"23-扩展数据nan.dxf", "doc.entitydb['33'].set_xdata('ACAD', [(1040, float('nan'))])", ""},
        {"31-远点.dxf", "msp.add_point((-1e18, -1e18))", "POINT"},
        {"32-远圆.dxf", "msp.add_circle((-1e18, 40), 5)", "CIRCLE"},
        {"33-大圆.dxf", "msp.add_circle((40, 40), 1e20)", "CIRCLE"},
        {"34-远块.dxf",
         "b = doc.blocks.new('FAR', base_point=(1e300, 1e300)); b.add_line((0, 0), (10, 0)); "
         "msp.add_blockref('FAR', (0, 0))",
         "INSERT"},
        // The first 20 are named, then how many more.
        {"35-远点25个.dxf", "[msp.add_point((-1e18, -1e18 - i * 1e17)) for i in range(25)]",
         "POINT"},
    };
    const fs::path papers = root / "class" / "试卷";
    std::vector<std::string> names;
    for (const auto& c : kCases) {
        const std::string make = std::string("/usr/bin/python3 -c \"import sys, ezdxf\n"
                                             "doc = ezdxf.readfile(sys.argv[1])\n"
                                             "msp = doc.modelspace()\n") +
                                 c.change + "\ndoc.saveas(sys.argv[2])\" '" +
                                 (papers / "01-完全相同.dxf").string() + "' '" +
                                 (papers / c.paper).string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << c.paper;
        names.push_back(c.paper);
    }
    const fs::path results = root / "results";
    const fs::path temporary = root / "tmp";
    fs::create_directories(results);
    fs::create_directories(temporary);
    env.insert("TMPDIR", Q(temporary));
    std::string shown;
    EXPECT_EQ(gradeInHost(names, results, shown), 0) << shown;
    const std::string table = readback::ReadAll(results / "底板_成绩总表" / "底板_成绩总表.csv");
    std::string log;
    for (const auto& e : fs::directory_iterator(temporary)) {
        if (e.path().filename().string().rfind("VkOrvelle_", 0) == 0)
            log += ReadAll(e.path());
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.paper);
        EXPECT_NE(table.find((papers / c.paper).string() + ",40.00,40.00"), std::string::npos)
            << table;
        const std::string named = (papers / c.paper).string() + ": 实体 " + c.leftOut + " ";
        const size_t at = log.find(named);
        EXPECT_EQ(at != std::string::npos, *c.leftOut != 0) << log;
        if (at != std::string::npos) {
            EXPECT_NE(log.find("在匹配精度下无法匹配，不参与对齐和图纸范围", at), std::string::npos)
                << log;
        }
    }
    EXPECT_EQ(log.find("01-完全相同.dxf: 实体"), std::string::npos) << log;
    const std::string many = (papers / "35-远点25个.dxf").string();
    EXPECT_NE(log.find(many + ": 另有 5 个实体太远"), std::string::npos) << log;
    size_t named = 0;
    for (size_t at = log.find(many + ": 实体 POINT"); at != std::string::npos;
         at = log.find(many + ": 实体 POINT", at + 1))
        ++named;
    EXPECT_EQ(named, 20u) << log;
}

// A host that cannot make the threads a run needs ends the run, saying why, and never hangs:
// run as an unprivileged user under a few limits of threads around what a run needs, each
// either grades the class or fails with the reason.
TEST_F(ClassScript, AHostThatCannotMakeThreadsFailsTheRunWithoutHanging) {
    if (geteuid() != 0 || std::system("/usr/bin/setpriv --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the limit of threads holds only for another user, made by root";
    // The other user must reach the host, the plug-in and the class, which lies in this test's
    // own folders.
    const char* own = std::getenv("ORV_TEST_FOLDERS");
    for (fs::path at = root; own && at.string().rfind(own, 0) == 0; at = at.parent_path())
        fs::permissions(at, fs::perms::others_exec, fs::perm_options::add);
    for (const fs::path& from : {fs::path(ORV_HOST_PROGRAM).parent_path(), root}) {
        for (fs::path at = from; at != at.root_path(); at = at.parent_path()) {
            if ((fs::status(at).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << at << " is closed to other users";
        }
    }
    for (const char* name : {"home", "tmp"}) {
        fs::create_directories(root / name);
        env.insert(name == std::string("home") ? "HOME" : "TMPDIR", Q(root / name));
    }
    fs::permissions(root, fs::perms::all);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        fs::permissions(e.path(), fs::perms::all);
    }
    const fs::path results = root / "results";
    fs::create_directories(results);
    fs::permissions(results, fs::perms::all);
    bool failedOnce = false;
    for (const int limit : {2, 5, 8, 12}) {
        SCOPED_TRACE(limit);
        fs::remove_all(results / "底板_成绩总表");
        std::string shown;
        const int status = gradeInHost({"01-完全相同.dxf", "02-缺少上边.dxf"}, results, shown, "",
                                       {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups", "/bin/bash", "-c",
                                        QString("ulimit -u %1 && exec \"$@\"").arg(limit), "sh"});
        ASSERT_NE(status, -1) << shown;
        if (status == 0) {
            EXPECT_NE(readback::ReadAll(results / "底板_成绩总表" / "底板_成绩总表.csv")
                          .find("02-缺少上边.dxf,35.00,40.00"),
                      std::string::npos);
        } else {
            failedOnce = true;
            EXPECT_NE(shown.find("系统不允许再创建线程，自动评分无法进行"), std::string::npos)
                << shown;
        }
    }
    EXPECT_TRUE(failedOnce);
}

} // namespace
