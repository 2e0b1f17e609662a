#include "results/ScoreResultFileHelper.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include "core/FileNameFit.h"
#include "core/FileUtils.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "results/BinaryResultReader.h"
#include "results/CScoreData.h"
#include "results/CsvText.h"
#include "results/ScoreResultFile.h"

namespace {

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), std::size_t(s.length())) : std::string();
}

// Header words of the detail table: the configurable terms, or their defaults.
HrString term(Term index, const char* fallback) {
    ScoreAppContext* context = ScoreAppContext::get();
    HrString t = context ? context->term(index) : HrString();
    return t.isEmpty() ? HrString(fallback) : t;
}

// The two show the same scores, as the tables print them.
bool SameScores(const CScoreData& a, const CScoreData& b) {
    return (a.score() == b.score() || a.scoreText() == b.scoreText()) &&
           (a.fullScore() == b.fullScore() || a.fullScoreText() == b.fullScoreText());
}

} // namespace

void PaperLabels::add(const HrString& name, const HrString& path) {
    auto [at, added] = mFirstPath.emplace(str(name), str(path));
    if (!added && at->second != View(path))
        mShared.insert(at->first);
}

std::string PaperLabels::label(const HrString& name, const HrString& path) const {
    return mShared.count(str(name)) ? str(path) : str(name);
}

ScoreResultMergeState::ScoreResultMergeState() = default;
ScoreResultMergeState::~ScoreResultMergeState() = default;

bool IsTotalResultFile(const HrString& path) {
    return path.find('_') < 0;
}

HrString ScoreResultFileHelper::drawingNameOfDetailFile(const HrString& path) {
    std::string stem = str(GetFileNameWithoutExt(path));
    const std::string suffix = kDetailFileSuffix;
    if (stem.size() > suffix.size() &&
        stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    return HrString((stem + ".dxf").c_str());
}

HrString ScoreResultFileHelper::binaryPathOf(const HrString& csvPath) {
    const std::string path = str(csvPath);
    const std::size_t slash = path.rfind('/');
    const std::size_t point = path.rfind('.');
    // Only a point of the file name starts an extension, never one of a folder.
    if (point == std::string::npos || (slash != std::string::npos && point < slash))
        return HrString();
    return HrString((path.substr(0, point + 1) + "vko").c_str());
}

bool ScoreResultFileHelper::readTotalResult(const HrString& path, CScoreResultData* result) {
    if (!result || path.isEmpty() || !PathExists(path))
        return false;
    TotalScoreResultFile table;
    if (!table.read(path))
        return false;
    int version = 0;
    HrString header, sample, rule;
    if (!table.version(version) || !table.header(header) || !table.applyToResult(result))
        return false;
    if (!table.sampleName(sample))
        return false;
    result->setSampleName(sample);
    result->setName(GetFileNameOfPath(sample));
    if (!table.ruleName(rule))
        return false;
    result->setRuleName(rule);
    return true;
}

bool ScoreResultFileHelper::writeTotalResult(const HrString& path, const CScoreResultData* result) {
    if (!result)
        return false;
    TotalScoreResultFile table;
    if (!table.setHeader(HrString("试卷名称,总得分,满分")) || !table.fillFromResult(result) ||
        !table.setSampleName(result->sampleName()) || !table.setRuleName(result->ruleName()) ||
        !table.setVersion(ResultTableVersion))
        return false;
    return table.write(path);
}

bool ScoreResultFileHelper::writePaperDetail(const HrString& path, const CScorePaperData* paper) {
    auto* result = paper ? dynamic_cast<const CScoreResultData*>(paper->parent()) : nullptr;
    if (!result)
        return false;
    const std::string header = CsvNameCell(View(term(TermItem, "评分项"))) + ",得分,满分," +
                               CsvNameCell(View(term(TermObject, "评分对象"))) + ",得分," +
                               CsvNameCell(View(term(TermDetail, "评分细项"))) + ",得分";
    SingleScoreResultFile table;
    if (!table.setHeader(HrString(header.c_str())) || !table.streamFromPaper(paper) ||
        !table.setSampleName(result->sampleName()) ||
        !table.setRuleName(GetFileNameOfPath(result->ruleName())) ||
        !table.setPaperName(paper->path()) || !table.setCurrentScore(paper->score()) ||
        !table.setFullScore(paper->fullScore()) || !table.setVersion(ResultTableVersion))
        return false;
    return table.write(path);
}

bool ScoreResultFileHelper::saveBinaryResult(const HrString& csvPath,
                                             const CScoreResultData* result) {
    const HrString binary = binaryPathOf(csvPath);
    if (!result || binary.isEmpty())
        return false;
    return result->saveBinary(binary);
}

bool ScoreResultFileHelper::makeExportTotalEntry(const HrString& totalPath,
                                                 const CScoreResultData* result,
                                                 ResultFileEntry& entry) {
    if (!result)
        return false;
    entry.mIsTotal = true;
    entry.mSampleName = result->sampleName();
    entry.mRuleName = result->ruleName();
    entry.mPath = totalPath;
    entry.mExists = PathExists(totalPath);
    return true;
}

DetailTables ScoreResultFileHelper::readDetailTables(const HrString& totalPath) {
    const HrString folder =
        HrString((str(GetFolderOfPath(totalPath)) + kDetailFolderName + "/").c_str());
    ScoreStringArray names;
    ListFolder(folder, HrString((std::string("*") + kDetailFileSuffix + ".csv").c_str()), false,
               names, true);
    DetailTables tables;
    tables.reserve(std::size_t(names.count()));
    for (int i = 0; i < names.count(); ++i) {
        SingleScoreResultFile table;
        HrString paper;
        if (!table.read(names.at(i)) || !table.paperName(paper))
            paper = HrString();
        tables.push_back({str(paper), str(names.at(i))});
    }
    return tables;
}

void ScoreResultFileHelper::makeExportDetailEntries(const HrString& totalPath,
                                                    CScoreResultData* result,
                                                    ResultFileEntryArray& entries,
                                                    const DetailTables* held) {
    if (!result)
        return;
    const std::string folder = str(GetFolderOfPath(totalPath)) + kDetailFolderName + "/";
    const std::string suffix = std::string(kDetailFileSuffix) + ".csv";
    const DetailTables read = held ? DetailTables() : readDetailTables(totalPath);
    // The tables that name each paper path, in name order.
    std::unordered_map<std::string_view, std::vector<std::string_view>> tablesOf;
    for (const DetailTable& t : held ? *held : read)
        if (!t.paperPath.empty())
            tablesOf[t.paperPath].push_back(t.file);
    std::set<std::string> used;
    for (CScorePaperData* paper : result->children()) {
        if (!paper)
            continue;
        const std::string stem = str(GetFileNameWithoutExt(paper->path()));
        // One of the names this paper's table takes: its stem, or the stem with "(n)".
        auto ownName = [&](std::string_view file) {
            for (int n = 1; n <= int((held ? *held : read).size()) + 1; ++n)
                if (file == folder + FitFileName("", stem, n, suffix))
                    return true;
            return false;
        };
        std::string path;
        std::vector<std::string_view> claims;
        if (auto earlier = tablesOf.find(View(paper->path())); earlier != tablesOf.end())
            for (std::string_view file : earlier->second)
                if (!used.count(std::string(file)))
                    claims.push_back(file);
        if (claims.size() > 1)
            std::stable_partition(claims.begin(), claims.end(), ownName);
        if (!claims.empty()) {
            path = claims.front();
            used.insert(path);
        } else {
            // A name the folder does not hold yet: another paper's table stays whole.
            for (int n = 1; path.empty(); ++n) {
                const std::string name = folder + FitFileName("", stem, n, suffix);
                if (!PathExists(HrString(name.c_str())) && used.insert(name).second)
                    path = name;
            }
        }
        auto entry = std::make_unique<ResultFileEntry>();
        entry->mPath = HrString(path.c_str());
        entry->mExists = PathExists(entry->mPath);
        entry->mPaperName = paper->name();
        entry->mSampleName = result->name();
        entry->mRuleName = result->ruleName();
        entry->mPaper = paper;
        if (claims.size() > 1)
            entry->mAlsoClaiming.assign(claims.begin() + 1, claims.end());
        entries.push_back(std::move(entry));
    }
}

bool ScoreResultFileHelper::buildResultSet(const HrString& totalPath,
                                           const CScoreResultData* result,
                                           ScoreResultMergeState& state, CScoreResultData& set) {
    set.reset();
    state.mEarlierWithoutItems = 0;
    state.mDroppedNames.clear();
    state.mLeftOut.clear();
    state.mDisagreeing.clear();
    state.mBinaryOnly.clear();
    state.mFromBinary.clear();
    state.mLabels = PaperLabels();
    if (!result)
        return true;
    set.copyValues(result);
    // The earlier papers are moved into the set, never copied: an earlier table may hold a
    // great many.
    std::vector<CScorePaperData*> rows, full;
    CScoreResultData earlierBinary;
    bool damaged = false, missing = false;
    if (state.mEarlier && state.mEarlierFromBinary) {
        // Read from the binary file: the rows hold their items.
        rows = state.mEarlier->releaseChildren();
    } else if (state.mEarlier) {
        rows = state.mEarlier->releaseChildren();
        // Their items come from the earlier binary file when it is whole. One that is
        // missing leaves them without items; one that is there but does not read is damaged.
        const HrString binary = binaryPathOf(totalPath);
        if (ReadBinaryResult(binary, &earlierBinary)) {
            full = earlierBinary.releaseChildren();
        } else {
            earlierBinary.deleteChildren();
            damaged = PathExists(binary);
            missing = !damaged;
        }
    }
    // This run's papers by path (the first of a path when two share one). Look-ups by views
    // of the papers' own path texts (the nodes stay put).
    std::unordered_map<std::string_view, const CScorePaperData*> mine;
    for (const CScorePaperData* p : result->children())
        if (p) {
            mine.emplace(View(p->path()), p);
            state.mLabels.add(p->name(), p->path());
        }
    std::unordered_set<std::string_view> rowPaths;
    for (const CScorePaperData* p : rows) {
        rowPaths.insert(View(p->path()));
        state.mLabels.add(p->name(), p->path());
    }
    for (const CScorePaperData* p : full)
        if (p && !rowPaths.count(View(p->path())))
            state.mLabels.add(p->name(), p->path());
    auto label = [&state](const CScorePaperData* p) {
        return state.mLabels.label(p->name(), p->path());
    };
    // The binary file lists its papers as the table does; only a file that does not is
    // searched by path.
    std::unordered_map<std::string_view, std::size_t> fullOf;
    auto fullFor = [&](std::size_t row) -> CScorePaperData** {
        const std::string_view path = View(rows[row]->path());
        if (row < full.size() && full[row] && View(full[row]->path()) == path)
            return &full[row];
        if (fullOf.empty())
            for (std::size_t i = 0; i < full.size(); ++i)
                if (full[i])
                    fullOf.emplace(View(full[i]->path()), i);
        auto f = fullOf.find(path);
        return f != fullOf.end() && full[f->second] ? &full[f->second] : nullptr;
    };
    bool usedEarlier = false;
    // An earlier row stays in the set, with its items when the binary file agrees with it.
    auto addEarlier = [&](std::size_t row) {
        usedEarlier = true;
        if (state.mEarlierFromBinary) {
            state.mFromBinary.push_back(label(rows[row]));
            set.addChild(rows[row]);
            rows[row] = nullptr;
            return;
        }
        CScorePaperData** items = fullFor(row);
        const bool withItems = items && SameScores(**items, *rows[row]);
        CScorePaperData*& taken = withItems ? *items : rows[row];
        if (!withItems && missing)
            ++state.mEarlierWithoutItems;
        else if (!withItems && !damaged)
            state.mDisagreeing.push_back(label(rows[row]));
        set.addChild(taken);
        taken = nullptr;
    };
    // The set is only written: it shares this run's items instead of copying them.
    std::unordered_set<const CScorePaperData*> placed;
    auto addMine = [&](const CScorePaperData* p) {
        placed.insert(p);
        auto* paper = new CScorePaperData(&set);
        paper->copyValues(p);
        paper->shareChildren(p);
        set.addChild(paper);
    };
    // Every earlier row stays where it was, replaced by this run's paper of its path, unless
    // the user kept that paper's earlier data. A second earlier row of the same path goes.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto m = mine.find(View(rows[i]->path()));
        if (m == mine.end() && state.mDropped.count(str(rows[i]->path())))
            state.mDroppedNames.push_back(label(rows[i]));
        else if (m == mine.end())
            addEarlier(i);
        else if (state.mKept.count(m->second)) {
            addEarlier(i);
            placed.insert(m->second);
        } else if (!placed.count(m->second))
            addMine(m->second);
    }
    // This run's papers the earlier table lacks follow; one whose earlier table the user
    // kept, with no earlier row, is left out, and the user is told.
    for (const CScorePaperData* p : result->children())
        if (p && !placed.count(p)) {
            if (state.mKept.count(p))
                state.mLeftOut.push_back(label(p));
            else
                addMine(p);
        }
    for (CScorePaperData* p : full) {
        if (p && !rowPaths.count(View(p->path())) && !mine.count(View(p->path())))
            state.mBinaryOnly.push_back(label(p));
        delete p;
    }
    for (CScorePaperData* p : rows)
        delete p;
    if (usedEarlier && damaged) {
        set.reset();
        state.mEarlierWithoutItems = 0;
        state.mDisagreeing.clear();
        return false;
    }
    return true;
}
