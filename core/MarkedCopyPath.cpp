#include "core/MarkedCopyPath.h"

#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"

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
    const std::string first =
        context->examPapers().getAt(0).text() ? context->examPapers().getAt(0).text() : "";
    const size_t slash = first.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return slash == 0 ? HrString("/") : HrString();
    return AbsoluteFolder(first.substr(0, slash + 1));
}

bool IsMarkedCopy(const HrString& path) {
    const HrString name = GetFileNameOfPath(path);
    return !name.isEmpty() && std::string(name.text()).rfind(kMarkedCopyPrefix, 0) == 0;
}

HrString MarkedCopyPath(const HrString& paperPath) {
    const HrString name = GetFileNameOfPath(paperPath);
    const HrString folder = MarkedCopyFolder();
    if (name.isEmpty() || folder.isEmpty())
        return HrString();
    return folder + kMarkedCopyPrefix + name;
}
