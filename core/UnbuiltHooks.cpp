// Stand-ins for functions whose real versions belong to code not built yet:
// whoever builds the real one deletes its stand-in here in the same commit.
#include "commands/GuideCommands.h"

// Guide hints (commands/).
void ShowRuleGuideHint() {}
