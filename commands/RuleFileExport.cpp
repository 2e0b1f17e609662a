// Copying the current sample with its rule files into a folder of the user's
// choice: <chosen>/<drawing stem>/ holds the drawing, its ".ovr" and the rule files.
#include "commands/CommandFrame.h"
#include "commands/RuleFileCommands.h"
#include "core/FileUtils.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "rules/RuleFileEntry.h"
#include "rules/SaveFolderChoice.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// The set folder with the drawing and the sample file in it; null after telling
// why not.
bool StartRuleSetExport(VkScoreSampleRule*& sample, HrString& setFolder, HrString& sampleFolder) {
    // Both exports start here, so a false return means the export is over and the caller just
    // returns without another message.
    sample = RequireCurrentSample(NoSampleForm::FixedComma);
    if (!sample)
        return false;
    HrString chosen;
    if (!ChooseSaveFolder(chosen))
        return false;
    const HrString drawing = sample->getTag();
    const HrString stem = GetFileNameWithoutExt(drawing);
    sampleFolder = sample->sampleFolder();
    // The name is joined without a separator, so chosen has to end in one: "/out/" with the
    // drawing "S1.dxf" gives the set folder "/out/S1/".
    CreateFolder(chosen + stem);
    setFolder = chosen + stem + "/";
    if (!CopyFileToFolder(setFolder, drawing)) {
        ShowInfoMessage("导出当前样卷失败！");
        NoteCommandFailed();
        return false;
    }
    if (!CopyFileToFolder(setFolder, sampleFolder + stem + ".ovr")) {
        ShowInfoMessage("导出当前评分规则主文件失败！");
        NoteCommandFailed();
        return false;
    }
    return true;
}

} // namespace

void ExportCurRuleFile() {
    CommandFrame frame(nullptr, false);
    VkScoreSampleRule* sample = nullptr;
    HrString setFolder, sampleFolder;
    // The context is tested first, so without one no folder is asked for and nothing is copied.
    if (!frame.context() || !StartRuleSetExport(sample, setFolder, sampleFolder))
        return;
    const HrString current = sample->currentRuleFileName();
    // By now the drawing and the ".ovr" are in the set folder; they stay there when no current
    // rule file is set or its copy fails.
    if (current.isEmpty() || !CopyFileToFolder(setFolder, sampleFolder + current)) {
        ShowInfoMessage("导出当前评分规则失败！");
        NoteCommandFailed();
        return;
    }
    ShowInfoMessage("导出成功！");
}

void ExportAllRuleFile() {
    CommandFrame frame;
    VkScoreSampleRule* sample = nullptr;
    HrString setFolder, sampleFolder;
    if (!frame.context() || !StartRuleSetExport(sample, setFolder, sampleFolder))
        return;
    // Null and unnamed entries are passed over, so a sample without usable entries still ends in
    // success. The first failed copy ends the export and leaves the files copied before it.
    for (const RuleFileEntry* entry : sample->ruleFileEntries()) {
        if (!entry || entry->name.isEmpty())
            continue;
        if (!CopyFileToFolder(setFolder, sampleFolder + entry->name)) {
            ShowInfoMessage(HrString("导出评分规则 ") + entry->name + " 失败！");
            NoteCommandFailed();
            return;
        }
    }
    ShowInfoMessage("导出成功！");
}
