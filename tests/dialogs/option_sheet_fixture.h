#pragma once
// The option sheet's tests: the host started headless with its key store, settings file and
// folders in one fresh folder, the context made on them, and answers queued as "@" lines.
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Folders.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreAppContext.h"
#include "dialogs/options/CConfigTabDlg.h"
#include "dialogs/options/CScoreConfigDlg.h"
#include "tests/core/app_host_fixture.h"
#include "tests/dialogs/dialog_fixture.h"

namespace optiontest {

namespace fs = std::filesystem;

class OptionSheetTest : public dialogtest::DialogTest {
public:
    void SetUp() override {
        SetUpTestSuite();
        for (const char* name : kSandboxVariables) {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ASSERT_TRUE(sandbox.start());
        dialogtest::DialogTest::SetUp();
        ASSERT_TRUE(ScoreAppContext::create());
        context = ScoreAppContext::get();
        ini = GetIniFilePath().text();
    }
    void TearDown() override {
        ScoreAppContext::destroy();
        dialogtest::DialogTest::TearDown();
        sandbox.stop();
        // The sandbox's folders are gone: the next test starts from the run's own.
        for (const auto& [name, old] : saved) {
            if (old)
                setenv(name, old->c_str(), 1);
            else
                unsetenv(name);
        }
    }

    OptionsSettingSet* live() { return context->options(); }

    std::string value(const char* section, const char* key) {
        char buffer[4096] = {};
        GetPrivateProfileString(section, key, "<absent>", buffer, sizeof buffer, ini.c_str());
        return buffer;
    }
    std::string bytes() {
        std::ifstream in(ini, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the sheet on that tab with the lines queued (the sheet's answer first).
    int runSheet(int tab, std::initializer_list<const char*> lines) {
        script(lines);
        CScoreConfigDlg sheet(tab);
        return DqModal::exec(&sheet);
    }

    // A host installation in the key store: Location is folder + "/", the program is made
    // inside unless told not to.
    void addHost(const char* version, const char* locale, const std::string& folder,
                 bool withProgram = true) {
        fs::path where = fs::temp_directory_path() / folder;
        fs::create_directories(where);
        if (withProgram)
            std::ofstream(where / "drafteon") << "#!/bin/sh\n";
        const std::string key =
            std::string("SOFTWARE\\HALVEK\\DRAFTEON\\") + version + "\\" + locale;
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        const std::string location = where.string() + "/";
        RegSetValueEx(handle, "Location", 0, REG_SZ,
                      reinterpret_cast<const BYTE*>(location.c_str()), DWORD(location.size() + 1));
        RegCloseKey(handle);
    }

    static constexpr const char* kSandboxVariables[] = {
        "DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "XDG_RUNTIME_DIR"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    HostSandbox sandbox;
    ScoreAppContext* context = nullptr;
    std::string ini;
};

} // namespace optiontest
