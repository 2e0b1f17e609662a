// The key store, its lock and profile files with hostile things in their place: pipes are
// refused without waiting, links are never followed to make a file, stale temporary files
// of interrupted saves go with the next save.
#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(dir.path("reg").c_str(), 0700), 0);
        setenv("DRAFTEON_REGISTRY_DIR", dir.path("reg").c_str(), 1);
    }
    void TearDown() override { unsetenv("DRAFTEON_REGISTRY_DIR"); }
    static LSTATUS setValue() {
        return RegSetValueEx(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"),
                             2);
    }
    static bool exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    TestFolder dir;
    std::string store = dir.path("reg/HKEY_CURRENT_USER");
    std::string ini = dir.path("Orvelle.ini");
};

TEST_F(HostileFiles, PipesInPlaceOfTheFilesAreRefusedAtOnce) {
    // Opening any of these for reading would wait for ever for a writer.
    for (const std::string& pipe : {store, store + ".lock", ini}) {
        SCOPED_TRACE(pipe);
        unlink(pipe.c_str()); // a lock file left by the case before
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        HKEY key = nullptr;
        if (pipe == store) {
            EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key),
                      ERROR_SUCCESS);
        }
        if (pipe != ini) {
            EXPECT_NE(setValue(), ERROR_SUCCESS);
        }
        char buf[16];
        EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", buf, sizeof buf, ini.c_str()), 4u);
        if (pipe == ini) {
            EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", ini.c_str()));
        }
        unlink(pipe.c_str());
    }
}

TEST_F(HostileFiles, LinksInPlaceOfLocksAreNotFollowed) {
    const std::string target = dir.path("made-elsewhere");
    for (const std::string& lock : {store + ".lock", ini}) {
        SCOPED_TRACE(lock);
        ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0);
        if (lock == ini) {
            EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", ini.c_str()));
        } else {
            EXPECT_NE(setValue(), ERROR_SUCCESS);
        }
        EXPECT_FALSE(exists(target));
        unlink(lock.c_str());
    }
    EXPECT_EQ(setValue(), ERROR_SUCCESS);
}

TEST_F(HostileFiles, StoreFolderOpenToOthersIsRefused) {
    ASSERT_EQ(chmod(dir.path("reg").c_str(), 0777), 0);
    EXPECT_EQ(setValue(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(exists(store));
    ASSERT_EQ(chmod(dir.path("reg").c_str(), 0700), 0);
    EXPECT_EQ(setValue(), ERROR_SUCCESS);
}

// The id of a process that has ended: a writer gone.
pid_t GoneProcess() {
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    if (gone > 0)
        waitpid(gone, nullptr, 0);
    return gone;
}

TEST_F(HostileFiles, TemporaryFilesOfWritersGoneAreRemovedByTheNextSave) {
    const pid_t gone = GoneProcess();
    ASSERT_GT(gone, 0);
    const std::string alive = std::to_string(getppid());
    for (const std::string& file : {store, ini}) {
        SCOPED_TRACE(file);
        const std::string stale = file + ".orvtmp-" + std::to_string(gone) + "-0123456789abcdef";
        const std::string running = file + ".orvtmp-" + alive + "-0123456789abcdef";
        const std::string notOurs = file + ".orvtmp-" + std::to_string(gone) + "-x";
        for (const std::string& f : {stale, running, notOurs})
            TestFolder::write(f, "partial");
        if (file == ini) {
            EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", ini.c_str()));
        } else {
            EXPECT_EQ(setValue(), ERROR_SUCCESS);
        }
        EXPECT_FALSE(exists(stale));
        EXPECT_TRUE(exists(running));
        EXPECT_TRUE(exists(notOurs));
    }
}

// A file whose name takes the whole of what a folder allows is saved too: its temporary
// name is cut (at a character boundary) to fit, and such temporaries left by writers gone
// are removed like the others.
TEST_F(HostileFiles, FilesOfTheLongestNamesAreSaved) {
    const pid_t gone = GoneProcess();
    ASSERT_GT(gone, 0);
    std::string chinese;
    for (int i = 0; i < 83; ++i)
        chinese += "卷";
    const struct {
        std::string name, tempStem; // a temporary name's part before ".orvtmp-"
    } cases[] = {
        {std::string(251, 'a') + ".ini", std::string(220, 'a')},
        {chinese + "ab.ini", chinese.substr(0, 73 * 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        ASSERT_EQ(c.name.size(), 255u);
        const std::string file = dir.path(c.name);
        const std::string stale =
            dir.path(c.tempStem + ".orvtmp-" + std::to_string(gone) + "-0123456789abcdef");
        TestFolder::write(stale, "partial");
        ASSERT_TRUE(exists(stale));
        EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", file.c_str()));
        EXPECT_NE(TestFolder::read(file).find("k=v"), std::string::npos);
        EXPECT_FALSE(exists(stale));
    }
    size_t left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left += e.path().filename().string().find(".orvtmp-") != std::string::npos;
    EXPECT_EQ(left, 0u);
}

} // namespace
