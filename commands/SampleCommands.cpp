#include "commands/SampleCommands.h"

#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "rules/VkScoreSampleRule.h"

#include <new>

namespace {

// Every drawing (DXF) of the folder becomes a sample with its sample file; its rule
// file is read only when it becomes the current sample.
void LoadSamplesFromFolder(ScoreAppContext* context, const HrString& folder) {
    ScoreStringArray names;
    ListFolder(folder, "*.dxf", false, names, false);
    for (int i = 0; i < names.count(); ++i) {
        HrString name = names.getAt(i);
        if (name.isEmpty())
            continue;
        auto* sample = new (std::nothrow) VkScoreSampleRule(folder + name);
        if (!sample)
            break;
        sample->setInLibrary(true);
        sample->loadSampleFile();
        if (context->addSample(sample) < 0)
            delete sample;
    }
}

} // namespace

void LoadSampleLibrary() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("加载样卷库中所有样卷", 1);
    LoadSamplesFromFolder(context, GetCurrentLibraryFolder());
}
