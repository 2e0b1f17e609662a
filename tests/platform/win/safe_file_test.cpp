// The one routine that replaces files: whatever happens, the target holds either its old
// bytes or all of the new ones, and no temporary file outlives its writer's next save.
#include "platform/win/WinSafeFile.h"

#include "TestFolder.h"
#include "tests/ImmutableFlag.h"
#include "tests/NameChangeTracer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
        n += e.path().filename().string().find(".orvtmp-") != std::string::npos ||
             e.path().filename().string().find(".orvset-") != std::string::npos;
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

namespace {

// This test program started again as the writer of a set (ORV_SET_WRITER names its folder):
// a.csv replaced, b.csv made, c.csv removed, committed with the journal set.journal; it ends
// there, before any test runs.
const bool kSetWriter = [] {
    const char* dir = std::getenv("ORV_SET_WRITER");
    if (!dir)
        return false;
    const std::string d = dir;
    dnwin::FileSetReplacement set(d + "/set.journal");
    const bool staged = dnwin::replaceFile(d + "/a.csv", "new a", 0644, false) == 0 &&
                        dnwin::replaceFile(d + "/b.csv", "new b", 0644, false) == 0 &&
                        set.remove(d + "/c.csv") == 0;
    ::_exit(staged && set.commit() == 0 ? 0 : 3);
}();

} // namespace

// A writer that throws (an allocation refused while it builds its text) fails its file: the
// old file stays, its temporary file goes, and the error says why.
TEST(SafeFile, AWriterThatThrowsLeavesNoTemporaryFile) {
    const struct {
        const char* what;
        bool inSet;
        bool badAlloc;
        int err;
    } cases[] = {
        {"refused memory", false, true, ENOMEM},
        {"another exception", false, false, EIO},
        {"refused memory, in a set", true, true, ENOMEM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const std::string target = dir.path("t.csv");
        TestFolder::write(target, "old");
        std::optional<dnwin::FileSetReplacement> set;
        if (c.inSet)
            set.emplace();
        const int err = dnwin::replaceFileWith(target, 0644, false, [&](int fd) -> int {
            EXPECT_TRUE(dnwin::writeAll(fd, "half"));
            if (c.badAlloc)
                throw std::bad_alloc();
            throw std::runtime_error("writer failed");
        });
        EXPECT_EQ(err, c.err);
        set.reset();
        EXPECT_EQ(TestFolder::read(target), "old");
        EXPECT_EQ(temporaryFiles(dir.path()), 0);
    }
}

// In a set, a file whose mode forbids writing is refused (root too: its owner's write bit
// decides), and a removed file goes with the set, or comes back when the set cannot be put in
// place. Outside a set a single file is replaced as it always was.
TEST(SafeFile, ASetRefusesReadOnlyFilesAndRemovesWithTheSet) {
    const struct {
        const char* what;
        bool readOnlyMember;  // a.csv read-only
        bool readOnlyRemoved; // c.csv read-only
        bool frozen;          // v.vko immutable
        int stageErr;         // of the first refused step
        bool whole;           // the set put in place
    } cases[] = {
        {"replaced and removed", false, false, false, 0, true},
        {"a read-only member", true, false, false, EACCES, false},
        {"a read-only file to remove", false, true, false, EACCES, false},
        {"a member that cannot be put in place: the removed file comes back", false, false, true, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const std::string a = dir.path("a.csv"), c_ = dir.path("c.csv"), v = dir.path("v.vko");
        TestFolder::write(a, "old a");
        TestFolder::write(c_, "old c");
        TestFolder::write(v, "old v");
        if (c.readOnlyMember)
            ::chmod(a.c_str(), 0444);
        if (c.readOnlyRemoved)
            ::chmod(c_.c_str(), 0444);
        std::optional<Immutable> frozen;
        if (c.frozen && !frozen.emplace(v).set())
            GTEST_SKIP() << "the immutable flag cannot be set here";
        int first = 0, err = -1;
        {
            dnwin::FileSetReplacement set;
            for (int e : {dnwin::replaceFile(a, "new a", 0644, false),
                          dnwin::replaceFile(v, "new v", 0644, false), set.remove(c_)})
                first = first ? first : e;
            if (first == 0)
                err = set.commit();
        }
        EXPECT_EQ(first, c.stageErr);
        EXPECT_EQ(err == 0, c.whole);
        EXPECT_EQ(TestFolder::read(a), c.whole ? "new a" : "old a");
        EXPECT_EQ(TestFolder::read(v), c.whole ? "new v" : "old v");
        EXPECT_EQ(fs::exists(c_), !c.whole);
        if (!c.whole) {
            EXPECT_EQ(TestFolder::read(c_), "old c");
        }
        EXPECT_EQ(temporaryFiles(dir.path()), 0);
    }
    TestFolder dir;
    TestFolder::write(dir.path("x"), "x");
    ::chmod(dir.path("x").c_str(), 0444);
    EXPECT_EQ(dnwin::replaceFile(dir.path("x"), "y", 0644, false), 0);
    EXPECT_EQ(TestFolder::read(dir.path("x")), "y");
}

// A writer killed at every change of a name in turn while it puts a set in place (a tracer
// stops it there): recovery finishes the set when its journal is in place and every staged
// file is there, and undoes it when one is gone; the set is never left part old, part new,
// and once the folder's dead writers' files are swept nothing temporary stays.
TEST(SafeFile, ASetCutShortIsFinishedOrUndoneByRecovery) {
    if (!tracer::kAvailable)
        GTEST_SKIP() << "the tracer runs on x86-64 only";
    using Recovery = dnwin::FileSetReplacement::Recovery;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0)
            env.push_back(*e);
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    int changes = 0;
    for (int killAt = 1;; ++killAt) {
        for (bool dropStaged : {false, true}) {
            SCOPED_TRACE("killed at change " + std::to_string(killAt) +
                         (dropStaged ? ", a staged file then gone" : ""));
            TestFolder dir;
            TestFolder::write(dir.path("a.csv"), "old a");
            TestFolder::write(dir.path("c.csv"), "old c");
            std::vector<std::string> writerEnv = env;
            writerEnv.push_back("ORV_SET_WRITER=" + dir.path());
            const tracer::Run r = tracer::RunKilledAt({"/proc/self/exe"}, writerEnv,
                                                      dir.path() + "/", killAt, dir.path("out"));
            ASSERT_TRUE(r.started);
            if (!r.killed) {
                EXPECT_EQ(r.status, 0);
                changes = killAt - 1;
                break;
            }
            const bool journal = fs::exists(dir.path("set.journal"));
            bool dropped = false;
            if (dropStaged)
                for (const auto& e : fs::directory_iterator(dir.path()))
                    if (e.path().filename().string().rfind("b.csv.orvset-", 0) == 0)
                        dropped = fs::remove(e.path());
            Recovery what{};
            std::string failed;
            ASSERT_EQ(dnwin::FileSetReplacement::recover(dir.path("set.journal"), what, &failed), 0)
                << failed;
            dnwin::removeStaleTempsIn(dir.path());
            const bool finished = journal && !dropped;
            EXPECT_EQ(what, !journal   ? Recovery::None
                            : finished ? Recovery::Finished
                                       : Recovery::Undone);
            EXPECT_EQ(TestFolder::read(dir.path("a.csv")), finished ? "new a" : "old a");
            EXPECT_EQ(fs::exists(dir.path("b.csv")), finished);
            EXPECT_EQ(fs::exists(dir.path("c.csv")), !finished);
            if (!finished) {
                EXPECT_EQ(TestFolder::read(dir.path("c.csv")), "old c");
            }
            EXPECT_FALSE(fs::exists(dir.path("set.journal")));
            EXPECT_EQ(temporaryFiles(dir.path()), 0);
        }
        if (changes)
            break;
    }
    // The journal placed and taken away, three names changed, the old files and the journal
    // gone.
    EXPECT_GE(changes, 8);
}
