/*
 * Keeps a list of heap-made entries, each pairing a type code with a creator, and searches it from
 * the front for a code. The two functions at the end first turn an item name into a creator and
 * code, then change the registry passed in.
 */
#include "rules/SubRuleCreatorRegistry.h"

#include "core/ScoreUtils.h"

SubRuleCreatorRegistry::~SubRuleCreatorRegistry() {
    clear();
}

bool SubRuleCreatorRegistry::addCreator(SubRuleCreatorFn creator, int32_t type) {
    if (!creator || type == 0)
        return false;
    if (findCreator(type))
        return true; // a code keeps its first creator
    // Room grows by eight at a time: a full list of 8 asks for 16 before the push.
    if (mEntries.capacity() == mEntries.size())
        mEntries.reserve(mEntries.size() + 8);
    mEntries.push_back(new VkTempRule(creator, type));
    return true;
}

void SubRuleCreatorRegistry::removeCreator(int32_t type) {
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (*it && (*it)->type() == type) {
            delete *it;
            // Erasing invalidates the iterator, so the loop must end here; addCreator lets a code
            // in once, so no second match is left behind.
            mEntries.erase(it);
            return;
        }
    }
}

VkTempRule* SubRuleCreatorRegistry::findCreator(int32_t type) const {
    for (VkTempRule* entry : mEntries) {
        if (entry && entry->type() == type)
            return entry;
    }
    return nullptr;
}

void SubRuleCreatorRegistry::clear() {
    for (VkTempRule* entry : mEntries)
        delete entry;
    mEntries.clear();
}

namespace {

bool ResolveCompareKind(const HrString& itemName, SubRuleCreatorFn& creator, int32_t& type) {
    if (itemName.isEmpty() || !FindSubRuleCreatorByItemName(itemName, creator, type))
        return false;
    // Codes 16 and 98 themselves pass. On refusal the outputs may already be overwritten.
    if (type < 16 || type > 98 || !creator) {
        NoteUnexpected();
        return false;
    }
    return true;
}

} // namespace

bool RegisterCompareKind(SubRuleCreatorRegistry& enabled, const HrString& itemName) {
    SubRuleCreatorFn creator = nullptr;
    int32_t type = 0;
    if (!ResolveCompareKind(itemName, creator, type))
        return false;
    if (enabled.findCreator(type))
        return true;
    return enabled.addCreator(creator, type);
}

bool UnregisterCompareKind(SubRuleCreatorRegistry& enabled, const HrString& itemName) {
    SubRuleCreatorFn creator = nullptr;
    int32_t type = 0;
    if (!ResolveCompareKind(itemName, creator, type))
        return false;
    // True even when the kind was not enabled.
    enabled.removeCreator(type);
    return true;
}
