// Test, benchmark and fuzz programs make application contexts without the plug-in's
// entry point: they compose the plug-in first, as its load does.
#include "app/ComposePlugin.h"

namespace {

const bool gComposed = (ComposePlugin(), true);

} // namespace
