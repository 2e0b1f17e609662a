#pragma once
// One rule file of a sample, as the sample file lists it.
#include "core/HrString.h"
#include "platform/win/windows.h"

class RuleFileEntry {
public:
    RuleFileEntry();
    RuleFileEntry(const HrString& name, const HrString& author, const SYSTEMTIME& created);

    HrString name;
    HrString author;
    SYSTEMTIME creationTime; // stored by sample files of record version 3 only
};
