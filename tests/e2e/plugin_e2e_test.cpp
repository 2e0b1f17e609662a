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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    int status = runHost({"SETVAR", "SAVETIME",  "10",        "APPLOAD",    ORV_PLUGIN_MODULE,
                          "SETVAR", "SAVETIME",  "",          "APPLOAD",    copy.string(),
                          "SETVAR", "SAVETIME",  "10",        "SETVAR",     "SAVETIME",
                          "",       "ShowScore", "HideScore", "ScoreAbout", "InvisibleScoreConfig"},
                         output);
    // The refused second copy is the one failed command.
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("1 command(s) of the script failed"), std::string::npos) << output;

    size_t at = After(output, "SAVETIME <10>", 0);
    at = After(output, "SAVETIME <0>", at);                        // off once loaded
    at = After(output, "HalvekTessarion已经加载，请先卸载！", at); // second copy refused
    at = After(output, "SAVETIME <0>", at);                        // a user's 10 is undone
    at = After(output, "Dialog \"关于 VkOrvelle\"", at);           // the about box

    at = After(output, "InvisibleScoreConfig: 此功能尚未提供", at);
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

} // namespace
