// Candidate exam entities of a score object, owned by its candidate list.
#include "core/SCalExtents.h"
#include "rules/DbHelp.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreObjectRule.h"

namespace {

bool SameHandle(const MatchEntry* a, const MatchEntry* b) {
    return a && b && a->handle() == b->handle();
}

} // namespace

void VkScoreObjectRule::clearCandidates() {
    for (MatchEntry* entry : mCandidates)
        delete entry;
    mCandidates.clear();
}

void VkScoreObjectRule::removeDuplicateCandidates() {
    std::vector<MatchEntry*> kept;
    for (MatchEntry* entry : mCandidates) {
        if (!entry)
            continue;
        bool duplicate = false;
        for (MatchEntry* earlier : kept) {
            if (SameHandle(earlier, entry)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            delete entry;
        else
            kept.push_back(entry);
    }
    mCandidates.swap(kept);
}

bool VkScoreObjectRule::chooseCandidate(int index) {
    if (index < 0 || index >= static_cast<int>(mCandidates.size()) || !mCandidates[index])
        return false;
    MatchEntry* chosen = mCandidates[index];
    mCandidates[index] = nullptr;
    clearCandidates();
    mCandidates.push_back(chosen);
    return true;
}

void VkScoreObjectRule::keepCandidatesOfGroup(MatchGroup* group) {
    if (!group)
        return;
    const MatchEntry* wanted = group->entryForRule(this);
    std::vector<MatchEntry*> kept;
    for (MatchEntry* entry : mCandidates) {
        if (wanted && SameHandle(entry, wanted))
            kept.push_back(entry);
        else
            delete entry;
    }
    mCandidates.swap(kept);
}

void VkScoreObjectRule::keepCandidatesOfGroups(const std::vector<MatchGroup*>& groups) {
    std::vector<MatchEntry*> kept;
    for (MatchGroup* group : groups) {
        const MatchEntry* wanted = group ? group->entryForRule(this) : nullptr;
        if (!wanted)
            continue;
        for (auto it = mCandidates.begin(); it != mCandidates.end();) {
            if (!*it) {
                it = mCandidates.erase(it);
                continue;
            }
            if (SameHandle(*it, wanted)) {
                kept.push_back(*it);
                mCandidates.erase(it);
                break;
            }
            ++it;
        }
    }
    clearCandidates();
    for (MatchEntry* entry : kept) {
        if (hasCandidate(entry))
            delete entry;
        else
            mCandidates.push_back(entry);
    }
}

bool VkScoreObjectRule::hasCandidate(const MatchEntry* entry) const {
    if (!entry)
        return false;
    for (MatchEntry* candidate : mCandidates) {
        if (SameHandle(candidate, entry))
            return true;
    }
    return false;
}

void VkScoreObjectRule::collectEntryOfGroup(std::vector<MatchEntry*>& list, MatchGroup* group) {
    const MatchEntry* entry = group ? group->entryForRule(this) : nullptr;
    if (!entry)
        return;
    for (MatchEntry* present : list) {
        if (SameHandle(present, entry))
            return;
    }
    list.push_back(entry->clone());
}

void VkScoreObjectRule::addCandidateCopies(const std::vector<MatchEntry*>& list) {
    for (MatchEntry* entry : list) {
        if (entry)
            mCandidates.push_back(entry->clone());
    }
}

void VkScoreObjectRule::collectCandidateBoxes(std::vector<IndexedExtents>& boxes) const {
    for (size_t i = 0; i < mCandidates.size(); ++i) {
        if (!mCandidates[i])
            continue;
        IndexedExtents box;
        box.mExtents.copyFrom(mCandidates[i]->box());
        box.mIndex = static_cast<int>(i);
        boxes.push_back(box);
    }
}

void VkScoreObjectRule::drawCandidateBoxes(DbHelp* drawing, int colourIndex) const {
    if (!drawing)
        return;
    for (MatchEntry* entry : mCandidates) {
        if (entry)
            DrawBoxOnScreen(entry->box().toExtents(), colourIndex);
    }
}
