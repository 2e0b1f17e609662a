/*
 * Keeps one process-wide set of function slots; running a command does nothing while its slot is
 * empty.
 */
#include "core/Composition.h"

namespace {

Composition gComposition;

} // namespace

void SetComposition(const Composition& parts) {
    gComposition = parts;
}

const Composition& TheComposition() {
    return gComposition;
}

void RunCommandBody(CommandName name) {
    if (gComposition.runCommandBody)
        gComposition.runCommandBody(name);
}
