#include "results/AdoDriver.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "core/ScoreUtils.h"
#include "platform/ui/DqModal.h"
#include "platform/win/WinSafeFile.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"

namespace {

constexpr int kMaxSheetName = 31;
// Files the host may hold open besides the workbook's.
constexpr rlim_t kFilesBesideSheets = 1024;

// Written row by row, each sheet keeps a temporary file open until the workbook is
// closed: a class of a thousand papers needs more files than a process may open by
// default. The limit is raised as far as the system allows.
void AllowOpenFiles(std::size_t sheets) {
    struct rlimit limit {};
    const rlim_t wanted = rlim_t(sheets) + kFilesBesideSheets;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), std::size_t(s.length())) : std::string();
}

bool takenIgnoringCase(const QString& name, const std::vector<std::string>& used) {
    const QString folded = name.toCaseFolded();
    for (const std::string& u : used)
        if (QString::fromStdString(u).toCaseFolded() == folded)
            return true;
    return false;
}

// At most n characters (code points) of text.
QString leftChars(const QString& text, int n) {
    const QList<uint> ucs = text.toUcs4();
    if (ucs.size() <= n)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), n);
}

void writeRow(lxw_worksheet* sheet, lxw_row_t row, const std::vector<std::string>& cells,
              lxw_error& error) {
    for (std::size_t c = 0; c < cells.size() && error == LXW_NO_ERROR; ++c)
        error = worksheet_write_string(sheet, row, lxw_col_t(c), cells[c].c_str(), nullptr);
}

} // namespace

std::string MakeSheetName(const std::string& wanted, std::vector<std::string>& used) {
    QString base = QString::fromStdString(wanted);
    for (QChar& c : base)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = '_';
    if (base.isEmpty())
        base = QString::fromUtf8("试卷");
    base = leftChars(base, kMaxSheetName);
    auto mendApostrophes = [](QString& name) {
        if (name.startsWith('\''))
            name[0] = '_';
        if (name.endsWith('\''))
            name[name.size() - 1] = '_';
    };
    mendApostrophes(base);
    QString name = base;
    for (int n = 2; takenIgnoringCase(name, used); ++n) {
        const QString suffix = QString("(%1)").arg(n);
        name = leftChars(base, kMaxSheetName - int(suffix.size())) + suffix;
        mendApostrophes(name);
    }
    used.push_back(name.toStdString());
    return used.back();
}

AdoDriver::AdoDriver()
    : mTotalColumns{"学生试卷", "分数"}, mPaperColumns{"评分项",   "得分",     "满分",
                                                       "评分对象", "对象得分", "评分细项",
                                                       "细项得分"},
      mTotalTable("成绩总表") {}

AdoDriver::~AdoDriver() {
    mTotalColumns.clear();
    mPaperColumns.clear();
}

bool AdoDriver::exportResult(const HrString& path, const CScoreResultData* result) {
    if (!result || path.isEmpty())
        return false;
    std::vector<const CScorePaperData*> papers;
    for (const CScorePaperData* p : result->children())
        if (p)
            papers.push_back(p);
    if (papers.empty())
        return false;
    const std::string target = str(path);
    // The workbook is written by name into the temporary file that replaces the target.
    lxw_error error = LXW_NO_ERROR;
    const int err =
        dnwin::replaceFileThrough(target, 0666, false, [&](int, const std::string& temp) {
            error = static_cast<lxw_error>(writeWorkbook(temp, papers));
            return error == LXW_NO_ERROR ? 0 : EIO;
        });
    if (err != 0 && error == LXW_NO_ERROR)
        error = LXW_ERROR_CREATING_XLSX_FILE;
    if (error != LXW_NO_ERROR) {
        DqModal::messageBox(nullptr, QString::fromUtf8(lxw_strerror(error)), kResultQuestionCaption,
                            DqModal::kOkOnly, DqModal::kError);
        return false;
    }
    return true;
}

int AdoDriver::writeWorkbook(const std::string& temp,
                             const std::vector<const CScorePaperData*>& papers) {
    AllowOpenFiles(papers.size() + 1);
    // Each row goes to its sheet's file as the next one starts, so the workbook is not
    // held in memory; every sheet's rows are written in order.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const char* tmpdir = std::getenv("TMPDIR");
    std::string tmp = tmpdir && *tmpdir ? tmpdir : "";
    options.tmpdir = tmp.empty() ? nullptr : tmp.data();
    lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
    lxw_error error = book ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    std::vector<std::string> used;
    std::string totalName;
    lxw_worksheet* total = nullptr;
    if (error == LXW_NO_ERROR) {
        totalName = MakeSheetName(mTotalTable, used);
        total = workbook_add_worksheet(book, totalName.c_str());
        if (!total)
            error = LXW_ERROR_SHEETNAME_ALREADY_USED;
    }
    if (error == LXW_NO_ERROR)
        writeRow(total, 0, mTotalColumns, error);
    lxw_row_t totalRow = 1;
    std::vector<std::string> row(7);
    for (const CScorePaperData* paper : papers) {
        if (error != LXW_NO_ERROR)
            break;
        const std::string stem = str(GetFileNameWithoutExt(paper->path()));
        const std::string sheetName = MakeSheetName(stem, used);
        lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.c_str());
        if (!sheet) {
            error = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        // The total sheet names the paper by its own file name: only sheet names are cut
        // and mended to what a sheet name may be.
        writeRow(total, totalRow++, {stem, str(paper->scoreText())}, error);
        writeRow(sheet, 0, mPaperColumns, error);
        lxw_row_t r = 1;
        for (const CScoreBigitemData* item : paper->children()) {
            if (!item)
                continue;
            const CScoreObjectData* firstObject = nullptr;
            for (const CScoreObjectData* o : item->children())
                if (o) {
                    firstObject = o;
                    break;
                }
            for (const CScoreObjectData* object : item->children()) {
                if (!object)
                    continue;
                bool firstDetail = true;
                for (const CScoreDetailData* detail : object->children()) {
                    if (!detail)
                        continue;
                    const bool itemCells = firstDetail && object == firstObject;
                    row[0] = itemCells ? str(item->name()) : "*";
                    row[1] = itemCells ? str(item->scoreText()) : "*";
                    row[2] = itemCells ? str(item->fullScoreText()) : "*";
                    row[3] = firstDetail ? str(object->name()) : "*";
                    row[4] = firstDetail ? str(object->scoreText()) : "*";
                    row[5] = str(detail->name());
                    row[6] = str(detail->scoreText());
                    writeRow(sheet, r++, row, error);
                    firstDetail = false;
                }
            }
        }
    }
    if (book) {
        const lxw_error closed = workbook_close(book);
        if (error == LXW_NO_ERROR)
            error = closed;
    }
    return error;
}
