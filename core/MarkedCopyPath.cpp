#include "core/MarkedCopyPath.h"

#include "core/FileNameFit.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"

#include <cstring>
#include <set>
#include <string>

namespace {

constexpr const char* kMarkedCopyPrefix = "匹配查询-";

// An absolute folder with one trailing '/', or empty.
HrString AbsoluteFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/')
        return HrString();
    return HrString(folder.back() == '/' ? folder.c_str() : (folder + "/").c_str());
}

} // namespace

HrString MarkedCopyFolder() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return HrString();
    const HrString output = context->outputFolder();
    if (!output.isEmpty())
        return AbsoluteFolder(output.text());
    return ExamListFolder();
}

HrString ExamListFolder() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !context->hasExamPapers())
        return HrString();
    // One copy of the name: a second one could be refused where the first was not.
    const HrString paper = context->examPapers().getAt(0);
    const std::string first = paper.text() ? paper.text() : "";
    const size_t slash = first.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return slash == 0 ? HrString("/") : HrString();
    return AbsoluteFolder(first.substr(0, slash + 1));
}

bool IsMarkedCopy(const HrString& path) {
    const HrString name = GetFileNameOfPath(path);
    return !name.isEmpty() && std::string(name.text()).rfind(kMarkedCopyPrefix, 0) == 0;
}

namespace {

std::string TextOf(const HrString& s) {
    return s.text() ? std::string(s.text(), std::size_t(s.length())) : std::string();
}

// The copy's file name with the paper's name cut to fit; n > 1 adds "(n)" after the stem.
std::string CutCopyName(const std::string& name, int n) {
    const std::size_t point = name.rfind('.');
    const std::string stem = point == std::string::npos ? name : name.substr(0, point);
    const std::string extension = point == std::string::npos ? std::string() : name.substr(point);
    return FitFileName(kMarkedCopyPrefix, stem, n, extension);
}

} // namespace

HrString MarkedCopyPath(const HrString& paperPath) {
    const std::string name = TextOf(GetFileNameOfPath(paperPath));
    const HrString folder = MarkedCopyFolder();
    if (name.empty() || folder.isEmpty())
        return HrString();
    if (std::strlen(kMarkedCopyPrefix) + name.size() <= kMaxFileNameBytes)
        return folder + kMarkedCopyPrefix + name.c_str();
    // Cut to what a folder takes. Papers of the list whose names are cut to the same copy
    // name are told apart by "(2)", "(3)" ... in byte order of their own names.
    const std::string cut = CutCopyName(name, 1);
    if (cut.empty())
        return HrString();
    std::set<std::string> before;
    ScoreAppContext* context = ScoreAppContext::instance();
    const ScoreStringArray* papers = context ? &context->examPapers() : nullptr;
    for (int i = 0; papers && i < papers->count(); ++i) {
        const std::string other = TextOf(GetFileNameOfPath(papers->getAt(i)));
        if (other < name && CutCopyName(other, 1) == cut)
            before.insert(other);
    }
    return folder + CutCopyName(name, int(before.size()) + 1).c_str();
}
