// The one routine that replaces files: whatever happens, the target holds either its old
// bytes or all of the new ones, and no temporary file outlives its writer's next save.
#include "platform/win/WinSafeFile.h"

#include "TestFolder.h"
#include "tests/ImmutableFlag.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Where the target's folder lives: a plain folder, or a small file system of its own (made
// in a mount namespace of the test's child) that is read-only or full.
enum class Place { Folder, ReadOnly, Full };
// What the writer does: writes all, fails halfway, or is killed after writing all (before
// the rename).
enum class Writer { Whole, FailsHalfway, KilledBeforeRename };

struct Outcome {
    int err = 0;        // what the routine returned; -signal when the writer was killed
    char content[32]{}; // the target afterwards ("" when there is none)
    int temps = 0;      // temporary files beside it
    int nextErr = -1;   // a later save of the same file (only after a killed writer)
    int nextTemps = -1; // temporary files after that save
    bool skipped = false;
};

int temporaryFiles(const std::string& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(".orvtmp-") != std::string::npos;
    return n;
}

bool mountSmall(const std::string& dir) {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Fills the file system of `dir` to the last byte.
void fillUp(const std::string& dir) {
    std::string block(4096, 'x');
    int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

// Runs one case in a child (its mounts stay its own) and reports what it saw.
Outcome run(const std::string& dir, Place place, bool existing, Writer writer) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        Outcome o;
        const std::string target = dir + "/rules.bin";
        const bool mounted = place != Place::Folder && mountSmall(dir);
        // Without a mount namespace a folder is read-only to a user who is not root.
        if (place == Place::Full && !mounted)
            o.skipped = true;
        else if (place == Place::ReadOnly && !mounted && ::geteuid() == 0)
            o.skipped = true;
        else {
            if (existing)
                TestFolder::write(target, "old");
            if (place == Place::Full)
                fillUp(dir);
            if (place == Place::ReadOnly && mounted)
                ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
            else if (place == Place::ReadOnly)
                ::chmod(dir.c_str(), 0555);
            pid_t saver = ::fork();
            if (saver == 0) {
                const std::string data(place == Place::Full ? 1 << 16 : 8, 'n');
                _exit(dnwin::replaceFileWith(target, 0644, false, [&](int fd) {
                    size_t size = writer == Writer::FailsHalfway ? data.size() / 2 : data.size();
                    if (!dnwin::writeAll(fd, std::string_view(data).substr(0, size)))
                        return errno;
                    if (writer == Writer::KilledBeforeRename)
                        ::raise(SIGKILL);
                    return writer == Writer::FailsHalfway ? ENOSPC : 0;
                }));
            }
            int status = 0;
            ::waitpid(saver, &status, 0);
            o.err = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            std::string content = fs::exists(target) ? TestFolder::read(target) : "";
            content.resize(std::min(content.size(), sizeof o.content - 1));
            content.copy(o.content, content.size());
            o.temps = temporaryFiles(dir);
            if (writer == Writer::KilledBeforeRename) {
                o.nextErr = dnwin::replaceFile(target, "next", 0644, false);
                o.nextTemps = temporaryFiles(dir);
            }
        }
        ssize_t ignored = ::write(pipeFds[1], &o, sizeof o);
        (void)ignored;
        _exit(0);
    }
    ::close(pipeFds[1]);
    Outcome o;
    if (::read(pipeFds[0], &o, sizeof o) != static_cast<ssize_t>(sizeof o))
        o.err = -1000;
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return o;
}

} // namespace

TEST(SafeFile, ReplacingKeepsTheOldFileWholeOrPutsTheNewOneWhole) {
    const std::string n8(8, 'n');
    struct Case {
        const char* name;
        Place place;
        bool existing;
        Writer writer;
        int err; // expected result (the errno of the failure)
        std::string content;
    } cases[] = {
        {"an existing file", Place::Folder, true, Writer::Whole, 0, n8},
        {"no file yet", Place::Folder, false, Writer::Whole, 0, n8},
        {"a read-only folder", Place::ReadOnly, true, Writer::Whole, EROFS, "old"},
        {"a full disk", Place::Full, true, Writer::Whole, ENOSPC, "old"},
        {"a write that fails", Place::Folder, true, Writer::FailsHalfway, ENOSPC, "old"},
        {"killed between write and rename", Place::Folder, true, Writer::KilledBeforeRename,
         -SIGKILL, "old"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        Outcome o = run(dir.path(), c.place, c.existing, c.writer);
        if (o.skipped) {
            skipped += std::string(" ") + c.name + ";";
            continue;
        }
        if (c.place == Place::ReadOnly && o.err == EACCES)
            o.err = EROFS; // a folder without write permission rather than a read-only mount
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(std::string(o.content), c.content);
        if (c.writer == Writer::KilledBeforeRename) {
            EXPECT_EQ(o.temps, 1) << "the killed writer's file is still there";
            EXPECT_EQ(o.nextErr, 0);
            EXPECT_EQ(o.nextTemps, 0) << "the next save removes it";
        } else {
            EXPECT_EQ(o.temps, 0);
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "no mount namespace can be made here for:" << skipped;
}

// A copy that must not replace keeps an existing target, even one made while it was written.
// A name cut short (empty, or bare) would write into the working folder: refused.
TEST(SafeFile, APathThatIsNotAbsoluteIsRefused) {
    for (const std::string path : {"", "T.csv", "导出/T.csv"}) {
        bool filled = false;
        EXPECT_EQ(dnwin::replaceFileThrough(path, 0644, false,
                                            [&](int, const std::string&) {
                                                filled = true;
                                                return 0;
                                            }),
                  EINVAL)
            << path;
        EXPECT_FALSE(filled) << path;
        EXPECT_FALSE(!path.empty() && fs::exists(path)) << path;
    }
}

TEST(SafeFile, ACopyThatMayNotReplaceLeavesTheTarget) {
    TestFolder dir;
    const std::string target = dir.path("copy.dxf");
    int err = dnwin::replaceFileThrough(
        target, 0644, false,
        [&](int fd, const std::string& tmp) {
            EXPECT_EQ(fs::path(tmp).parent_path(), fs::path(target).parent_path());
            TestFolder::write(target, "made meanwhile");
            return dnwin::writeAll(fd, "new") ? 0 : errno;
        },
        dnwin::IfExists::Fail);
    EXPECT_EQ(err, EEXIST);
    EXPECT_EQ(TestFolder::read(target), "made meanwhile");
    EXPECT_EQ(temporaryFiles(dir.path()), 0);
}

// Files replaced as one set are put in place only once all of them are written. One that
// cannot be put in place (immutable) gives the files put before it their old bytes back and
// takes a new one away again; a set never committed changes nothing. No temporary file stays.
TEST(SafeFile, ASetIsPutInPlaceWholeOrNotAtAll) {
    const struct {
        const char* what;
        bool frozen; // the last file of the set immutable
        bool commit;
    } cases[] = {
        {"committed", false, true},
        {"never committed", false, false},
        {"the last cannot be replaced", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const std::string a = dir.path("a.csv"), b = dir.path("b.csv"), v = dir.path("v.vko");
        TestFolder::write(a, "old a");
        TestFolder::write(v, "old v");
        std::optional<Immutable> frozen;
        if (c.frozen && !frozen.emplace(v).set())
            GTEST_SKIP() << "the immutable flag cannot be set here";
        int err = 0;
        std::string failed;
        {
            dnwin::FileSetReplacement set;
            for (const std::string& f : {a, b, v})
                EXPECT_EQ(dnwin::replaceFile(f, "new", 0644, false), 0);
            EXPECT_EQ(TestFolder::read(a), "old a");
            EXPECT_FALSE(fs::exists(b));
            if (c.commit)
                err = set.commit(&failed);
        }
        const bool whole = c.commit && !c.frozen;
        EXPECT_EQ(err, c.frozen ? EPERM : 0);
        EXPECT_EQ(failed, c.frozen ? v : "");
        EXPECT_EQ(TestFolder::read(a), whole ? "new" : "old a");
        EXPECT_EQ(fs::exists(b), whole);
        EXPECT_EQ(TestFolder::read(v), whole ? "new" : "old v");
        EXPECT_EQ(temporaryFiles(dir.path()), 0);
    }
    // Outside a set, a replacement is put in place at once.
    TestFolder dir;
    EXPECT_EQ(dnwin::replaceFile(dir.path("x"), "x", 0644, false), 0);
    EXPECT_EQ(TestFolder::read(dir.path("x")), "x");
}
