#include "dialogs/ScoreResultExporter.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "core/ScoreUtils.h"
#include "dialogs/ScoreResultPath.h"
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
    explicit FolderLock(const std::string& folder) {
        mFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (mFd >= 0 && ::flock(mFd, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            ::close(mFd);
            mFd = -1;
        }
    }
    ~FolderLock() {
        if (mFd >= 0)
            ::close(mFd); // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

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
                                        ResultExport* outcome) {
    ResultExport own;
    ResultExport& out = outcome ? *outcome : own;
    out = ResultExport();
    ScoreResultFileHelper files;
    ResultFileEntry total;
    ResultFileEntryArray entries;
    if (files.makeExportTotalEntry(totalPath, result, total))
        files.makeExportDetailEntries(totalPath, result, entries);
    // Without papers, or without a binary file beside it, there is no set to write.
    const HrString binary = ScoreResultFileHelper::binaryPathOf(totalPath);
    const std::string folder = str(GetFolderOfPath(totalPath));
    if (entries.empty() || binary.isEmpty()) {
        out.failed.push_back(str(totalPath));
        return false;
    }
    const FolderLock lock(folder);
    if (!lock.held()) {
        out.failed.push_back(str(totalPath));
        return false;
    }
    ScoreResultMergeState state;
    ScoreResultPath* chain = buildHandlerChain(entries, &total, result);
    for (ScoreResultPath* h = chain; h; h = h->next())
        h->prepare(result, state);
    CScoreResultData set;
    if (state.mUnreadable) {
        out.failed.push_back(str(totalPath));
    } else if (!state.mCancelled) {
        files.buildResultSet(totalPath, result, state, set);
        state.mSet = &set;
    }
    // Nothing to write when every paper was declined and no earlier one stays.
    out.declined = state.mCancelled || (!state.mUnreadable && set.childCount() == 0);
    if (out.done()) {
        // The detail tables go into their own folder beside the total table.
        QDir().mkpath((folder + kDetailFolderName).c_str());
        for (ScoreResultPath* h = chain; h; h = h->next())
            if (!h->save(result, state) && !h->declined())
                out.failed.push_back(str(h->path()));
        if (!files.saveBinaryResult(totalPath, &set))
            out.failed.push_back(str(binary));
    }
    while (chain) {
        ScoreResultPath* next = chain->next();
        delete chain;
        chain = next;
    }
    return out.done();
}
