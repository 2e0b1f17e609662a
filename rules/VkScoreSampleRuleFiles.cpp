// The rule files of a sample: which one is current, which hold unsaved
// changes, and creating, copying, switching, renaming and removing them.
#include "rules/VkScoreSampleRule.h"

#include "rules/RuleFileEntry.h"

#include "core/ScoreUtils.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// Deleting a file that is already gone is not a failure.
bool deleteFile(const HrString& path) {
    // An empty path counts as deleted: ruleFilePath gives one for a name that cannot be a file in
    // the sample folder, so there is nothing to remove.
    if (path.isEmpty())
        return true;
    return ::unlink(path.text()) == 0 || errno == ENOENT;
}

} // namespace

HrString VkScoreSampleRule::currentRuleFileName() const {
    // The current file has no field of its own. Its name is the tag of mConfigRule, so whatever
    // changes that tag also changes which file is current.
    return mConfigRule.getTag();
}

void VkScoreSampleRule::setCurrentName(const HrString& name) {
    mConfigRule.setTag(name);
}

void VkScoreSampleRule::dropRulesAndCurrentName() {
    // Must come first: the mark is found by the current name, which the last step empties.
    unmarkRuleFileModified(currentRuleFileName());
    clearRuleFile();
    setCurrentName(HrString());
}

int VkScoreSampleRule::indexOfEntry(const HrString& name) const {
    // An empty name means "no current file" elsewhere, so it must not match an entry.
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i] && IsSameString(mEntries[i]->name, name))
            return static_cast<int>(i);
    return -1;
}

bool VkScoreSampleRule::hasRuleFile(const HrString& name) const {
    return indexOfEntry(name) >= 0;
}

// On true the list owns the entry and deletes it later; on false the caller still owns it and must
// delete it, as createRuleFile does.
bool VkScoreSampleRule::addRuleFileEntry(RuleFileEntry* entry) {
    // An entry without a name could never be found again.
    if (!entry || entry->name.isEmpty() || hasRuleFile(entry->name))
        return false;
    // A failed allocation becomes a plain false, so the caller gets the chance to free the entry.
    try {
        mEntries.push_back(entry);
    } catch (...) {
        return false;
    }
    return true;
}

// Changes the list only. The file on disk, the modified mark and the current name are left to
// renameRuleFile, which also makes sure that the new name is free.
void VkScoreSampleRule::renameRuleFileEntry(const HrString& oldName, const HrString& newName) {
    if (newName.isEmpty())
        return;
    const int i = indexOfEntry(oldName);
    if (i >= 0)
        mEntries[size_t(i)]->name = newName;
}

void VkScoreSampleRule::clearRuleFileEntries() {
    for (RuleFileEntry* e : mEntries)
        delete e;
    mEntries.clear();
}

void VkScoreSampleRule::clearModifiedAndEntries() {
    mModified.removeAll();
    clearRuleFileEntries();
}

HrString VkScoreSampleRule::makeUniqueRuleFileName() const {
    const std::string base = sampleFileName().isEmpty() ? std::string() : sampleFileName().text();
    // Numbering starts at the entry count. With three entries and the base "paper" it tries
    // "paper.003", then "paper.004" if that is listed. The loop ends because n entries cannot take
    // n + 1 different names. Only the list is checked, not the folder.
    for (size_t i = mEntries.size();; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%03zu", i);
        const HrString candidate((base + "." + number).c_str());
        if (!hasRuleFile(candidate))
            return candidate;
    }
}

bool VkScoreSampleRule::isRuleFileModified(const HrString& name) const {
    if (name.isEmpty())
        return false;
    for (int i = 0; i < mModified.count(); ++i)
        if (IsSameString(mModified.getAt(i), name))
            return true;
    return false;
}

void VkScoreSampleRule::markCurrentRuleFileModified() {
    const HrString current = currentRuleFileName();
    // A name already marked is not added again, which lets unmarkRuleFileModified stop at its
    // first match.
    if (current.isEmpty() || !hasRuleFile(current) || isRuleFileModified(current))
        return;
    mModified.add(current);
}

void VkScoreSampleRule::unmarkRuleFileModified(const HrString& name) {
    if (name.isEmpty())
        return;
    for (int i = 0; i < mModified.count(); ++i) {
        if (IsSameString(mModified.getAt(i), name)) {
            mModified.removeAt(i);
            return;
        }
    }
}

// Reads the rules back from disk, so callers run saveCurrentIfModified beforehand. The name is set
// only once the load succeeds, so it never stands over rules that were not read.
void VkScoreSampleRule::restoreCurrentRuleFile(const HrString& previous) {
    clearRuleFile();
    setCurrentName(HrString());
    if (!previous.isEmpty() && loadRuleFile(previous))
        setCurrentName(previous);
}

bool VkScoreSampleRule::saveCurrentIfModified() {
    const HrString current = currentRuleFileName();
    // Nothing to save counts as success, so callers can take false to mean that a needed save
    // failed and stop.
    if (current.isEmpty() || !isRuleFileModified(current))
        return true;
    return saveRuleFile(current, false);
}

bool VkScoreSampleRule::createRuleFile(const HrString& name, const HrString& author,
                                       const SYSTEMTIME& created) {
    if (!isValidRuleFileName(name) || hasRuleFile(name))
        return false;
    if (!saveCurrentIfModified())
        return false;
    // Taken before the drop below, which empties the current name.
    const HrString previous = currentRuleFileName();
    // From here on the rules in memory belong to the new file only.
    dropRulesAndCurrentName();
    // The file is written before it is listed: a failed write lists nothing and
    // leaves the previous file current (it was saved just above).
    if (!saveRuleFile(name, false)) {
        restoreCurrentRuleFile(previous);
        return false;
    }
    auto* entry = new (std::nothrow) RuleFileEntry(name, author, created);
    if (!entry)
        return false;
    if (!addRuleFileEntry(entry)) {
        delete entry;
        return false;
    }
    // Set only after the entry is listed, because markCurrentRuleFileModified ignores a current
    // name that is not in the list.
    setCurrentName(name);
    return saveSampleFile();
}

bool VkScoreSampleRule::copyRuleFile(const HrString& source, const HrString& name,
                                     const HrString& author, const SYSTEMTIME& created) {
    // The new name is checked before anything is loaded or saved.
    if (!isValidRuleFileName(name) || hasRuleFile(name))
        return false;
    // Loading the source replaces the rules in memory, so unsaved changes have to reach the disk
    // first.
    if (!saveCurrentIfModified())
        return false;
    const HrString previous = currentRuleFileName();
    if (!loadRuleFile(source)) {
        restoreCurrentRuleFile(previous);
        return false;
    }
    // The source's rules are now in memory; they must not stay under the
    // previous current name.
    unmarkRuleFileModified(previous);
    setCurrentName(HrString());
    if (!saveRuleFile(name, false)) {
        restoreCurrentRuleFile(previous);
        return false;
    }
    auto* entry = new (std::nothrow) RuleFileEntry(name, author, created);
    if (!entry || !addRuleFileEntry(entry)) {
        // The entry is null here or was refused by the list, so it is still ours to delete.
        delete entry;
        clearRuleFile();
        return false;
    }
    setCurrentName(name);
    return saveSampleFile();
}

bool VkScoreSampleRule::setCurrentRuleFile(const HrString& name) {
    if (name.isEmpty() || !hasRuleFile(name))
        return false;
    // Returns without reloading, which would replace unsaved changes with the version on disk.
    if (IsSameString(name, currentRuleFileName()))
        return true;
    if (!saveCurrentIfModified())
        return false;
    if (!loadRuleFile(name))
        return false;
    setCurrentName(name);
    return true;
}

bool VkScoreSampleRule::renameRuleFile(const HrString& oldName, const HrString& newName) {
    // An existing rule file is never written over by a rename.
    if (!hasRuleFile(oldName) || !isValidRuleFileName(newName) || hasRuleFile(newName))
        return false;
    const HrString current = currentRuleFileName();
    // The current file's rules are already in memory, so writing them under the new name is
    // enough. That write includes any unsaved changes, hence the mark is dropped rather than
    // moved.
    if (IsSameString(oldName, current)) {
        if (!saveRuleFile(newName, false))
            return false;
        // The old file goes only after the new one is written, so a failed write leaves it in
        // place.
        deleteFile(ruleFilePath(oldName));
        renameRuleFileEntry(oldName, newName);
        unmarkRuleFileModified(oldName);
        setCurrentName(newName);
        return saveSampleFile();
    }
    // Another file is renamed by passing its rules through memory. With "A" current, renaming "B"
    // to "C" saves A if modified, loads B, writes C, deletes B's file and loads A again.
    if (!saveCurrentIfModified())
        return false;
    // The current rules come back afterwards, whatever happens in between.
    auto restore = [&]() {
        // With no current file there is nothing to reload, so the borrowed rules are just cleared.
        if (current.isEmpty()) {
            clearRuleFile();
            return true;
        }
        if (loadRuleFile(current))
            return true;
        dropRulesAndCurrentName();
        return false;
    };
    if (!loadRuleFile(oldName)) {
        restore();
        return false;
    }
    if (!saveRuleFile(newName, false)) {
        restore();
        return false;
    }
    deleteFile(ruleFilePath(oldName));
    renameRuleFileEntry(oldName, newName);
    const bool sampleSaved = saveSampleFile();
    // Kept as a separate statement so that it runs even when the sample file could not be saved;
    // joined with && it would be skipped.
    const bool restored = restore();
    return sampleSaved && restored;
}

bool VkScoreSampleRule::removeRuleFile(const HrString& name) {
    // Done before the lookup, so the mark goes even for a name that is not listed.
    unmarkRuleFileModified(name);
    const int i = indexOfEntry(name);
    if (i < 0)
        return false;
    const HrString current = currentRuleFileName();
    // With no current file, any rules still in memory are cleared as well.
    if (current.isEmpty() || IsSameString(name, current)) {
        setCurrentName(HrString());
        clearRuleFile();
    }
    // Deleting the file comes before deleting the entry, because name is a reference and may be
    // the entry's own string. The entry is removed even if the file could not be deleted.
    const bool deleted = deleteFile(ruleFilePath(name));
    delete mEntries[size_t(i)];
    mEntries.erase(mEntries.begin() + i);
    return deleted;
}

void VkScoreSampleRule::closeRuleFile() {
    clearRuleFileEntries();
    clearRuleFile();
    setCurrentName(HrString());
    saveSampleFile();
}

bool VkScoreSampleRule::saveAll() {
    if (!saveSampleFile())
        return false;
    // One rule file that fails to save does not stop the others, but the result is then false. A
    // failed sample file stops everything before this point.
    bool ok = true;
    for (const RuleFileEntry* e : mEntries)
        if (e && !e->name.isEmpty() && isRuleFileModified(e->name) && !saveRuleFile(e->name, false))
            ok = false;
    return ok;
}
