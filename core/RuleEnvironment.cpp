/*
 * Lets rule code ask for two settings without checking first whether an environment exists.
 */
#include "core/RuleEnvironment.h"

double CurrentMatchPrecision() {
    RuleEnvironment* environment = RuleEnvironment::current();
    return environment ? environment->matchPrecision() : 1.0;
}

int CurrentLogLevel() {
    const RuleEnvironment* environment = RuleEnvironment::current();
    return environment ? environment->logLevel() : 0;
}
