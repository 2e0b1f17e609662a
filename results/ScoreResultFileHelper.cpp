#include "results/ScoreResultFileHelper.h"

#include <QDir>
#include <QFileInfo>
#include <set>
#include <string>

#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "results/CScoreData.h"
#include "results/CsvText.h"
#include "results/ScoreResultFile.h"
#include "results/ScoreResultPath.h"

namespace {

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), std::size_t(s.length())) : std::string();
}

// Header words of the detail table: the configurable terms, or their defaults.
HrString term(int index, const char* fallback) {
    ScoreAppContext* context = ScoreAppContext::get();
    HrString t = context ? context->term(index) : HrString();
    return t.isEmpty() ? HrString(fallback) : t;
}

} // namespace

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
    if (!result || path.isEmpty() || !QFileInfo::exists(path.toQString()))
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
    const std::string header = CsvNameCell(View(term(2, "评分项"))) + ",得分,满分," +
                               CsvNameCell(View(term(3, "评分对象"))) + ",得分," +
                               CsvNameCell(View(term(4, "评分细项"))) + ",得分";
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
    entry.mExists = QFileInfo::exists(totalPath.toQString());
    return true;
}

void ScoreResultFileHelper::makeExportDetailEntries(const HrString& totalPath,
                                                    CScoreResultData* result,
                                                    ResultFileEntryArray& entries) {
    if (!result)
        return;
    const std::string folder = str(GetFolderOfPath(totalPath)) + kDetailFolderName + "/";
    std::set<std::string> used;
    for (CScorePaperData* paper : result->children()) {
        if (!paper)
            continue;
        const std::string stem = str(GetFileNameWithoutExt(paper->path()));
        std::string unique = stem;
        for (int n = 2; !used.insert(unique).second; ++n)
            unique = stem + "(" + std::to_string(n) + ")";
        auto entry = std::make_unique<ResultFileEntry>();
        entry->mPath = HrString((folder + unique + kDetailFileSuffix + ".csv").c_str());
        entry->mExists = QFileInfo::exists(entry->mPath.toQString());
        entry->mPaperName = paper->name();
        entry->mSampleName = result->name();
        entry->mRuleName = result->ruleName();
        entry->mPaper = paper;
        entries.push_back(std::move(entry));
    }
}

ScoreResultPath* ScoreResultFileHelper::makeTotalHandler(const ResultFileEntry* total) {
    if (!total)
        return nullptr;
    auto* handler = new TotalScoreResultPath();
    handler->setPath(total->mPath);
    return handler;
}

ScoreResultPath* ScoreResultFileHelper::makePaperHandler(const ResultFileEntry& entry) {
    if (!entry.mPaper)
        return nullptr;
    SingleScoreResultPath* handler =
        entry.mExists ? new SingleScoreResultMsgPath() : new SingleScoreResultPath();
    handler->setPath(entry.mPath);
    handler->setPaper(entry.mPaper);
    return handler;
}

ScoreResultPath* ScoreResultFileHelper::buildHandlerChain(const ResultFileEntryArray& entries,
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

bool ScoreResultFileHelper::exportResults(const HrString& totalPath, CScoreResultData* result) {
    ResultFileEntry total;
    if (!makeExportTotalEntry(totalPath, result, total))
        return false;
    ResultFileEntryArray entries;
    makeExportDetailEntries(totalPath, result, entries);
    if (entries.empty())
        return false;
    // The detail tables go into their own folder beside the total table.
    QDir().mkpath((str(GetFolderOfPath(totalPath)) + kDetailFolderName).c_str());
    ScoreResultMergeState state;
    bool allWritten = true;
    ScoreResultPath* handler = buildHandlerChain(entries, &total, result);
    while (handler) {
        if (!handler->save(result, state) && !handler->declined())
            allWritten = false;
        ScoreResultPath* next = handler->next();
        delete handler;
        handler = next;
    }
    const bool binary = saveBinaryResult(totalPath, result);
    return allWritten && binary;
}
