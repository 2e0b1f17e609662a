/*
 * Keeps path pairs in a vector that owns them, with the memory of each pair taken from a shared
 * pool. append takes a pair over even when it fails, and clear or the destructor deletes it.
 */
#include "core/PathNameArray.h"

#include "core/MemoryPools.h"
#include "core/ScoreUtils.h"

#include <algorithm>
#include <new>

void* PathNamePair::operator new(std::size_t size) {
    void* block = MemoryPools::instance().pool5.alloc(size);
    // A throwing operator new may not return null, so an empty answer from the pool becomes
    // bad_alloc.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void PathNamePair::operator delete(void* block, std::size_t size) {
    MemoryPools::instance().pool5.free(block, size);
}

PathNameArray::PathNameArray() {
    mPairs.reserve(8);
}

PathNameArray::~PathNameArray() {
    clear();
}

int PathNameArray::append(PathNamePair* pair) {
    try {
        mPairs.push_back(pair);
    } catch (...) {
        // Ownership has already passed to the list, so the pair is freed here or it would leak.
        delete pair;
        return -1;
    }
    return count() - 1;
}

PathNamePair* PathNameArray::at(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return mPairs[static_cast<std::size_t>(index)];
}

void PathNameArray::sortByName() {
    // Nulls go first because the comparison below dereferences both pairs.
    mPairs.erase(std::remove(mPairs.begin(), mPairs.end(), nullptr), mPairs.end());
    std::stable_sort(
        mPairs.begin(), mPairs.end(),
        [](const PathNamePair* a, const PathNamePair* b) { return a->mName < b->mName; });
}

PathNamePair* PathNameArray::findByName(const HrString& name) const {
    for (PathNamePair* pair : mPairs)
        if (pair && IsSameString(pair->mName, name))
            return pair;
    return nullptr;
}

void PathNameArray::clear() {
    for (PathNamePair* pair : mPairs)
        delete pair;
    mPairs.clear();
}
