#pragma once
// The checks the rule-file commands make before they create or edit rules.
#include "commands/CommandFrame.h"

class DbSampleHelp;

enum RuleFileCheck : unsigned {
    kNeedCurrentRuleFile = 1, // a current rule file is set
    kNeedSampleActive = 2,    // the sample drawing is the active document
};

// A current sample whose drawing is open and bound into drawing (plus the checks
// asked for); on failure the user is told and the work state is idle.
bool CheckRuleFilePreconditions(ScoreAppContext* context, NoSampleForm form, unsigned steps,
                                VkScoreSampleRule*& sample, DbSampleHelp& drawing);
