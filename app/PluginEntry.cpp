// The plug-in module's exported entry points; everything else stays hidden.
#include "app/OrvelleApp.h"
#include "platform/host/dnrxBuildStamp.h"
#include "platform/host/dnrxEntry.h"

extern "C" __attribute__((visibility("default"))) int dnrxEntryPoint(int message, void* packet) {
    return OrvelleApp().entryPoint(message, packet);
}

DNRX_DEFINE_API_VERSION()
DNRX_DEFINE_BUILD_STAMP()
