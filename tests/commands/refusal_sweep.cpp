// Every allocation the plug-in and its host make while a small class is graded and exported, as
// a teacher does it (automatic scoring, then the result dialog's export), refused one at a time:
// for each N up to the count of a clean run, the N-th is refused. Whatever it hits, each paper
// keeps its true score or stands as "未评分", every file is in its place or the run fails naming
// it, nothing lands in the working folder, and no run that met a refusal succeeds.
//
// Refused are the blocks of the C heap the code takes itself (pools, strings, records) through
// the allocation probe, and what it asks of operator new, here replaced; what Qt asks for
// itself is left alone.
#include "grading_sample_fixture.h"

#include "platform/host/DnEditor.h"
#include "platform/host/DnHost.h"
#include "platform/host/DnRxServices.h"
#include "platform/win/WinMemory.h"
#include "results/CScoreData.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <link.h>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <unwind.h>

namespace {

// Armed while a command of the run goes on (not while the test itself allocates).
std::atomic<bool> gArmed{false};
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

// Counts one allocation of ours; true for the one to refuse.
bool Refuse() {
    if (!gArmed.load(std::memory_order_relaxed))
        return false;
    if (gSeen.fetch_add(1) + 1 != gRefuseAt.load())
        return false;
    gRefused = true;
    return true;
}

// The probe of the plug-in's own blocks of the C heap, asked from the allocation service.
[[gnu::noinline]] bool RefuseBlock() {
    return gArmed.load(std::memory_order_relaxed) && Ours(__builtin_return_address(0)) && Refuse();
}

void* Allocate(std::size_t size, const void* caller) {
    // As the allocator refuses: the new handler runs, and std::bad_alloc when it has none.
    bool refused = gArmed.load(std::memory_order_relaxed) && Ours(caller) && Refuse();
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
