/*
 * Shortens a text in place when it exceeds the rule-file limit.
 */
#include "subrules/EntityDetailSupport.h"

#include <string>

#include "core/HrString.h"
#include "core/Log.h"

void LimitStoredText(HrString& text, const char* detailName) {
    if (text.codePageLength() <= kStoredTextLimit)
        return;
    const std::size_t keep =
        HrString::fitBytes(text.text(), static_cast<std::size_t>(text.length()), kStoredTextLimit);
    HrString cut;
    // Built in a second string, since the source characters belong to the text being replaced.
    cut.assign(text.text(), keep);
    text = cut;
    WriteLog(
        HrString((std::string("detail text cut to the rule-file limit: ") + detailName).c_str()),
        2);
}
