// Linked into every test program: before anything else runs, the process gets home, data,
// configuration, runtime, key-store and temporary folders of its own, removed when it exits.
// So a test never meets the user's files, another run's files or another host's locks,
// however it is started (test script, plain ctest, by hand).
//
// A process started by a test program (a helper, the test plug-in loaded into it, a death
// test's child) finds ORV_TEST_FOLDERS set and keeps the folders of the program that made them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

const char* const kFolderVariables[] = {
    "HOME",  "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DRAFTEON_REGISTRY_DIR",
    "TMPDIR"};

std::string& Root() {
    static std::string* root = new std::string;
    return *root;
}
pid_t gOwner = 0;

// A forked child that exits normally leaves the folders to the process that made them.
void RemoveFolders() {
    std::error_code ignored;
    if (getpid() == gOwner)
        std::filesystem::remove_all(Root(), ignored);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "test folders: cannot make %s\n", what.c_str());
    std::exit(1);
}

// Runs before the program's own static objects, some of which note the temporary folder.
__attribute__((constructor(101))) void MakePrivateFolders() {
    if (const char* made = std::getenv("ORV_TEST_FOLDERS"); made && *made)
        return;
    const char* outer = std::getenv("TMPDIR");
    std::string root = std::string(outer && *outer == '/' ? outer : "/tmp") + "/orv-test-XXXXXX";
    if (!mkdtemp(root.data()))
        Fail(root);
    Root() = root;
    gOwner = getpid();
    std::atexit(RemoveFolders);
    for (const char* name : kFolderVariables) {
        // 0700: the runtime folder is refused by Qt when others may enter it.
        std::string folder = root + "/" + name;
        if (mkdir(folder.c_str(), 0700) != 0)
            Fail(folder);
        setenv(name, folder.c_str(), 1);
    }
    setenv("ORV_TEST_FOLDERS", root.c_str(), 1);
}

} // namespace
