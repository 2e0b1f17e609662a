// The plug-in in the real host: the headless program runs a script that loads it,
// is refused a second copy, types its commands and watches "SAVETIME"; then the
// module is loaded and unloaded in this process through the host library.
#include "platform/host/DnHost.h"
#include "platform/host/drafteon.h"
#include "platform/win/windows.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PluginE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv_e2e_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        for (const char* name : {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                 "TMPDIR", "XDG_RUNTIME_DIR"}) {
            fs::create_directories(mRoot / name);
            fs::permissions(mRoot / name, fs::perms::owner_all);
            setenv(name, (mRoot / name).c_str(), 1);
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // Runs the host on the script lines; the exit status, with everything printed. With a
    // window, its main frame is shown on the offscreen platform.
    int runHost(const std::vector<std::string>& lines, std::string& output,
                bool withWindow = false) {
        fs::path script = mRoot / "run.scr";
        std::ofstream out(script);
        for (const std::string& line : lines)
            out << line << "\n";
        out.close();
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"--script", QString::fromStdString(script.string())};
        if (!withWindow)
            args.prepend("--headless");
        host.start(ORV_HOST_PROGRAM, args);
        if (!host.waitForFinished(180000))
            return -1;
        output = host.readAll().toStdString();
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    }

    static bool ReadHandshake(const char* name, std::string& text, DWORD& size) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orvelle", 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return false;
        BYTE data[128] = {};
        DWORD type = 0;
        size = sizeof data;
        LSTATUS status = RegQueryValueEx(key, name, nullptr, &type, data, &size);
        RegCloseKey(key);
        text = reinterpret_cast<const char*>(data);
        return status == ERROR_SUCCESS && type == REG_SZ;
    }

    void expectIdleHandshake() {
        for (const auto& [name, value] :
             {std::pair{"COMMAND", "False"}, std::pair{"CADMAINWND", "0"}}) {
            std::string text;
            DWORD size = 0;
            ASSERT_TRUE(ReadHandshake(name, text, size)) << name;
            EXPECT_EQ(text, value) << name;
            EXPECT_EQ(size, 50u) << name;
        }
    }

    fs::path mRoot;
};

// Position of the first occurrence of text at or after from; npos when absent.
size_t After(const std::string& output, const std::string& text, size_t from) {
    return from == std::string::npos ? from : output.find(text, from);
}

TEST_F(PluginE2eTest, ScriptedSession) {
    fs::path copy = mRoot / "copy" / "VkOrvelle.drx";
    fs::create_directories(copy.parent_path());
    fs::copy_file(ORV_PLUGIN_MODULE, copy);

    std::string output;
    int status = runHost({"SETVAR", "SAVETIME", "10", "APPLOAD", ORV_PLUGIN_MODULE, "SETVAR",
                          "SAVETIME", "", "APPLOAD", copy.string(), "SETVAR", "SAVETIME", "10",
                          "SETVAR", "SAVETIME", "", "ShowScore", "HideScore", "ScoreAbout"},
                         output);
    // The refused second copy is the one failed command.
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("1 command(s) of the script failed"), std::string::npos) << output;

    size_t at = After(output, "SAVETIME <10>", 0);
    at = After(output, "SAVETIME <0>", at);                        // off once loaded
    at = After(output, "HalvekTessarion已经加载，请先卸载！", at); // second copy refused
    at = After(output, "SAVETIME <0>", at);                        // a user's 10 is undone
    at = After(output, "Dialog \"关于 VkOrvelle\"", at);           // the about box
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find("Unknown command"), std::string::npos) << output;

    // The host unloaded the plug-in when it ended.
    expectIdleHandshake();

    // Loading deployed the shipped library and wrote the settings.
    fs::path appData = mRoot / "XDG_DATA_HOME" / "Orvelle";
    EXPECT_TRUE(fs::exists(appData / "样卷库" / "示例样卷.dxf"));
    EXPECT_TRUE(fs::exists(appData / "样卷库" / "BLINFO"));
    EXPECT_TRUE(fs::exists(appData / "考生试卷" / "示例试卷.dxf"));
    EXPECT_TRUE(fs::exists(appData / "配置" / "Orvelle.ini"));
}

// The program with its window: ShowScore docks the panel at the frame's left edge, as
// wide as the panel plus 5 within the set's limits.
TEST_F(PluginE2eTest, ShowScoreDocksThePanelLeftInTheProgram) {
    std::string output;
    ASSERT_EQ(runHost({"APPLOAD", ORV_PLUGIN_MODULE, "DOCKS", "ShowScore", "DOCKS"}, output, true),
              0)
        << output;
    const std::string title = "HalvekTessarion\t";
    const size_t first = output.find(title);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(title, first + 1), std::string::npos) << "one panel, made by ShowScore";
    const size_t end = output.find('\n', first);
    const std::string line = output.substr(first + title.size(), end - first - title.size());
    int x = -1, y = -1, width = -1, height = -1;
    char side[16] = {}, docked[16] = {}, shown[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%15s %15s %15s %d,%d,%d,%d", side, docked, shown, &x, &y,
                          &width, &height),
              7)
        << line;
    EXPECT_STREQ(side, "left");
    EXPECT_STREQ(docked, "docked");
    EXPECT_STREQ(shown, "shown");
    EXPECT_EQ(x, 0) << line;
    EXPECT_GE(width, 10) << line;
    EXPECT_LE(width, 222) << line;
    EXPECT_GE(height, 150) << line;
}

TEST_F(PluginE2eTest, ModuleLoadedAndUnloadedInTheHost) {
    ASSERT_TRUE(DnHost::init());
    DnResBuf value;
    value.restype = kDnRtShort;
    value.resval.rint = 10;
    ASSERT_EQ(dnedSetVar("SAVETIME", &value), kDnRtNorm);

    std::string error;
    ASSERT_TRUE(DnHost::loadPlugin(ORV_PLUGIN_MODULE, &error)) << error;
    ASSERT_EQ(dnedGetVar("SAVETIME", &value), kDnRtNorm);
    EXPECT_EQ(value.resval.rint, 0);
    auto* commands = static_cast<DnEdCommandStack*>(dnrxSysRegistry()->at(DNED_COMMAND_STACK));
    EXPECT_TRUE(commands->hasCommand("ShowScore"));
    EXPECT_TRUE(DnHost::runCommandLine("ShowScore"));
    std::string text;
    DWORD size = 0;
    ASSERT_TRUE(ReadHandshake("COMMAND", text, size));
    EXPECT_EQ(text, "True");

    ASSERT_TRUE(DnHost::unloadPlugin(ORV_PLUGIN_MODULE));
    ASSERT_EQ(dnedGetVar("SAVETIME", &value), kDnRtNorm);
    EXPECT_EQ(value.resval.rint, 10);
    EXPECT_FALSE(commands->hasCommand("ShowScore"));
    expectIdleHandshake();
    DnHost::shutdown();
}

// The lines of a committed script with its place-holders filled in.
std::vector<std::string>
ScriptLines(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        for (const auto& [key, value] : values)
            for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at))
                line.replace(at, key.size(), value);
        lines.push_back(line);
    }
    return lines;
}

size_t Count(const std::string& output, const std::string& text) {
    size_t n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++n;
    return n;
}

// Rules built on the bundled sample from a script as a new user would: a rule file (names
// that would leave the sample folder refused), items of every kind and a relation, saved;
// the next host finds them.
TEST_F(PluginE2eTest, RulesBuiltFromAScriptAreFoundByTheNextHost) {
    const fs::path library = mRoot / "XDG_DATA_HOME" / "Orvelle" / "样卷库";
    const std::string sample = (library / "示例样卷.dxf").string();
    const std::vector<std::string> lines =
        ScriptLines(fs::path(ORV_E2E_SCRIPTS) / "build_rules.scr",
                    {{"%PLUGIN%", ORV_PLUGIN_MODULE}, {"%SAMPLE%", sample}});
    ASSERT_GT(lines.size(), 20u);
    std::string output;
    const int status = runHost(lines, output);
    EXPECT_EQ(status, 0) << output;
    // "../x" and "a/b" are refused in the naming dialog, which then takes "期末".
    EXPECT_EQ(Count(output, "输入名称不能作为规则文件名，请重新输入！"), 2u) << output;
    for (const char* refused :
         {"添加失败", "已经创建", "名字已经存在", "分数超出", "不正确", "Unknown command"})
        EXPECT_EQ(output.find(refused), std::string::npos) << refused << output;

    // The refused names wrote nothing anywhere; the rule file and the sample's file lie
    // beside the drawing.
    for (const auto& entry : fs::recursive_directory_iterator(mRoot)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "x" && name != "a" && name != "b") << entry.path();
    }
    EXPECT_TRUE(fs::is_regular_file(library / "期末"));
    EXPECT_TRUE(fs::is_regular_file(library / "示例样卷.ovr"));

    std::string next;
    EXPECT_EQ(runHost({"APPLOAD", ORV_PLUGIN_MODULE, "AddandOpenSamplePaper", "@" + sample,
                       "CreateCurDocSample", "DebugView", "V", "轮廓", "文字", "美观", "角度单位",
                       "轮廓图层", "缺", "", "EditTopoBetweenRules", "@select firstCombo 轮廓",
                       "@select secondCombo 文字", "@cancel"},
                      next),
              0)
        << next;
    // Two graphic items show their boxes; of the names asked only the made-up one is missing.
    EXPECT_EQ(Count(next, "实体包围盒"), 2u) << next;
    EXPECT_EQ(Count(next, "要查看的评分项不存在！"), 1u) << next;
    // The relation was saved switched on: 文字 is no longer offered to relate to 轮廓.
    EXPECT_NE(next.find("no item \"文字\" in \"secondCombo\""), std::string::npos) << next;
}

// The notices shipped beside the plug-in credit exactly the outside libraries that the
// programs and libraries of the folder link: each one's notice heads a section, and nothing
// is credited that none of them links.
std::vector<std::string> Needed(const std::string& binary) {
    std::vector<std::string> names;
    const std::string command = "readelf -d '" + binary + "'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[1024];
        while (fgets(line, sizeof line, pipe)) {
            const std::string text = line;
            const size_t open = text.find("Shared library: [");
            if (open != std::string::npos)
                names.push_back(text.substr(open + 17, text.find(']', open) - open - 17));
        }
        pclose(pipe);
    }
    return names;
}

TEST(ThirdPartyNotices, CreditExactlyWhatTheFolderLinks) {
    const char* const qt = "Qt 6 (Qt Core, Qt Gui, Qt Widgets)";
    const char* const glvnd = "libglvnd (libGLX, libOpenGL)";
    const char* const gcc = "GNU C++ library and GCC runtime (libstdc++, libgcc_s)";
    const char* const glibc = "GNU C library (libc, libm)";
    const struct {
        const char* soname;  // the start of a library's file name
        const char* heading; // nullptr: our own, or the toolchain's sanitizer runtime
        bool linked;         // some program or library of the folder must link it
    } libraries[] = {
        {"libQt6Core.", qt, true},       {"libQt6Gui.", qt, true},
        {"libQt6Widgets.", qt, true},    {"libGLX", glvnd, true},
        {"libOpenGL", glvnd, true},      {"libz.", "zlib", true},
        {"libstdc++", gcc, true},        {"libgcc_s", gcc, true},
        {"libc.", glibc, true},          {"libm.", glibc, true},
        {"ld-linux", glibc, false},      {"libdngs", nullptr, false},
        {"libdrafteon", nullptr, false}, {"libVkDatabase", nullptr, false},
        {"libdnwin", nullptr, false},    {"libVkGeometry", nullptr, false},
        {"libDqUI", nullptr, false},     {"libasan", nullptr, false},
        {"libubsan", nullptr, false},    {"libtsan", nullptr, false},
    };
    const fs::path folder = fs::path(ORV_PLUGIN_MODULE).parent_path();
    const std::string notices = [&] {
        std::ifstream in(folder / "第三方许可声明.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_FALSE(notices.empty());
    // What ships: the programs, the plug-ins and the libraries of the folder.
    std::vector<std::string> binaries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "drafteon" || name == "VkOrvelleRun" || name.ends_with(".drx") ||
            (name.starts_with("lib") && name.ends_with(".so")))
            binaries.push_back(entry.path().string());
    }
    EXPECT_GE(binaries.size(), 9u);
    std::set<std::string> linked;
    for (const std::string& binary : binaries) {
        const std::vector<std::string> needed = Needed(binary);
        EXPECT_FALSE(needed.empty()) << binary;
        for (const std::string& name : needed) {
            bool known = false;
            for (const auto& library : libraries) {
                if (name.rfind(library.soname, 0) != 0)
                    continue;
                known = true;
                linked.insert(library.soname);
                if (library.heading) {
                    EXPECT_NE(notices.find(std::string(". ") + library.heading + "\n"),
                              std::string::npos)
                        << name << " of " << binary;
                }
            }
            EXPECT_TRUE(known) << name << " of " << binary << " is credited nowhere";
        }
    }
    for (const auto& library : libraries)
        if (library.linked) {
            EXPECT_TRUE(linked.count(library.soname)) << library.soname << " is linked by none";
        }
    // The list at the head of the notices names these headings and no other.
    std::set<std::string> headings, listed;
    for (const auto& library : libraries)
        if (library.heading)
            headings.insert(library.heading);
    std::istringstream lines(notices.substr(0, notices.find("\n=====")));
    for (std::string line; std::getline(lines, line);) {
        const size_t dash = line.find(" — ");
        if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            line.compare(1, 2, ". ") == 0 && dash != std::string::npos)
            listed.insert(line.substr(3, dash - 3));
    }
    EXPECT_EQ(listed, headings);
}

} // namespace
