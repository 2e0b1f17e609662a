// Candidate exam entities of a score object, owned by its candidate list.
#include <algorithm>

#include "core/SCalExtents.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// A null entry matches nothing, not even another null.
bool SameHandle(const MatchEntry* a, const MatchEntry* b) {
    return a && b && a->handle() == b->handle();
}

} // namespace

// Climbs from the object to its drawing rule and on to the item. The kind codes are checked before
// the static cast, so an object that is not yet parented, or sits under something else, gives
// null.
VkScoreRule* VkScoreObjectRule::owningItem() const {
    ScoreRuleBase* drawing = mParent;
    if (!drawing || drawing->ruleKind() != Rule_ScoreDrawing)
        return nullptr;
    ScoreRuleBase* item = drawing->parent();
    return item && item->ruleKind() == Rule_Score ? static_cast<VkScoreRule*>(item) : nullptr;
}

// Deletes the made entries and lets go of the handed list, leaving the object without candidates.
// Groups that point at these entries must be gone or be dropped by the caller.
void VkScoreObjectRule::deleteEntries() {
    for (MatchEntry* entry : mCandidates)
        delete entry;
    mCandidates.clear();
    mHanded.reset();
    mHandedFrom = 0;
}

// Takes a shared list of exam entities without making entries for them. Entries from an earlier
// hand-over are made first, so mHandedFrom splits the index range cleanly: with 2 own entries and
// 3 handed entities there are 5 candidates, and index 3 is handed entity 1.
void VkScoreObjectRule::handCandidates(const std::shared_ptr<const HandedEntities>& handed) {
    makeHanded();
    mHanded = handed;
    mHandedFrom = mCandidates.size();
}

size_t VkScoreObjectRule::candidateCount() const {
    return mHanded ? mHandedFrom + mHanded->entities.size() : mCandidates.size();
}

// Reads a candidate's record without making its entry. Past the end, or at an empty slot of the
// made entries, the answer is null.
const MatchEntity* VkScoreObjectRule::candidateRecord(size_t index) const {
    if (mHanded && index >= mHandedFrom)
        return index - mHandedFrom < mHanded->entities.size()
                   ? mHanded->entities[index - mHandedFrom]
                   : nullptr;
    const MatchEntry* entry = index < mCandidates.size() ? mCandidates[index] : nullptr;
    return entry ? &entry->record() : nullptr;
}

// Makes the entry of one handed candidate and leaves the others unmade. Asking again for the same
// index returns the same entry, so pointers given out earlier stay good.
MatchEntry* VkScoreObjectRule::makeCandidateAt(size_t index, int32_t position) {
    if (!mHanded || index < mHandedFrom)
        return index < mCandidates.size() ? mCandidates[index] : nullptr;
    const size_t count = candidateCount();
    if (index >= count)
        return nullptr;
    // Slots not made yet are null, which keeps an entry's place in mCandidates equal to its
    // candidate index. The reference below is taken after this resize, as growing may move the
    // storage.
    if (mCandidates.size() < count)
        mCandidates.resize(count, nullptr);
    MatchEntry*& entry = mCandidates[index];
    if (!entry) {
        entry = MatchEntry::sharing(mHanded->entities[index - mHandedFrom], this);
        if (entry) {
            entry->setObjectPosition(position);
            entry->setListIndex(static_cast<int32_t>(index));
        }
    }
    return entry;
}

void VkScoreObjectRule::makeCandidates() {
    if (!mHanded)
        return;
    // Its item took an earlier item's groups without making their entries: they are
    // made first, and the list is what taking them would have left.
    if (VkScoreRule* item = owningItem(); item && item->hasPendingGroups()) {
        item->makeEntries();
        return;
    }
    makeHanded();
}

// The handed entities own the slots from mHandedFrom on, so they become entries before a new one
// can go behind them.
void VkScoreObjectRule::addCandidate(MatchEntry* entry) {
    makeCandidates();
    mCandidates.push_back(entry);
}

// Turns the handed part into entries and returns to a plain list. Entries that makeCandidateAt
// already made are kept, not made again, since groups may point at them.
void VkScoreObjectRule::makeHanded() {
    if (!mHanded)
        return;
    const size_t count = candidateCount();
    mCandidates.resize(count, nullptr);
    // Write position for closing gaps; it never passes i, so no unread slot is overwritten. With
    // mHandedFrom 2 and three handed entities of which the middle one gets no entry, kept ends at
    // 4 and the list shrinks from 5 to 4.
    size_t kept = mHandedFrom;
    for (size_t i = mHandedFrom; i < count; ++i) {
        MatchEntry* entry = mCandidates[i];
        if (!entry)
            entry = MatchEntry::sharing(mHanded->entities[i - mHandedFrom], this);
        // No storage for an entry: the object goes without it, as when offered.
        if (entry)
            mCandidates[kept++] = entry;
    }
    mCandidates.resize(kept);
    mHanded.reset();
    mHandedFrom = 0;
}

void VkScoreObjectRule::clearCandidates() {
    // The item's groups point into this list: they go first.
    if (candidateCount() != 0) {
        if (VkScoreRule* item = owningItem())
            item->freeCandidates();
    }
    deleteEntries();
}

// Keeps the first entry of each handle in list order and deletes the later ones: handles 5, 7, 5
// leave 5, 7. Groups are not looked at, so none may point at a later duplicate when this is
// called.
void VkScoreObjectRule::removeDuplicateCandidates() {
    makeCandidates();
    std::vector<MatchEntry*> kept;
    for (MatchEntry* entry : mCandidates) {
        if (!entry)
            continue;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const MatchEntry* earlier) { return SameHandle(earlier, entry); }))
            delete entry;
        else
            kept.push_back(entry);
    }
    mCandidates.swap(kept);
}

// Makes one candidate the only one. A bad index or an empty slot returns false before any group or
// entry is deleted.
bool VkScoreObjectRule::chooseCandidate(int index) {
    makeCandidates();
    if (index < 0 || index >= static_cast<int>(mCandidates.size()) || !mCandidates[index])
        return false;
    MatchEntry* chosen = mCandidates[index];
    // Groups that give this object another entry would point at a deleted one.
    VkScoreRule* item = owningItem();
    if (MatchCandidateList* list = item ? item->candidates() : nullptr) {
        // Runs from the back, so removing a group does not shift those still to be visited.
        for (int i = list->count() - 1; i >= 0; --i) {
            MatchGroup* group = list->at(i);
            if (group && group->entryForRule(this) == chosen)
                continue;
            list->removeAt(i);
            delete group;
        }
    }
    // Emptying the slot takes the chosen entry out of reach of deleteEntries, which would
    // otherwise delete it with the rest.
    mCandidates[index] = nullptr;
    deleteEntries();
    mCandidates.push_back(chosen);
    return true;
}

// Narrows the list to the entries with the handle the group gives this object. A null group
// changes nothing, but a group without an entry for this object empties the list.
void VkScoreObjectRule::keepCandidatesOfGroup(MatchGroup* group) {
    makeCandidates();
    if (!group)
        return;
    const MatchEntry* wanted = group->entryForRule(this);
    std::vector<MatchEntry*> kept;
    for (MatchEntry* entry : mCandidates) {
        // The wanted entry may itself be in the list. It has its own handle, so it is kept and can
        // still be read for the remaining comparisons.
        if (wanted && SameHandle(entry, wanted))
            kept.push_back(entry);
        else
            delete entry;
    }
    mCandidates.swap(kept);
}

namespace {

// The candidate a group's entry stands for: the entry itself when it is one of
// the candidates, else the first candidate with its handle.
std::vector<MatchEntry*>::iterator FindCandidate(std::vector<MatchEntry*>& candidates,
                                                 const MatchEntry* wanted) {
    const auto it = std::find(candidates.begin(), candidates.end(), wanted);
    if (it != candidates.end())
        return it;
    return std::find_if(candidates.begin(), candidates.end(),
                        [&](const MatchEntry* entry) { return SameHandle(entry, wanted); });
}

// Every entry the groups give the object is one of its made entries.
bool AllMade(const std::vector<MatchEntry*>& candidates,
             const std::vector<const MatchEntry*>& wanted, std::vector<const MatchEntry*>& made) {
    made.clear();
    for (const MatchEntry* entry : candidates) {
        if (entry)
            made.push_back(entry);
    }
    // Sorted by address just for the binary search; the order has no other meaning.
    std::sort(made.begin(), made.end());
    for (const MatchEntry* entry : wanted) {
        if (entry && !std::binary_search(made.begin(), made.end(), entry))
            return false;
    }
    return true;
}

} // namespace

void VkScoreObjectRule::keepHandedOfGroups(const std::vector<const MatchEntry*>& wanted,
                                           MatchScratch& scratch) {
    if (!mHanded)
        return;
    // The entries not made are used by no group: they go without being made. A group
    // entry found by its handle only (an entry from elsewhere), or candidates held
    // before the handed ones, take the whole list.
    if (mHandedFrom == 0 && AllMade(mCandidates, wanted, scratch.made)) {
        // The unmade slots are still null in mCandidates, and the caller erases them next.
        // mHandedFrom is already 0 here and needs no reset.
        mHanded.reset();
        return;
    }
    makeHanded();
}

// Quick way for candidates whose handles all differ. It returns false before changing the list
// when two share a handle. The list must have no null slots, since each entry's handle is read
// unchecked.
bool VkScoreObjectRule::keepUniqueHandles(const std::vector<const MatchEntry*>& wanted,
                                          MatchScratch& scratch) {
    // The candidates by handle; two of one handle take the search below.
    std::vector<std::pair<uint64_t, uint32_t>>& byHandle = scratch.byHandle;
    std::vector<char>& taken = scratch.taken;
    byHandle.clear();
    for (size_t i = 0; i < mCandidates.size(); ++i)
        byHandle.emplace_back(mCandidates[i]->handle().value(), static_cast<uint32_t>(i));
    std::sort(byHandle.begin(), byHandle.end());
    for (size_t i = 1; i < byHandle.size(); ++i) {
        if (byHandle[i].first == byHandle[i - 1].first)
            return false;
    }
    // A wanted entry is its own candidate or the one of its handle; once taken, no other
    // candidate has that handle.
    taken.assign(mCandidates.size(), 0);
    std::vector<MatchEntry*>& kept = scratch.kept;
    kept.clear();
    for (const MatchEntry* entry : wanted) {
        if (!entry)
            continue;
        // Index 0 sorts before any other index of that handle, so the search lands on the handle's
        // pair. Candidates with handles 9, 4 sort to (4,1), (9,0); wanting 4 searches for (4,0)
        // and finds (4,1), which is candidate 1.
        const std::pair<uint64_t, uint32_t> key{entry->handle().value(), 0};
        auto it = std::lower_bound(byHandle.begin(), byHandle.end(), key);
        if (it == byHandle.end() || it->first != key.first || taken[it->second])
            continue;
        // Several groups may want the same entry; the mark lets it into the kept list once.
        taken[it->second] = 1;
        kept.push_back(mCandidates[it->second]);
    }
    // Deleting waits until the wanted loop is over, because wanted entries may be these same
    // candidates and their handles are read there.
    for (size_t i = 0; i < mCandidates.size(); ++i) {
        if (!taken[i])
            delete mCandidates[i];
    }
    // The new order is that of the wanted entries, not the one the candidates had before.
    mCandidates.assign(kept.begin(), kept.end());
    mHanded.reset();
    mHandedFrom = 0;
    return true;
}

// True when the list is made, has no empty slot and no handle occurs twice. Entities still handed
// give false without being looked at, so false does not prove a duplicate.
bool VkScoreObjectRule::candidatesDistinct(MatchRun& run) const {
    if (mHanded)
        return false;
    std::vector<uint64_t>& handles = run.scratch.handles;
    handles.clear();
    for (const MatchEntry* entry : mCandidates) {
        if (!entry)
            return false;
        handles.push_back(entry->handle().value());
    }
    std::sort(handles.begin(), handles.end());
    return std::adjacent_find(handles.begin(), handles.end()) == handles.end();
}

void VkScoreObjectRule::keepCandidatesOfGroups(const std::vector<MatchGroup*>& groups,
                                               MatchRun& run) {
    // The run's: every object of every item passes here on every paper.
    std::vector<const MatchEntry*>& wanted = run.scratch.wanted; // each group's entry, or null
    wanted.clear();
    for (MatchGroup* group : groups)
        wanted.push_back(group ? group->entryForRule(this) : nullptr);
    keepCandidatesOfEntries(wanted, run);
}

// Reduces the candidates to those the entries stand for and deletes the others. The handed part is
// settled first, then null slots go, then the quick way by handle is tried; the search below runs
// if two candidates share a handle.
void VkScoreObjectRule::keepCandidatesOfEntries(const std::vector<const MatchEntry*>& wanted,
                                                MatchRun& run) {
    MatchScratch& scratch = run.scratch;
    keepHandedOfGroups(wanted, scratch);
    std::erase(mCandidates, nullptr);
    if (keepUniqueHandles(wanted, scratch))
        return;
    std::vector<MatchEntry*>& kept = scratch.kept;
    std::vector<const MatchEntry*>& used = scratch.used; // entries the groups point at
    kept.clear();
    used.clear();
    for (const MatchEntry* entry : wanted) {
        if (!entry)
            continue;
        used.push_back(entry);
        auto it = FindCandidate(mCandidates, entry);
        if (it == mCandidates.end())
            continue;
        kept.push_back(*it);
        // A candidate taken once is out of the search, so a second wanted entry of that handle
        // gets the next one. With A and B both of handle 5 and an outside entry of handle 5 wanted
        // twice, A and B are both kept here, and B is dropped in the last loop.
        mCandidates.erase(it);
    }
    // What is left in the list was wanted by nobody; the kept entries were erased from it above
    // and survive.
    deleteEntries();
    // A later entry with an earlier one's handle is dropped, unless a group
    // points at it: that group would be left with a deleted entry.
    for (MatchEntry* entry : kept) {
        if (hasCandidate(entry) && std::find(used.begin(), used.end(), entry) == used.end())
            delete entry;
        else
            mCandidates.push_back(entry);
    }
}

// Makes entries for the given handed indices, all or none: if one fails, the earlier ones are
// deleted and made is left empty. The entries are not in the candidate list yet, so the caller
// owns them until takeListed.
bool VkScoreObjectRule::makeListed(const uint32_t* indices, size_t count, int32_t position,
                                   std::vector<MatchEntry*>& made) {
    made.clear();
    if (count == 0)
        return true;
    if (!untouchedHanded())
        return false;
    made.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        MatchEntry* entry = makeListedAt(indices[i], position);
        if (!entry) {
            for (MatchEntry* earlier : made)
                delete earlier;
            made.clear();
            return false;
        }
        made.push_back(entry);
    }
    return true;
}

MatchEntry* VkScoreObjectRule::makeListedAt(uint32_t index, int32_t position) {
    if (!untouchedHanded() || index >= mHanded->entities.size())
        return nullptr;
    MatchEntry* entry = MatchEntry::sharing(mHanded->entities[index], this);
    if (!entry)
        return nullptr;
    entry->setObjectPosition(position);
    entry->setListIndex(static_cast<int32_t>(index));
    return entry;
}

// Replaces all candidates by the made entries and takes ownership of them. The list is empty
// before the swap, so made comes back empty.
void VkScoreObjectRule::takeListed(std::vector<MatchEntry*>& made) {
    deleteEntries();
    mCandidates.swap(made);
}

bool VkScoreObjectRule::hasCandidate(const MatchEntry* entry) {
    makeCandidates();
    if (!entry)
        return false;
    return std::any_of(mCandidates.begin(), mCandidates.end(),
                       [&](const MatchEntry* candidate) { return SameHandle(candidate, entry); });
}

// Adds a copy of the group's entry, unless the list already has one with that handle. Being a
// clone, it outlives this object's candidates, and the list's holder must delete it.
void VkScoreObjectRule::collectEntryOfGroup(std::vector<MatchEntry*>& list, MatchGroup* group) {
    makeCandidates();
    const MatchEntry* entry = group ? group->entryForRule(this) : nullptr;
    if (!entry)
        return;
    for (MatchEntry* present : list) {
        if (SameHandle(present, entry))
            return;
    }
    list.push_back(entry->clone());
}

// Clones go in without a check for handles already present. The list passed must not be this
// object's own, which grows during the loop.
void VkScoreObjectRule::addCandidateCopies(const std::vector<MatchEntry*>& list) {
    makeCandidates();
    for (MatchEntry* entry : list) {
        if (entry)
            mCandidates.push_back(entry->clone());
    }
}

void VkScoreObjectRule::collectCandidateBoxes(std::vector<IndexedExtents>& boxes) {
    makeCandidates();
    for (size_t i = 0; i < mCandidates.size(); ++i) {
        if (!mCandidates[i])
            continue;
        IndexedExtents box;
        box.mExtents.copyFrom(mCandidates[i]->box());
        // The place in the candidate list, not the count of boxes: entries at 0 and 2 around an
        // empty slot give 0 and 2. It holds until the list next changes.
        box.mIndex = static_cast<int>(i);
        boxes.push_back(box);
    }
}

void VkScoreObjectRule::drawCandidateBoxes(DbHelp* drawing, int colourIndex) {
    makeCandidates();
    if (!drawing)
        return;
    for (MatchEntry* entry : mCandidates) {
        if (entry)
            DrawBoxOnScreen(entry->box().toExtents(), colourIndex);
    }
}
