/*
 * Checks the registry calls, whose keys and values are kept in text files, one for each root, in
 * the folder named by DRAFTEON_REGISTRY_DIR. The fixture sets that variable to a path in its own
 * temporary folder before a test makes its first call. Tests write through one handle and read
 * back through another, or compare the store file itself. Others put damaged text in its place or
 * write from two processes at once.
 */
#include "platform/win/windows.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("DRAFTEON_REGISTRY_DIR", dir.path("reg").c_str(), 1); }
    void TearDown() override { unsetenv("DRAFTEON_REGISTRY_DIR"); }

    // The caller owns the handle and closes it. A failure is recorded with EXPECT because ASSERT
    // cannot be used in a function that returns a value; the key is then likely null.
    HKEY create(const char* path, HKEY root = HKEY_CURRENT_USER) {
        HKEY key = nullptr;
        DWORD disp = 0;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, &disp),
                  ERROR_SUCCESS)
            << path;
        return key;
    }
    std::string storeFile(const char* root = "HKEY_CURRENT_USER") {
        return dir.path("reg/") + root;
    }
    // Asks for the size first, then for the data, and keeps NULs inside the value. A value that
    // cannot be read gives "<missing>", so tests can compare it like any other result.
    static std::string query(HKEY key, const char* name, DWORD* type = nullptr) {
        DWORD size = 0;
        if (RegQueryValueEx(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return "<missing>";
        std::string data(size, '\0');
        EXPECT_EQ(
            RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<LPBYTE>(data.data()), &size),
            ERROR_SUCCESS);
        return data;
    }
    // Passes just the bytes of the string: no closing NUL is added, so a test that wants one puts
    // it into the data.
    static LSTATUS set(HKEY key, const char* name, const std::string& data, DWORD type = REG_SZ) {
        return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()));
    }

    TestFolder dir;
};

TEST_F(RegistryTest, ValuesKeepTheirExactBytes) {
    HKEY key = create("Software\\Orvelle");
    // "True" followed by 46 NULs: a fixed-size buffer stored whole, which must not be cut at the
    // first NUL.
    std::string fifty(50, '\0');
    fifty.replace(0, 4, "True");
    struct Case {
        const char* name;
        std::string data;
        DWORD type;
        LSTATUS result;
    };
    // A null name stands for the default value. The odd name and its data hold characters that
    // have a meaning in the store file, such as @, % and the space. Two bytes are too few for a
    // REG_DWORD. The size limit is 1 MiB: 1048576 bytes are taken, one more is refused.
    const std::vector<Case> cases = {
        {"COMMAND", fifty, REG_SZ, ERROR_SUCCESS},
        {"Empty", "", REG_SZ, ERROR_SUCCESS},
        {nullptr, std::string("Orvelle\0", 8), REG_SZ, ERROR_SUCCESS},
        {"LOADER", std::string(1024, '\0').replace(0, 18, "/opt/x/VkOrvelle.drx"), REG_SZ,
         ERROR_SUCCESS},
        {"Odd name @%\\/ =", "%41 @ \n\r\t\x7f\xff 中文", REG_BINARY, ERROR_SUCCESS},
        {"LOADCTRLS", std::string("\x02\0\0\0", 4), REG_DWORD, ERROR_SUCCESS},
        {"ShortDword", "ab", REG_DWORD, ERROR_INVALID_PARAMETER},
        {"Big", std::string(1024 * 1024, 'b'), REG_BINARY, ERROR_SUCCESS},
        {"TooBig", std::string(1024 * 1024 + 1, 'b'), REG_BINARY, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set(key, c.name, c.data, c.type), c.result) << (c.name ? c.name : "(default)");
    RegCloseKey(key);

    // Read back through a fresh handle, i.e. from the file.
    HKEY again = nullptr;
    // Key paths ignore case too, and a forward slash parts them like a backslash.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software/ORVELLE", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    for (const auto& c : cases) {
        DWORD type = 0;
        // A refused value must leave nothing behind, not even its name.
        std::string expected = c.result == ERROR_SUCCESS ? c.data : "<missing>";
        EXPECT_EQ(query(again, c.name, &type), expected) << (c.name ? c.name : "(default)");
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(type, c.type);
        }
    }
    EXPECT_EQ(query(again, "command"), fifty) << "value names ignore case";
    EXPECT_EQ(query(again, ""), std::string("Orvelle\0", 8)) << "empty name is the default value";

    char small[10];
    DWORD size = sizeof small;
    EXPECT_EQ(
        RegQueryValueEx(again, "COMMAND", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
        ERROR_MORE_DATA);
    // When the buffer is too small, the size comes back as the one needed, so a caller can
    // allocate and ask again.
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(set(again, "COMMAND", "x"), ERROR_ACCESS_DENIED) << "opened for reading only";
    RegCloseKey(again);

    struct stat st;
    ASSERT_EQ(stat(storeFile().c_str(), &st), 0);
    // The store is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, StoreFileIsReadableText) {
    HKEY key = create("Software\\Orvelle");
    std::string zero(50, '\0');
    zero[0] = '0';
    set(key, "CADMAINWND", zero.substr(0, 4));
    DWORD two = 2;
    RegSetValueEx(key, "LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
    set(key, nullptr, "Host 2014");
    RegCloseKey(key);
    // A parent key made on the way gets a line of its own before its child. Values follow their
    // key in the order they were set, here with the default value, written @, last. NULs and
    // spaces are escaped as % and two hex digits, and a dword is written in decimal.
    EXPECT_EQ(TestFolder::read(storeFile()), "DRAFTEON-KEYSTORE 1\n"
                                             "K Software\n"
                                             "K Software\\Orvelle\n"
                                             "V CADMAINWND sz 0%00%00%00\n"
                                             "V LOADCTRLS dword 2\n"
                                             "V @ sz Host%202014\n"
                                             "END\n");
}

TEST_F(RegistryTest, SubKeysEnumerateInNameOrder) {
    // Made out of order on purpose. "2014 " with its trailing space is a key apart from "2014".
    for (const char* v : {"2015", "2012", "2014a", "2014", "2014 "})
        RegCloseKey(
            create((std::string("SOFTWARE\\HALVEK\\DRAFTEON\\") + v).c_str(), HKEY_LOCAL_MACHINE));
    // A key one level deeper: it must not add to the count or the longest name of DRAFTEON,
    // checked below.
    RegCloseKey(create("SOFTWARE\\HALVEK\\DRAFTEON\\2014\\DRAFTEONA:zh-CN", HKEY_LOCAL_MACHINE));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALVEK\\DRAFTEON", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD count = 0, longest = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(count, 5u);
    // The length of "2014a" and "2014 ", without the NUL.
    EXPECT_EQ(longest, 5u);
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Set again in each round, because the call replaces the buffer size with the length of
        // the name.
        DWORD len = sizeof name;
        LSTATUS rc = RegEnumKeyEx(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(len, strlen(name));
        names.push_back(name);
    }
    // A shorter name comes before a longer one that starts with it, and a space sorts before a
    // letter.
    EXPECT_EQ(names, (std::vector<std::string>{"2012", "2014", "2014 ", "2014a", "2015"}));
    char tiny[4];
    DWORD len = sizeof tiny;
    // "2012" fills the four bytes and leaves no room for its NUL.
    EXPECT_EQ(RegEnumKeyEx(key, 0, tiny, &len, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    RegCloseKey(key);

    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\HALVEK", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND)
        << "roots are separate";
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    // Makes A, A\B and A\B\C in one call; the tests below take them away from the bottom up.
    RegCloseKey(create("A\\B\\C"));
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_ALL_ACCESS, &b), ERROR_SUCCESS);
    set(b, "v", "1");

    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B"), ERROR_ACCESS_DENIED) << "has a sub-key";
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B\\missing"), ERROR_FILE_NOT_FOUND);
    // A path is taken relative to the handle given. With C gone, A\B has no sub-key left and can
    // be deleted below.
    EXPECT_EQ(RegDeleteKey(b, "c"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(b, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(b, "v"), ERROR_FILE_NOT_FOUND);
    // Succeeds although b is still open on the key.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "a\\b"), ERROR_SUCCESS);

    // The handle itself stays open after its key is gone: it reports the deletion until it is
    // closed, and is invalid from then on.
    EXPECT_EQ(set(b, "v", "1"), ERROR_KEY_DELETED) << "handle of a deleted key";
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(b), ERROR_INVALID_HANDLE);
    EXPECT_EQ(set(b, "v", "1"), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepBothValues) {
    constexpr int kValues = 30;
    // Each process writes to a key of its own, but both keys are in the same store file, so every
    // save has to keep what the other has written.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const std::string who = child == 0 ? "launcher" : "host";
    bool ok = true;
    for (int i = 0; i < kValues; ++i) {
        HKEY key = nullptr;
        std::string path = "Software\\Shared\\" + who;
        // The call comes before && so that it runs even after an earlier failure.
        ok = RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) == ERROR_SUCCESS &&
             ok;
        std::string name = who + std::to_string(i);
        ok = set(key, name.c_str(), name) == ERROR_SUCCESS && ok;
        RegCloseKey(key);
    }
    // Without this exit the child would go on to the checks below and the remaining tests.
    if (child == 0)
        _exit(ok ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* w : {"launcher", "host"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (std::string("Software\\Shared\\") + w).c_str(),
                               0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD values = 0;
        RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                        nullptr, nullptr, nullptr);
        // Fewer than 30 would mean that a save went out from a copy read before the other process
        // wrote.
        EXPECT_EQ(values, static_cast<DWORD>(kValues)) << w;
        EXPECT_EQ(query(key, (std::string(w) + "7").c_str()), std::string(w) + "7");
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, DamagedStoreIsReportedAndLeftAlone) {
    // Makes the store folder that the damaged files go into, and an intact store of the other root
    // for the last check.
    RegCloseKey(create("Software\\Orvelle", HKEY_LOCAL_MACHINE));
    // Each text breaks the format in its own way, and none may be read in part. 4294967296 is one
    // more than a dword can hold. Names that differ only in case count as the same.
    const std::vector<std::string> damaged = {
        "garbage\n",
        "DRAFTEON-KEYSTORE 1\nK Software\n",                // cut before its end
        "DRAFTEON-KEYSTORE 1\nK Software\nEND",             // last line unfinished
        "DRAFTEON-KEYSTORE 1\nV a sz %4\nEND\n",            // bad escape
        "DRAFTEON-KEYSTORE 1\nV a sz x\nV A sz y\nEND\n",   // same value twice
        "DRAFTEON-KEYSTORE 1\nV a dword 4294967296\nEND\n", // dword out of range
        "DRAFTEON-KEYSTORE 1\nK A\nK a\nEND\n",             // same key twice
        "DRAFTEON-KEYSTORE 1\nX what\nEND\n",               // unknown record
        "DRAFTEON-KEYSTORE 2\nEND\n",                       // unknown version
    };
    for (const auto& text : damaged) {
        TestFolder::write(storeFile(), text);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key),
                  ERROR_REGISTRY_CORRUPT)
            << text;
        // Writing calls must fail as well: a store taken as empty here would be saved over the
        // damaged one and lose what it still holds.
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_REGISTRY_CORRUPT)
            << text;
        EXPECT_EQ(
            RegSetValueEx(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(TestFolder::read(storeFile()), text) << "never overwritten";
    }
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvelle", 0, KEY_READ, &other),
              ERROR_SUCCESS)
        << "the other root is unaffected";
    RegCloseKey(other);
}

} // namespace
