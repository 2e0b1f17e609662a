#include "results/AdoDriver.h"

#include <QString>
#include <cerrno>
#include <cstring>

#include "core/ReasonText.h"
#include "core/ScoreUtils.h"
#include "platform/ui/DqModal.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinSafeFile.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"
#include "results/XlsxStreamWriter.h"

namespace {

constexpr int kMaxSheetName = 31;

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
            reason = std::strerror(error);
        DqModal::messageBox(nullptr, ReasonText(reason).toQString(), kResultQuestionCaption,
                            DqModal::kOkOnly, DqModal::kError);
        return false;
    }
    return true;
}
