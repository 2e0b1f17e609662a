#include "dialogs/ScoreResultExporter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AllocationFaults.h"
#include "core/FileUtils.h"
#include "core/ScoreUtils.h"
#include "dialogs/ScoreResultPath.h"
#include "platform/ui/DqModal.h"
#include "platform/win/WinSafeFile.h"
#include "results/CScoreData.h"

namespace {

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), std::size_t(s.length())) : std::string();
}

// An exclusive lock on a folder, held while an export reads, merges and writes the result
// set in it: a second export into the folder waits, then merges into what the first
// wrote. Nothing is added to the folder for it.
class FolderLock {
public:
    enum Outcome { kTaken, kGaveUp, kFailed };

    explicit FolderLock(std::string folder) : mFolder(std::move(folder)) {}
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return mHeld; }
    void release() {
        if (mFd >= 0)
            ::close(mFd); // closing releases the lock
        mFd = -1;
        mHeld = false;
    }
    // Takes the lock. While another export holds it, a window says what this one waits
    // for and closes itself once the lock is free, or the user gives up.
    Outcome take() {
        const int first = tryTake();
        if (first != kBusy)
            return Outcome(first);
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return waitBlocking();
        return waitInWindow();
    }

private:
    static constexpr int kBusy = 3;

    int tryTake() {
        if (mHeld)
            return kTaken;
        if (mFd < 0)
            mFd =
                ::open(mFolder.empty() ? "." : mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFd < 0)
            return kFailed;
        for (;;) {
            if (::flock(mFd, LOCK_EX | LOCK_NB) == 0) {
                mHeld = true;
                return kTaken;
            }
            if (errno == EWOULDBLOCK)
                return kBusy;
            if (errno != EINTR) {
                release();
                return kFailed;
            }
        }
    }
    Outcome waitBlocking() {
        while (::flock(mFd, LOCK_EX) != 0)
            if (errno != EINTR) {
                release();
                return kFailed;
            }
        mHeld = true;
        return kTaken;
    }
    Outcome waitInWindow() {
        QDialog box;
        box.setObjectName("folderWait");
        box.setWindowTitle(QString::fromUtf8("HalvekTessarion - 等待导出"));
        auto* layout = new QVBoxLayout(&box);
        layout->addWidget(new QLabel(
            QString::fromUtf8("文件夹[%1]正被另一个成绩导出使用（本机的另一个窗口或另一台电脑），"
                              "正在等待它写完……\n点击“放弃”结束本次导出，不写入任何文件。")
                .arg(PathToText(mFolder)),
            &box));
        auto* giveUp = new QPushButton(QString::fromUtf8("放弃"), &box);
        giveUp->setObjectName("giveUpButton");
        layout->addWidget(giveUp, 0, Qt::AlignRight);
        QObject::connect(giveUp, &QPushButton::clicked, &box, &QDialog::reject);
        Outcome outcome = kGaveUp;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            const int now = tryTake();
            if (now == kBusy)
                return;
            outcome = Outcome(now);
            box.accept();
        });
        poll.start(100);
        DqModal::execSelfClosing(&box);
        if (outcome == kGaveUp)
            release();
        return outcome;
    }

    std::string mFolder;
    int mFd = -1;
    bool mHeld = false;
};

// What the questions of an export depend on: which of its files are there, and which
// version of each (a write replaces a file, so its identity changes).
struct FileMark {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long seconds = 0;
    long nanoseconds = 0;
    bool operator==(const FileMark&) const = default;
};

std::vector<FileMark> MarksOf(const std::vector<std::string>& paths) {
    std::vector<FileMark> marks(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat st {};
        if (::lstat(paths[i].c_str(), &st) != 0)
            continue;
        marks[i] = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
    return marks;
}

// The journal of a set's commit, beside its total table: while it is there, the set is half
// put in place.
std::string SetJournalOf(const std::string& totalPath) {
    return totalPath + ".orvjournal";
}

void DeleteChain(ScoreResultPath* chain) {
    while (chain) {
        ScoreResultPath* next = chain->next();
        delete chain;
        chain = next;
    }
}

} // namespace

ScoreResultPath* ScoreResultExporter::makeTotalHandler(const ResultFileEntry* total) {
    if (!total)
        return nullptr;
    auto* handler = new TotalScoreResultPath();
    handler->setPath(total->mPath);
    return handler;
}

ScoreResultPath* ScoreResultExporter::makePaperHandler(const ResultFileEntry& entry) {
    if (!entry.mPaper)
        return nullptr;
    SingleScoreResultPath* handler =
        entry.mExists ? new SingleScoreResultMsgPath() : new SingleScoreResultPath();
    handler->setPath(entry.mPath);
    handler->setPaper(entry.mPaper);
    return handler;
}

ScoreResultPath* ScoreResultExporter::buildHandlerChain(const ResultFileEntryArray& entries,
                                                        const ResultFileEntry* total,
                                                        CScoreResultData* result) {
    if (!result)
        return nullptr;
    ScoreResultPath* head = makeTotalHandler(total);
    for (const auto& entry : entries) {
        ScoreResultPath* handler = makePaperHandler(*entry);
        if (!handler)
            continue;
        if (head)
            head->append(handler);
        else
            head = handler;
    }
    return head;
}

bool ScoreResultExporter::exportResults(const HrString& totalPath, CScoreResultData* result,
                                        ResultExport* outcome,
                                        const std::vector<std::string>& removed) {
    ResultExport own;
    ResultExport& out = outcome ? *outcome : own;
    out = ResultExport();
    // A refusal met from here to the set's commit leaves its files in doubt (a name or a score
    // may have been cut short): then nothing is put in place.
    const unsigned long refused = AllocationsRefused();
    // Without papers, or without a binary file beside it, there is no set to write.
    const HrString binary = ScoreResultFileHelper::binaryPathOf(totalPath);
    const std::string folder = str(GetFolderOfPath(totalPath));
    bool papers = false;
    if (result)
        for (const CScorePaperData* p : result->children())
            papers = papers || p;
    if (!papers || binary.isEmpty()) {
        out.failed.push_back(str(totalPath));
        return false;
    }
    FolderLock lock(folder);
    const std::string journal = SetJournalOf(str(totalPath));
    for (;;) {
        const FolderLock::Outcome taken = lock.take();
        if (taken != FolderLock::kTaken) {
            if (taken == FolderLock::kGaveUp)
                out.declined = true;
            else
                out.failed.push_back(str(totalPath));
            return false;
        }
        // A set an earlier export left half put in place is finished or undone first, and
        // what dead writers left in the set's folders goes: the set is whole before it is
        // read.
        std::string stuck;
        dnwin::FileSetReplacement::Recovery recovered{};
        if (dnwin::FileSetReplacement::recover(journal, recovered, &stuck) != 0) {
            out.failed.push_back(stuck);
            return false;
        }
        if (recovered != dnwin::FileSetReplacement::Recovery::None)
            out.recovered = recovered == dnwin::FileSetReplacement::Recovery::Finished
                                ? ResultExport::Recovered::Finished
                                : ResultExport::Recovered::Undone;
        dnwin::removeStaleTempsIn(folder.empty() ? "." : folder);
        dnwin::removeStaleTempsIn(folder + kDetailFolderName);
        // Which files are there is read under the lock.
        ScoreResultFileHelper files;
        ResultFileEntry total;
        ResultFileEntryArray entries;
        const DetailTables held = ScoreResultFileHelper::readDetailTables(totalPath);
        if (files.makeExportTotalEntry(totalPath, result, total))
            files.makeExportDetailEntries(totalPath, result, entries, &held);
        std::vector<std::string> watched{str(totalPath), str(binary)};
        for (const auto& e : entries)
            watched.push_back(str(e->mPath));
        const std::vector<FileMark> marks = MarksOf(watched);

        ScoreResultMergeState state;
        state.mRemoved.insert(removed.begin(), removed.end());
        for (const CScorePaperData* p : result->children())
            if (p)
                state.mRemoved.erase(str(p->path()));
        // No other export waits on a question: the lock is let go before one is asked.
        state.mBeforeQuestion = [&lock] { lock.release(); };
        ScoreResultPath* chain = buildHandlerChain(entries, &total, result);
        for (ScoreResultPath* h = chain; h; h = h->next())
            h->prepare(result, state);
        if (!state.mUnreadable && !state.mCancelled && !lock.held()) {
            // Taken again: when another export wrote meanwhile, the answers were given
            // about files that are gone, so the questions are asked again.
            const FolderLock::Outcome again = lock.take();
            if (again != FolderLock::kTaken) {
                DeleteChain(chain);
                if (again == FolderLock::kGaveUp)
                    out.declined = true;
                else
                    out.failed.push_back(str(totalPath));
                return false;
            }
            if (MarksOf(watched) != marks) {
                DeleteChain(chain);
                lock.release();
                DqModal::messageBox(nullptr,
                                    QString::fromUtf8("回答期间，另一个成绩导出改写了文件夹[%1]中的"
                                                      "成绩，请按现在的内容重新回答。")
                                        .arg(PathToText(folder)),
                                    kResultQuestionCaption, DqModal::kOkOnly);
                continue;
            }
        }
        CScoreResultData set;
        if (state.mUnreadable) {
            out.failed.push_back(str(totalPath));
        } else if (!state.mCancelled) {
            if (files.buildResultSet(totalPath, result, state, set)) {
                state.mSet = &set;
                out.earlierWithoutItems = state.mEarlierWithoutItems;
                out.dropped = state.mDroppedNames;
                out.leftOut = state.mLeftOut;
                out.disagreeing = state.mDisagreeing;
                out.binaryOnly = state.mBinaryOnly;
                out.fromBinary = state.mFromBinary;
                if (out.earlierWithoutItems > 0 || !out.disagreeing.empty() ||
                    !out.binaryOnly.empty() || !out.fromBinary.empty())
                    out.withoutItemsFile = str(binary);
            } else {
                out.damaged = str(binary);
            }
        }
        // Nothing to write when every paper was declined and no earlier one stays.
        out.declined =
            state.mCancelled || (out.done() && !state.mUnreadable && set.childCount() == 0);
        if (out.done()) {
            // The detail tables go into their own folder beside the total table.
            CreateFolders(HrString((folder + kDetailFolderName).c_str()));
            // The set is written whole or not at all: every file goes to its temporary file
            // first, and they are put in place only once all of them were written.
            std::vector<const CScorePaperData*> written;
            try {
                dnwin::FileSetReplacement together(journal);
                for (ScoreResultPath* h = chain; h; h = h->next()) {
                    auto* paperHandler =
                        h->kind() == 1 ? nullptr : static_cast<SingleScoreResultPath*>(h);
                    if (h->save(result, state)) {
                        if (paperHandler)
                            written.push_back(paperHandler->paper());
                    } else if (h->declined()) {
                        if (const CScorePaperData* p =
                                paperHandler ? paperHandler->paper() : nullptr)
                            out.kept.push_back(state.mLabels.label(p->name(), p->path()));
                    } else {
                        out.failed.push_back(str(h->path()));
                    }
                }
                if (!files.saveBinaryResult(totalPath, &set))
                    out.failed.push_back(str(binary));
                // The dropped papers' tables go with the set: the set put in place lacks
                // them, or they all stay.
                for (const DetailTable& t : held)
                    if (state.mDropped.count(t.paperPath) && together.remove(t.file) != 0)
                        out.failed.push_back(t.file);
                out.shortOfMemory = AllocationsRefused() != refused;
                std::string refusedPath;
                if (out.done() && together.commit(&refusedPath) != 0)
                    out.failed.push_back(refusedPath);
            } catch (const std::bad_alloc&) {
                // Whatever was staged goes with the set, unplaced.
                out.shortOfMemory = true;
            }
            if (out.done()) {
                out.written = std::move(written);
                for (const auto& e : entries)
                    if (!e->mAlsoClaiming.empty() &&
                        std::find(out.written.begin(), out.written.end(), e->mPaper) !=
                            out.written.end())
                        out.alsoClaiming.insert(out.alsoClaiming.end(), e->mAlsoClaiming.begin(),
                                                e->mAlsoClaiming.end());
            }
        }
        DeleteChain(chain);
        return out.done();
    }
}
