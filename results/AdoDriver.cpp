#include "results/AdoDriver.h"

#include <QString>
#include <cerrno>
#include <cstring>

#include "core/ReasonText.h"
#include "core/ScoreUtils.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinSafeFile.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"
#include "results/XlsxStreamWriter.h"

namespace {

// Workbook readers count a sheet name's length in UTF-16 units.
constexpr int kMaxSheetName = 31;

std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), std::size_t(s.length())) : std::string();
}

// Names are compared as workbook readers do: ignoring case. "History" is reserved.
bool takenIgnoringCase(const QString& name, const std::vector<std::string>& used) {
    const QString folded = name.toCaseFolded();
    if (folded == QStringLiteral("history"))
        return true;
    for (const std::string& u : used)
        if (QString::fromStdString(u).toCaseFolded() == folded)
            return true;
    return false;
}

// At most n UTF-16 units of text, never half of a surrogate pair.
QString leftUnits(const QString& text, int n) {
    if (text.size() <= n)
        return text;
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

std::string MakeSheetName(const std::string& wanted, std::vector<std::string>& used) {
    QString base = QString::fromStdString(wanted);
    // A reader turns a tab or line break of the name into a space and keeps no other
    // control character: they are replaced before names are compared, as are the
    // characters a sheet name may not hold.
    for (QChar& c : base)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.category() == QChar::Other_Control ||
            c.isNonCharacter())
            c = '_';
    if (base.isEmpty())
        base = QString::fromUtf8("试卷");
    base = leftUnits(base, kMaxSheetName);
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
        name = leftUnits(base, kMaxSheetName - int(suffix.size())) + suffix;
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

bool AdoDriver::exportResult(const HrString& path, const CScoreResultData* result,
                             std::string* failure) {
    if (failure)
        failure->clear();
    if (!result || path.isEmpty())
        return false;
    std::vector<const CScorePaperData*> papers;
    for (const CScorePaperData* p : result->children())
        if (p)
            papers.push_back(p);
    if (papers.empty())
        return false;
    // Each row goes into the workbook as it is made, one sheet after another, so the
    // workbook is never held in memory; a failure keeps the previous file.
    std::string reason;
    const int error = dnwin::replaceFileWith(str(path), 0666, false, [&](int fd) {
        XlsxStreamWriter book(fd);
        std::vector<std::string> used;
        book.beginSheet(MakeSheetName(mTotalTable, used));
        book.addRow({mTotalColumns[0], mTotalColumns[1]});
        std::vector<std::string> stems;
        stems.reserve(papers.size());
        for (const CScorePaperData* paper : papers) {
            // The total sheet names the paper by its own file name (read as GBK when it is
            // not UTF-8): only sheet names are cut and mended to what a sheet name may be.
            stems.push_back(dnwin::shownFileName(str(GetFileNameWithoutExt(paper->path()))));
            book.addRow({stems.back(), str(paper->scoreText())});
        }
        std::vector<std::string_view> header(mPaperColumns.begin(), mPaperColumns.end());
        std::string row[7];
        for (std::size_t p = 0; p < papers.size() && book.ok(); ++p) {
            book.beginSheet(MakeSheetName(stems[p], used));
            book.addRow(header.data(), header.size());
            for (const CScoreBigitemData* item : papers[p]->children()) {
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
                        book.addRow({row[0], row[1], row[2], row[3], row[4], row[5], row[6]});
                        firstDetail = false;
                    }
                }
            }
        }
        if (book.finish())
            return 0;
        reason = book.failure();
        return EIO;
    });
    if (error != 0) {
        if (reason.empty())
            reason = ErrnoText(error).text();
        // Said in Chinese, through the one table of reasons teachers read.
        if (failure)
            *failure = ReasonText(reason).text();
        return false;
    }
    return true;
}
