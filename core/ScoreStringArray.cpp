/*
 * Keeps heap copies of strings in a vector of pointers and frees them on removal or destruction.
 * Callers get copies back, so no pointer to an element leaves the class.
 */
#include "core/ScoreStringArray.h"

#include <new>

ScoreStringArray::ScoreStringArray() {
    mItems.reserve(8);
}

ScoreStringArray::~ScoreStringArray() {
    removeAll();
}

int ScoreStringArray::add(const HrString& text) {
    HrString* copy = nullptr;
    try {
        copy = new HrString(text);
        // If growing the vector throws, the copy is not in the list yet, so the handler deletes
        // it; if new threw, copy is still null and delete does nothing.
        mItems.push_back(copy);
    } catch (...) {
        delete copy;
        return -1;
    }
    return count() - 1;
}

HrString ScoreStringArray::getAt(int index) const {
    if (index < 0 || index >= count() || !mItems[static_cast<std::size_t>(index)])
        return HrString("");
    return *mItems[static_cast<std::size_t>(index)];
}

void ScoreStringArray::removeAt(int index) {
    if (index < 0 || index >= count())
        return;
    delete mItems[static_cast<std::size_t>(index)];
    mItems.erase(mItems.begin() + index);
}

void ScoreStringArray::removeAll() {
    for (HrString* item : mItems)
        delete item;
    mItems.clear();
}

void ScoreStringArray::copyFrom(const ScoreStringArray& other) {
    if (this == &other)
        return;
    // The self test above must come first, or this would empty the source.
    removeAll();
    for (const HrString* item : other.mItems)
        if (item)
            add(*item);
}
