/*
 * Asks the user for a folder and hands it back ending in a slash. The dialog starts in the folder
 * of the current sample's path, or from an empty path without an environment or sample.
 */
#include "rules/SaveFolderChoice.h"

#include "core/FileUtils.h"
#include "core/RuleEnvironment.h"
#include "core/ScoreUtils.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

bool ChooseSaveFolder(HrString& folder) {
    folder.clear();
    HrString start("");
    RuleEnvironment* environment = RuleEnvironment::current();
    VkScoreSampleRule* sample = environment ? environment->rules()->currentSample() : nullptr;
    if (sample)
        start = GetFolderOfPath(sample->getTag());
    QString chosen;
    if (!DqModal::browseForFolder(dnedGetDftnFrame(), QString::fromUtf8("选择保存文件夹"),
                                  PathToText(start), &chosen))
        return false;
    folder = PathFromText(chosen);
    if (folder.isEmpty())
        return false;
    // The empty case has returned, so the last index exists; "D:/a" becomes "D:/a/".
    if (folder.text()[folder.length() - 1] != '/')
        folder += HrString("/");
    return true;
}
