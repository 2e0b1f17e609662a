#pragma once
// The real host library, started in-process with its key store, application data
// and temporary folders inside one fresh folder per test.
#include "platform/host/DnHost.h"
#include "platform/host/drafteon.h"
#include "platform/ui/DqModal.h"
#include "platform/win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Key store, application data, runtime and temporary folders inside one fresh
// folder, and the host started on them.
class HostSandbox {
public:
    bool start() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv_app_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return false;
        mRoot = pattern;
        // Named mutexes live in the runtime folder: each sandbox gets its own.
        for (const char* name : {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                 "TMPDIR", "XDG_RUNTIME_DIR"}) {
            std::filesystem::create_directories(mRoot / name);
            std::filesystem::permissions(mRoot / name, std::filesystem::perms::owner_all);
            setenv(name, (mRoot / name).c_str(), 1);
        }
        DnHostOptions options;
        options.headless = true;
        if (!DnHost::init(options))
            return false;
        DqModal::setHeadless(true);
        DqModal::clearAnswers();
        DnHost::clearTranscript();
        return true;
    }

    void stop() {
        DnHost::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

private:
    std::filesystem::path mRoot;
};

class AppHostTest : public ::testing::Test {
public:
    static DnEdCommandStack* Commands() {
        return static_cast<DnEdCommandStack*>(dnrxSysRegistry()->at(DNED_COMMAND_STACK));
    }

    // A REG_SZ value of the handshake key, with the byte count stored.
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
        if (status != ERROR_SUCCESS || type != REG_SZ)
            return false;
        text = reinterpret_cast<const char*>(data);
        return true;
    }

protected:
    void SetUp() override { ASSERT_TRUE(mSandbox.start()); }
    void TearDown() override { mSandbox.stop(); }

private:
    HostSandbox mSandbox;
};
