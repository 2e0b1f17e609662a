// Every allocation the plug-in and its host make while a small class is graded and exported, as
// a teacher does it (automatic scoring, then the result dialog's export), refused one at a time:
// for each N up to the count of a clean run, the N-th is refused. Whatever it hits, each paper
// keeps its true score or stands as "未评分", every file is in its place or the run fails naming
// it, nothing lands in the working folder, and no run that met a refusal succeeds.
//
// Refused are the blocks of the C heap the code takes itself (pools, strings, records) through
// the allocation probe, and what it asks of operator new, here replaced; what Qt asks for
// itself is left alone.
//
// The whole-run sweep (WholeRunSweep, below) refuses any allocation of the process instead, the
// toolkit's and the host's included, from the first paper's open to the host's exit, and manual
// scoring step by step; each run is a child process, so that a crash is seen, placed and counted.
// It refuses an allocation by its site (where it is asked, and how often before), the same sites
// in every run of the sweep.
#include "grading_sample_fixture.h"

#include "platform/host/DnEditor.h"
#include "platform/host/DnHost.h"
#include "platform/host/DnRxServices.h"
#include "platform/win/WinMemory.h"
#include "results/CScoreData.h"

#include "app/OrvelleApp.h"
#include "platform/host/dnrxEntry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <link.h>
#include <map>
#include <new>
#include <poll.h>
#include <sanitizer/common_interface_defs.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unwind.h>

namespace {

// Armed while a command of the run goes on (not while the test itself allocates).
std::atomic<bool> gArmed{false};
// Every caller's allocations are refused, not only the plug-in's.
std::atomic<bool> gEveryCaller{false};
std::atomic<long> gSeen{0};
std::atomic<long> gRefuseAt{0};
std::atomic<bool> gRefused{false};

// Whose an allocation is: the plug-in's code (linked into this program) is ours; Qt's and the
// host program's are not; the libraries both call (the C++ library, the drawing database, the
// window and file services) allocate for whoever called them.
enum class Code { Ours, Theirs, Shared };
struct Range {
    std::uintptr_t from, to;
    Code code;
};
// Plain storage: asked by allocations to the process's end.
Range gCode[128];
int gRanges = 0;

int NoteCode(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    Code code;
    if (!name || !*name)
        code = Code::Ours;
    else if (std::strstr(name, "libQt6") || std::strstr(name, "libdrafteon"))
        code = Code::Theirs;
    else
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) && gRanges < 128)
            gCode[gRanges++] = {info->dlpi_addr + segment.p_vaddr,
                                info->dlpi_addr + segment.p_vaddr + segment.p_memsz, code};
    }
    return 0;
}

Code CodeAt(std::uintptr_t at) {
    for (int i = 0; i < gRanges; ++i)
        if (at >= gCode[i].from && at < gCode[i].to)
            return gCode[i].code;
    return Code::Shared;
}

struct Walk {
    std::uintptr_t caller;
    bool past = false; // past the allocation's own frames
    Code code = Code::Ours;
};

_Unwind_Reason_Code Step(_Unwind_Context* context, void* arg) {
    auto* walk = static_cast<Walk*>(arg);
    const std::uintptr_t at = _Unwind_GetIP(context);
    if (!walk->past) {
        walk->past = at == walk->caller;
        return _URC_NO_REASON;
    }
    const Code code = CodeAt(at);
    if (code == Code::Shared)
        return _URC_NO_REASON;
    walk->code = code;
    return _URC_END_OF_STACK;
}

// The first caller that is not a shared library decides.
bool Ours(const void* caller) {
    const Code code = CodeAt(reinterpret_cast<std::uintptr_t>(caller));
    if (code != Code::Shared)
        return code == Code::Ours;
    Walk walk{reinterpret_cast<std::uintptr_t>(caller)};
    _Unwind_Backtrace(&Step, &walk);
    return walk.code == Code::Ours;
}

// ---- Where an allocation is asked, the same from run to run ----
// The whole-run sweep knows an allocation by its site: the first return addresses of its stack,
// each relative to its module, and how many allocations of that site came before it in the run.
// It refuses a site's k-th allocation, not the process's N-th, so that what the toolkit's threads
// and timers ask in between does not move the refusal, and each run of the sweep tries the same.
std::atomic<bool> gBySite{false};

struct Site {
    std::uint64_t at = 0; // 0: none
    long k = 0;
};

std::uint64_t Mix(std::uint64_t h, std::uint64_t value) {
    h ^= value;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

struct Module {
    std::uintptr_t base, from, to;
    std::uint64_t name;
};
Module gModules[512];
int gModuleCount = 0;

int NoteModule(dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name ? info->dlpi_name : "";
    const char* slash = std::strrchr(path, '/');
    std::uint64_t name = 0;
    for (const char* c = slash ? slash + 1 : path; *c; ++c)
        name = Mix(name, std::uint64_t(*c));
    for (int i = 0; i < info->dlpi_phnum && gModuleCount < 512; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X))
            gModules[gModuleCount++] = {info->dlpi_addr, info->dlpi_addr + segment.p_vaddr,
                                        info->dlpi_addr + segment.p_vaddr + segment.p_memsz, name};
    }
    return 0;
}

std::uint64_t Place(std::uintptr_t at) {
    for (int i = 0; i < gModuleCount; ++i)
        if (at >= gModules[i].from && at < gModules[i].to)
            return Mix(gModules[i].name, at - gModules[i].base);
    return at; // a module loaded later: the same in every child of this test
}

// The site is the first frames; the refused allocation is told with more.
constexpr int kSiteDepth = 12;
constexpr int kToldDepth = 40;
struct SiteWalk {
    std::uint64_t at = 0x5173;
    std::uintptr_t frames[kToldDepth] = {};
    int depth = 0;
};

_Unwind_Reason_Code SiteStep(_Unwind_Context* context, void* arg) {
    auto* walk = static_cast<SiteWalk*>(arg);
    const std::uintptr_t at = _Unwind_GetIP(context);
    walk->frames[walk->depth] = at;
    if (walk->depth < kSiteDepth)
        walk->at = Mix(walk->at, Place(at));
    return ++walk->depth == kToldDepth ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// Plain storage under a lock of its own: the allocator of every thread writes here.
constexpr std::size_t kSlots = 1 << 16;
struct Slot {
    std::uint64_t at;
    long count;
};
Slot gSlots[kSlots];
Site gSites[kSlots]; // the run's allocations in order, as far as they fit
std::atomic_flag gSitesLock = ATOMIC_FLAG_INIT;
Site gRefuseSite;
SiteWalk gRefusedWalk;

void ForgetSites() {
    std::memset(gSlots, 0, sizeof gSlots);
}

bool RefuseBySite() {
    SiteWalk walk;
    _Unwind_Backtrace(&SiteStep, &walk);
    while (gSitesLock.test_and_set(std::memory_order_acquire)) {
    }
    std::size_t slot = walk.at & (kSlots - 1);
    for (std::size_t probes = 0;
         gSlots[slot].count != 0 && gSlots[slot].at != walk.at && probes < kSlots; ++probes)
        slot = (slot + 1) & (kSlots - 1);
    gSlots[slot].at = walk.at;
    const Site site{walk.at, ++gSlots[slot].count};
    const long n = gSeen.fetch_add(1);
    if (n < long(kSlots))
        gSites[n] = site;
    const bool refuse = !gRefused && site.at == gRefuseSite.at && site.k == gRefuseSite.k;
    if (refuse) {
        gRefused = true;
        gRefusedWalk = walk;
    }
    gSitesLock.clear(std::memory_order_release);
    if (refuse) {
        // Said at once, without asking for memory: a run that crashes reports nothing else.
        char line[32 + kToldDepth * 20] = "refused allocation at";
        std::size_t length = std::strlen(line);
        for (int i = 0; i < walk.depth; ++i) {
            line[length++] = ' ';
            for (int shift = 60; shift >= 0; shift -= 4)
                line[length++] = "0123456789abcdef"[(walk.frames[i] >> shift) & 15];
        }
        line[length++] = '\n';
        [[maybe_unused]] const ssize_t written = write(2, line, length);
    }
    return refuse;
}

// Counts one allocation of ours; true for the one to refuse.
bool Refuse() {
    if (!gArmed.load(std::memory_order_relaxed))
        return false;
    if (gBySite.load(std::memory_order_relaxed))
        return RefuseBySite();
    if (gSeen.fetch_add(1) + 1 != gRefuseAt.load())
        return false;
    gRefused = true;
    return true;
}

// The probe of the plug-in's own blocks of the C heap, asked from the allocation service.
[[gnu::noinline]] bool RefuseBlock() {
    return gArmed.load(std::memory_order_relaxed) &&
           (gEveryCaller || Ours(__builtin_return_address(0))) && Refuse();
}

void* Allocate(std::size_t size, const void* caller) {
    // As the allocator refuses: the new handler runs, and std::bad_alloc when it has none.
    bool refused =
        gArmed.load(std::memory_order_relaxed) && (gEveryCaller || Ours(caller)) && Refuse();
    for (;;) {
        if (void* block = refused ? nullptr : std::malloc(size ? size : 1))
            return block;
        refused = false;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

// Memory that a refused allocation's path leaves unfreed is not what the sweep judges (at the
// thousands of refusals it would hide the verdicts): the leak check at exit is off here.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

void* operator new(std::size_t size) {
    return Allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return Allocate(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, __builtin_return_address(0));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, __builtin_return_address(0));
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
// What a nothrow new gives back when the constructor throws.
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// What one run left: each paper's score ("未评分" when not graded) and what was shown.
struct Outcome {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string shown;
    std::string exportShown; // what the export's command showed
    int failures = 0;
    bool refused = false;
};

// Arms the refusal while a command of the host runs, from its start to its end.
class ArmWhileCommandsRun : public DnEditorReactor {
public:
    bool sweeping = false;
    void commandWillStart(const char*) override {
        if (mDepth++ == 0 && sweeping)
            gArmed = true;
    }
    void commandEnded(const char*) override { end(); }
    void commandCancelled(const char*) override { end(); }
    void commandFailed(const char*) override { end(); }

private:
    void end() {
        if (mDepth > 0 && --mDepth == 0)
            gArmed = false;
    }
    int mDepth = 0;
};

DnEditor* Editor() {
    return static_cast<DnEditor*>(dnrxSysRegistry()->at(DNED_EDITOR_OBJ));
}

// The sweep in shards that run side by side: shard k refuses the allocations k + 1, k + 1 +
// kShards, ...
constexpr int kShards = 8;

class RefusalSweep : public GradingSampleTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        setenv("ORV_PAPER_PAUSE_MS", "0", 1);
        GradingSampleTest::SetUp();
        for (const auto& [from, as] : kPapers)
            papers.push_back(paper(from, as));
        dl_iterate_phdr(&NoteCode, nullptr);
        dnwin::setAllocationProbe(&RefuseBlock);
        Editor()->addReactor(&arm);
    }
    void TearDown() override {
        Editor()->removeReactor(&arm);
        gArmed = false;
        dnwin::setAllocationProbe(nullptr);
        GradingSampleTest::TearDown();
    }

    // The file chosen in the export's file dialog, and the total table written for it.
    fs::path exportChosen() const { return folder / "导出/T.csv"; }
    fs::path exportTable() const { return folder / "导出/T/T.csv"; }
    fs::path copyOf(const std::string& paperPath) const {
        const fs::path p(paperPath);
        return p.parent_path() / ("匹配查询-" + p.filename().string());
    }

    // Grades the class and exports its result, the refusal armed for the N-th allocation
    // (0: none refused; the count is left in gSeen).
    Outcome gradeAndExport(long n) {
        for (const std::string& p : papers)
            fs::remove(copyOf(p));
        fs::remove_all(folder / "导出");
        context->resultData()->removeAllPapers();
        Outcome run;
        const int failures = DnHost::failureCount();
        gSeen = 0;
        gRefused = false;
        gRefuseAt = n;
        arm.sweeping = true;
        run.shown = this->run("AutoScoreExamToWork");
        run.exportShown = this->run("EditScoreResult", {"@click exportButton", "@cancel",
                                                        "@" + exportChosen().native(), "@ok"});
        run.shown += run.exportShown;
        arm.sweeping = false;
        run.refused = gRefused;
        run.failures = DnHost::failureCount() - failures;
        CScoreResultData* data = context->resultData();
        for (int i = 0; data && i < data->childCount(); ++i) {
            const CScorePaperData* row = data->childAt(i);
            run.rows.emplace_back(Text(row->path()), Text(row->scoreText()));
        }
        return run;
    }

    static constexpr std::pair<const char*, const char*> kPapers[] = {
        {"grade_small_same.dxf", "a.dxf"}, {"grade_small_missing.dxf", "b.dxf"}};
    std::vector<std::string> papers;
    ArmWhileCommandsRun arm;
};

TEST_P(RefusalSweep, EveryRefusedAllocationReachesItsPaperOrFailsTheRunByName) {
    const fs::path here = fs::current_path();
    const std::set<std::string> workingFolder = Entries(here);
    const Outcome clean = gradeAndExport(0);
    const long allocations = gSeen;
    ASSERT_FALSE(clean.refused);
    ASSERT_EQ(clean.failures, 0) << clean.shown;
    ASSERT_EQ(clean.rows.size(), papers.size()) << clean.shown;
    ASSERT_EQ(Count(clean.shown, "导出成绩成功！"), 1) << clean.shown;
    std::map<std::string, std::string> trueScore;
    for (const auto& [path, score] : clean.rows)
        trueScore[path] = score;
    for (const std::string& p : papers) {
        ASSERT_NE(trueScore[p], "未评分") << p;
        ASSERT_TRUE(fs::exists(copyOf(p))) << p;
    }
    const std::string cleanTable = [&] {
        std::ifstream in(exportTable(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const auto& [path, score] : clean.rows)
        ASSERT_NE(cleanTable.find(path + "," + score + ","), std::string::npos) << cleanTable;
    ASSERT_GT(allocations, 100);

    std::map<std::string, int> outcomes; // "<paper> graded" / "<paper> 未评分"
    int tried = 0, copiesNamed = 0, exportsNamed = 0, stoppedExports = 0;
    for (long n = 1 + GetParam(); n <= allocations; n += kShards) {
        const Outcome run = gradeAndExport(n);
        if (!run.refused)
            continue; // this run took fewer allocations than the clean one
        ++tried;
        SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
        EXPECT_GE(run.failures, 1) << run.shown;
        EXPECT_EQ(Entries(here), workingFolder);
        // No row at all when the run stopped before its first paper.
        if (run.rows.empty())
            continue;
        ASSERT_EQ(run.rows.size(), papers.size()) << run.shown;
        for (size_t i = 0; i < papers.size(); ++i) {
            const auto& [path, score] = run.rows[i];
            ASSERT_EQ(path, papers[i]) << run.shown;
            const bool graded = score != "未评分";
            ++outcomes[fs::path(path).filename().string() + (graded ? " graded" : " 未评分")];
            if (graded) {
                EXPECT_EQ(score, trueScore[path]) << path;
            } else {
                EXPECT_NE(run.shown.find(path + ": 内存不足"), std::string::npos) << path << "\n"
                                                                                  << run.shown;
                EXPECT_FALSE(fs::exists(copyOf(path))) << path;
            }
            // A graded paper's marked copy is there, or the run said which is not.
            if (graded && !fs::exists(copyOf(path))) {
                ++copiesNamed;
                EXPECT_TRUE(run.shown.find("匹配结果图纸未写入") != std::string::npos &&
                            (run.shown.find(copyOf(path).string()) != std::string::npos ||
                             run.shown.find(path) != std::string::npos))
                    << path << "\n"
                    << run.shown;
            }
        }
        // The export is whole and said to be done, or it is said to have failed, by name.
        const bool done = run.shown.find("导出成绩成功！") != std::string::npos;
        if (done) {
            std::ifstream in(exportTable(), std::ios::binary);
            const std::string table(std::istreambuf_iterator<char>(in), {});
            for (const auto& [path, score] : run.rows)
                EXPECT_NE(table.find(path + "," + score + ","), std::string::npos) << path << "\n"
                                                                                   << table;
        } else {
            ++exportsNamed;
            const bool named = run.shown.find(exportChosen().string()) != std::string::npos ||
                               run.shown.find((folder / "导出").string()) != std::string::npos;
            // No export at all when the run stopped before its result dialog, or the command
            // stopped before the export began: then nothing of it is written either.
            const bool noDialog = run.exportShown.find("成绩结果\"") == std::string::npos;
            const bool stopped = run.shown.find("failed with an exception") != std::string::npos &&
                                 !fs::exists(folder / "导出");
            stoppedExports += stopped && !named && !noDialog ? 1 : 0;
            EXPECT_TRUE(named || noDialog || stopped) << run.shown;
        }
        if (HasFailure())
            break;
    }
    std::ostringstream summary;
    summary << "shard " << GetParam() << " of " << kShards
            << ": allocations in a clean run: " << allocations << "; refusals tried: " << tried
            << "; marked copies said not written: " << copiesNamed
            << "; exports not done: " << exportsNamed
            << " (of which stopped by a command's exception: " << stoppedExports << ")";
    for (const auto& [what, times] : outcomes)
        summary << "; " << what << ": " << times;
    std::cout << summary.str() << std::endl;
    RecordProperty("summary", summary.str());
    // A refused run may take fewer allocations than the clean one: most are tried all the same.
    EXPECT_GT(tried, allocations / kShards / 4);
}

INSTANTIATE_TEST_SUITE_P(Shards, RefusalSweep, testing::Range(0, kShards));

} // namespace

// ---- The whole run: every allocation of the process, one child process per refusal ----

namespace {

// A child's report: "key\n<length>\n<bytes>" records.
void Put(std::string& out, const std::string& key, const std::string& value) {
    out += key + "\n" + std::to_string(value.size()) + "\n" + value;
}

std::map<std::string, std::string> Parse(const std::string& in) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < in.size()) {
        const size_t keyEnd = in.find('\n', at);
        const size_t lengthEnd = keyEnd == std::string::npos ? keyEnd : in.find('\n', keyEnd + 1);
        if (lengthEnd == std::string::npos)
            break;
        const size_t length = std::stoul(in.substr(keyEnd + 1, lengthEnd - keyEnd - 1));
        fields[in.substr(at, keyEnd - at)] = in.substr(lengthEnd + 1, length);
        at = lengthEnd + 1 + length;
    }
    return fields;
}

void PrintStackAndAbort(int) {
    __sanitizer_print_stack_trace();
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

struct ChildRun {
    enum { Reported, Crashed, Hung } ending = Crashed;
    std::map<std::string, std::string> report;
    std::string errors; // what the child wrote to its standard error
};

// Runs the body in a child process (its standard error into `errors`); the body's text is the
// report. A child that does not report within the time is hung: it is made to print where it
// waits, then killed.
ChildRun InChild(const std::function<std::string()>& body, const fs::path& errors) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        close(err);
        std::signal(SIGABRT, &PrintStackAndAbort);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report.clear();
            Put(report, "threw", e.what());
        }
        Put(report, "end", "");
        for (size_t at = 0; at < report.size();) {
            const ssize_t n = write(fds[1], report.data() + at, report.size() - at);
            if (n <= 0)
                break;
            at += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    ChildRun run;
    std::string text;
    char buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) == 0) {
            kill(pid, SIGABRT);
            for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(pid, SIGKILL);
            run.ending = ChildRun::Hung;
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.report = Parse(text);
    if (run.ending != ChildRun::Hung)
        run.ending = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.report.count("end")
                         ? ChildRun::Reported
                         : ChildRun::Crashed;
    std::ifstream in(errors, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// Where a crash or a hang lies: its innermost frame that is not the C or C++ runtime, the
// sanitizer, this test's allocator or the handler that refuses for it. At a throw that reached a
// function that may not throw, that function is the innermost frame left. True for the toolkit's
// own code; the site names the frame and what happened there.
bool Runtime(const std::string& frame) {
    static const char* const kRuntime[] = {"libasan",        "libubsan",      "libc.so",
                                           "libstdc++",      "libgcc_s",      "__sanitizer",
                                           "__asan",         "__ubsan",       "__cxa",
                                           "std::terminate", "__gnu_cxx::",   " abort",
                                           " raise",         "gsignal",       "pthread_kill",
                                           "refusal_sweep",  "operator new",  "CountAndRefuse",
                                           "_Unwind",        "__interceptor", "sanitizer_common",
                                           "asan_",          "ubsan_",        "(<unknown module>)",
                                           "__GI_",          "nptl/",         "clone3",
                                           "sysdeps/"};
    for (const char* part : kRuntime)
        if (frame.find(part) != std::string::npos)
            return true;
    return false;
}

bool ToolkitCrash(const std::string& errors, std::string& site) {
    std::string what = "abort";
    if (const size_t error = errors.find("ERROR: "); error != std::string::npos)
        what = errors.substr(error + 7, errors.find(" on ", error) - error - 7);
    else if (errors.find("terminate called") != std::string::npos)
        what = "terminate";
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find('#');
        if (hash == std::string::npos || line.find(" 0x", hash) == std::string::npos)
            continue;
        if (Runtime(line))
            continue;
        // Past the frame's number and address, which differ from run to run.
        const size_t in = line.find(" in ");
        const size_t named =
            in != std::string::npos ? in + 4 : line.find(' ', line.find(" 0x", hash) + 1);
        site = what + " in " + line.substr(std::min(named, line.size()), 160);
        return line.find("libQt6") != std::string::npos;
    }
    site = "(no frame)";
    return false;
}

// Where the child that crashed was refused: the innermost frame of the refused allocation's stack
// that is not the runtime's (the child's addresses are this process's).
std::string RefusedIn(const std::string& errors) {
    const size_t at = errors.find("refused allocation at");
    if (at == std::string::npos)
        return "(no refusal said)";
    std::istringstream frames(errors.substr(at + 21, errors.find('\n', at) - at - 21));
    for (std::uintptr_t frame; frames >> std::hex >> frame;) {
        char name[512];
        __sanitizer_symbolize_pc(reinterpret_cast<void*>(frame - 1), "%F %L", name, sizeof name);
        std::string where(name);
        where.erase(0, where.find_first_not_of(' '));
        if (!Runtime(where))
            return where.substr(0, 160);
    }
    return "(runtime only)";
}

constexpr int kWholeShards = 4;

// The sites of a clean run's allocations, as its child reported them.
std::vector<Site> Sites(const std::string& text) {
    std::vector<Site> sites;
    std::istringstream in(text);
    for (Site site; in >> std::hex >> site.at >> std::dec >> site.k;)
        sites.push_back(site);
    return sites;
}

// The refusals tried over the whole run: of the sites of a clean run's allocations, those that
// come first in an order fixed by the site alone, so that a site seen or missed in one run leaves
// the others' choice as it was. A deeper sweep by hand: ORV_SWEEP_DEPTH=N tries N times as many,
// ORV_SWEEP_DEPTH=all every one.
std::uint64_t Order(const Site& site) {
    return Mix(Mix(0, site.at), std::uint64_t(site.k));
}

std::vector<Site> Sample(std::vector<Site> sites, std::size_t runs) {
    if (const char* asked = std::getenv("ORV_SWEEP_DEPTH"))
        runs = std::string(asked) == "all" ? sites.size()
                                           : runs * std::size_t(std::max(1L, std::atol(asked)));
    std::sort(sites.begin(), sites.end(),
              [](const Site& a, const Site& b) { return Order(a) < Order(b); });
    sites.resize(std::min(runs, sites.size()));
    return sites;
}

class WholeRunSweep : public RefusalSweep {
protected:
    void SetUp() override {
        RefusalSweep::SetUp();
        // Armed by hand here: from the command line typed to the host's exit.
        Editor()->removeReactor(&arm);
        gEveryCaller = true;
        gBySite = true;
        if (gModuleCount == 0)
            dl_iterate_phdr(&NoteModule, nullptr);
    }
    void TearDown() override {
        gBySite = false;
        gEveryCaller = false;
        RefusalSweep::TearDown();
    }

    // A command typed to the host and run, refusals armed from the line to its end.
    std::string armedRun(const std::string& command, const std::vector<std::string>& answers = {}) {
        DnHost::clearTranscript();
        DnHost::queueAnswers(answers);
        gArmed = true;
        DnHost::runCommandLine(command);
        DnHost::runPending();
        gArmed = false;
        DnHost::clearAnswers();
        return DnHost::transcript();
    }
    // The plug-in unloaded and the host ended, armed; whether the unload took every command.
    bool armedExit(std::string& report) {
        const bool refusedBefore = gRefused;
        Put(report, "exitFrom", std::to_string(gSeen));
        gArmed = true;
        OrvelleApp().entryPoint(DnRx::kUnloadAppMsg, nullptr);
        gArmed = false;
        const bool unloaded = !Commands()->hasCommand("AutoScoreExamToWork") &&
                              !Commands()->hasCommand("ScoreExamToWork");
        gArmed = true;
        DnHost::shutdown();
        gArmed = false;
        Put(report, "refusedAtExit", gRefused && !refusedBefore ? "1" : "0");
        return unloaded;
    }
    void putRows(std::string& report) {
        CScoreResultData* data = context->resultData();
        for (int i = 0; data && i < data->childCount(); ++i) {
            const CScorePaperData* row = data->childAt(i);
            Put(report, "row" + std::to_string(i),
                Text(row->path()) + "\t" + Text(row->scoreText()));
        }
    }

    // The class graded and exported, then the host's exit, the allocation at the site refused
    // (none: the sites of all are reported).
    std::string gradeExportExit(Site refused) {
        refuseAt(refused);
        const int failures = DnHost::failureCount();
        std::string report;
        const std::string shown = armedRun("AutoScoreExamToWork");
        const std::string exportShown =
            armedRun("EditScoreResult",
                     {"@click exportButton", "@cancel", "@" + exportChosen().native(), "@ok"});
        Put(report, "exportShown", exportShown);
        return finish(report, shown + exportShown, failures);
    }

    // Manual scoring of the first paper step by step to its report, then the host's exit.
    std::string manualExit(Site refused) {
        putFileName(context->examPaperPath(), papers[0]);
        static_cast<FileNamePathObject*>(*context->examPaperPath())->setSamplePaper(false);
        run("OpenExamPaper");
        refuseAt(refused);
        const int failures = DnHost::failureCount();
        std::string shown;
        for (int i = 0; i < 4; ++i)
            shown += armedRun("ScoreExamToWork");
        shown += armedRun("ScoreExamToWork", {"@ok"});
        std::string report;
        return finish(report, shown, failures);
    }

    static void refuseAt(Site site) {
        ForgetSites();
        gSeen = 0;
        gRefused = false;
        gRefuseSite = site;
    }

    // What every run reports: what it showed, its failures and rows, then the host's exit; a
    // clean run the sites of its allocations, one that refused where it refused.
    std::string finish(std::string& report, const std::string& shown, int failures) {
        Put(report, "shown", shown);
        Put(report, "failures", std::to_string(DnHost::failureCount() - failures));
        putRows(report);
        Put(report, "unloaded", armedExit(report) ? "1" : "0");
        Put(report, "refused", gRefused ? "1" : "0");
        Put(report, "seen", std::to_string(gSeen));
        std::ostringstream sites;
        if (gRefuseSite.at == 0)
            for (long i = 0; i < std::min(long(gSeen), long(kSlots)); ++i)
                sites << std::hex << gSites[i].at << ' ' << std::dec << gSites[i].k << '\n';
        Put(report, "sites", sites.str());
        std::string where;
        for (int i = 0; gRefused && i < gRefusedWalk.depth; ++i) {
            char frame[512];
            __sanitizer_symbolize_pc(reinterpret_cast<void*>(gRefusedWalk.frames[i] - 1), "%F %L",
                                     frame, sizeof frame);
            where += "\n  " + std::string(frame).substr(0, 200);
        }
        Put(report, "refusedAt", where);
        return report;
    }

    static std::vector<std::pair<std::string, std::string>> Rows(const ChildRun& run) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0;; ++i) {
            const auto at = run.report.find("row" + std::to_string(i));
            if (at == run.report.end())
                return rows;
            const size_t tab = at->second.find('\t');
            rows.emplace_back(at->second.substr(0, tab), at->second.substr(tab + 1));
        }
    }
    std::string table() const {
        std::ifstream in(exportTable(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void clearFiles() {
        for (const std::string& p : papers)
            fs::remove(copyOf(p));
        fs::remove_all(folder / "导出");
    }
    fs::path errorsFile() const { return folder / "child-errors.txt"; }
};

TEST_P(WholeRunSweep, NoRefusalEndsTheHostOrPassesForSuccess) {
    const fs::path here = fs::current_path();
    const std::set<std::string> workingFolder = Entries(here);
    // Clean runs: the count of allocations of each, and the true results.
    clearFiles();
    const ChildRun clean = InChild([&] { return gradeExportExit({}); }, errorsFile());
    ASSERT_EQ(clean.ending, ChildRun::Reported) << clean.errors;
    ASSERT_EQ(clean.report.at("failures"), "0") << clean.report.at("shown");
    ASSERT_EQ(clean.report.at("unloaded"), "1");
    const std::vector<std::pair<std::string, std::string>> trueRows = Rows(clean);
    ASSERT_EQ(trueRows.size(), papers.size()) << clean.report.at("shown");
    std::map<std::string, std::string> trueScore(trueRows.begin(), trueRows.end());
    const std::string cleanTable = table();
    for (const auto& [path, score] : trueRows) {
        ASSERT_NE(score, "未评分");
        ASSERT_NE(cleanTable.find(path + "," + score + ","), std::string::npos) << cleanTable;
    }
    const long autoAllocations = std::stol(clean.report.at("seen"));
    const ChildRun cleanManual = InChild([&] { return manualExit({}); }, errorsFile());
    ASSERT_EQ(cleanManual.ending, ChildRun::Reported) << cleanManual.errors;
    ASSERT_EQ(cleanManual.report.at("failures"), "0") << cleanManual.report.at("shown");
    ASSERT_EQ(Rows(cleanManual).size(), 1u) << cleanManual.report.at("shown");
    ASSERT_EQ(Rows(cleanManual)[0], trueRows[0]);
    const long manualAllocations = std::stol(cleanManual.report.at("seen"));
    ASSERT_GT(autoAllocations, 1000);
    ASSERT_GT(manualAllocations, 100);

    struct Try {
        bool manual;
        Site site;
    };
    // The plug-in's unload and the host's exit ask for few of them: they are chosen apart.
    const std::vector<Site> autoSites = Sites(clean.report.at("sites"));
    const long exitFrom = std::min(std::stol(clean.report.at("exitFrom")), long(autoSites.size()));
    ASSERT_GT(long(autoSites.size()), exitFrom);
    std::vector<Try> tries;
    for (const Site& site :
         Sample(std::vector<Site>(autoSites.begin(), autoSites.begin() + exitFrom), 56))
        tries.push_back({false, site});
    for (const Site& site :
         Sample(std::vector<Site>(autoSites.begin() + exitFrom, autoSites.end()), 8))
        tries.push_back({false, site});
    for (const Site& site : Sample(Sites(cleanManual.report.at("sites")), 16))
        tries.push_back({true, site});
    // The same sites are chosen in every run of the sweep: the mark says which.
    std::uint64_t chosen = 0;
    for (const Try& t : tries)
        chosen = Mix(chosen, Mix(t.site.at, std::uint64_t(t.site.k)));
    int tried = 0, succeeded = 0, failed = 0, atExit = 0;
    std::map<std::string, int> toolkitCrashes;
    for (const Try& t : tries) {
        // A site's shard is its own, whatever else was chosen.
        if (Order(t.site) % kWholeShards != std::uint64_t(GetParam()))
            continue;
        std::ostringstream trace;
        trace << (t.manual ? "manual" : "automatic") << " run, allocation " << t.site.k
              << " of site " << std::hex << t.site.at << " refused";
        SCOPED_TRACE(trace.str());
        clearFiles();
        const ChildRun run = InChild(
            [&] { return t.manual ? manualExit(t.site) : gradeExportExit(t.site); }, errorsFile());
        if (run.ending != ChildRun::Reported) {
            const std::string how = run.ending == ChildRun::Hung ? "hung" : "crashed";
            std::string site;
            const std::string refused = RefusedIn(run.errors);
            // A jump to nowhere leaves no frame to place it by: the refusal places it, and one
            // inside the toolkit's own code is the toolkit's.
            const bool toolkit =
                ToolkitCrash(run.errors, site) ||
                (site == "(no frame)" && refused.find("libQt6") != std::string::npos);
            if (toolkit)
                ++toolkitCrashes[how + ": " + site + "; refused " + refused];
            else
                ADD_FAILURE() << how << " in the project's code at " << site << "; refused "
                              << refused << "\n"
                              << run.errors;
            continue;
        }
        ASSERT_EQ(run.report.count("threw"), 0u) << run.report.at("threw");
        if (run.report.at("refused") != "1")
            continue; // this run did not come to the site
        SCOPED_TRACE("refused at" + run.report.at("refusedAt"));
        ++tried;
        atExit += run.report.at("refusedAtExit") == "1";
        const std::string& shown = run.report.at("shown");
        EXPECT_EQ(run.report.at("unloaded"), "1") << shown;
        EXPECT_EQ(Entries(here), workingFolder);
        const bool success = run.report.at("failures") == "0";
        success ? ++succeeded : ++failed;
        const auto rows = Rows(run);
        // Success only with the true scores and every file in place.
        if (success) {
            EXPECT_EQ(rows.size(), t.manual ? 1u : papers.size()) << shown;
            for (const auto& [path, score] : rows) {
                EXPECT_EQ(score, trueScore[path]) << path << "\n" << shown;
                EXPECT_TRUE(fs::exists(copyOf(path))) << path;
            }
            if (!t.manual) {
                const std::string written = table();
                for (const auto& [path, score] : rows)
                    EXPECT_NE(written.find(path + "," + score + ","), std::string::npos) << written;
            }
            continue;
        }
        // A failed run: a paper it graded has its true score; one it did not is said.
        for (const auto& [path, score] : rows) {
            if (score != "未评分")
                EXPECT_EQ(score, trueScore[path]) << path << "\n" << shown;
            else
                EXPECT_FALSE(fs::exists(copyOf(path))) << path;
        }
        if (HasFailure())
            break;
    }
    std::ostringstream summary;
    summary << "whole-run shard " << GetParam() << " of " << kWholeShards
            << ": allocations in a clean automatic run to the host's exit: " << autoAllocations
            << " (at the unload and exit: " << autoSites.size() - std::size_t(exitFrom)
            << "), in manual scoring step by step to the exit: " << manualAllocations
            << "; refusals tried: " << tried << " of " << tries.size() << " sites chosen (mark "
            << std::hex << chosen << std::dec << ")"
            << " (at the unload or exit: " << atExit << "); failed: " << failed
            << "; succeeded with the true results: " << succeeded
            << "; crashes or hangs in the toolkit's own code: ";
    int crashes = 0;
    for (const auto& [site, times] : toolkitCrashes)
        crashes += times;
    summary << crashes;
    for (const auto& [site, times] : toolkitCrashes)
        summary << "\n  " << times << " x " << site;
    std::cout << summary.str() << std::endl;
    RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(Shards, WholeRunSweep, testing::Range(0, kWholeShards));

} // namespace
