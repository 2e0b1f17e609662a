#include "core/ScoreAppContext.h"

// The size tests read the match precision of the running context; 1.0 (its
// default) when there is no context.
double CurrentMatchPrecision() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->matchPrecision() : 1.0;
}
