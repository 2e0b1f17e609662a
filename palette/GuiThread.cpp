/*
 * Passes the work straight to the platform's blocking GUI call.
 */
#include "palette/GuiThread.h"

#include "platform/ui/GuiCall.h"

void RunOnGuiThread(const std::function<void()>& work) {
    RunOnGuiThreadAndWait(work);
}
