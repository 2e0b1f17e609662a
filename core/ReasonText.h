#pragma once
// The reasons a teacher reads in a message: why a drawing could not be read or a file not
// written, as the drawing reader and the system give them (in English), said in Chinese.
#include "core/HrString.h"

#include <string>

// The reason in Chinese. The file, line, tag, section and values a reason names are kept as
// they are ("<file>: 不是 DXF 图纸"); a reason that is not known is returned unchanged.
HrString ReasonText(const std::string& reason);
HrString ReasonText(const HrString& reason);
// The system's text for an error number, in Chinese when it is one teachers meet.
HrString ErrnoText(int error);
