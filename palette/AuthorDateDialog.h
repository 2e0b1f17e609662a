#pragma once
// The author-and-date edit of a rule file, as the rule-file list calls it: the name
// shown read-only, the author and creation date preset and returned on OK.
#include "core/HrString.h"
#include "platform/win/windows.h"

class QWidget;

// True on OK with *author and *created changed by the user.
bool EditRuleFileAuthorDate(QWidget* owner, const HrString& caption, const HrString& name,
                            HrString* author, SYSTEMTIME* created);
