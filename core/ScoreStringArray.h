#pragma once
#include "core/HrString.h"

#include <vector>

// An ordered list of strings that owns its elements.
class ScoreStringArray {
public:
    ScoreStringArray();
    virtual ~ScoreStringArray();
    ScoreStringArray(const ScoreStringArray&) = delete;
    ScoreStringArray& operator=(const ScoreStringArray&) = delete;

    int count() const { return static_cast<int>(mItems.size()); }
    int getCount() const { return count(); }
    // Appends a copy; its index, or -1 when no copy can be made.
    int add(const HrString& text);
    // A copy of the element; empty outside 0 .. count-1.
    HrString getAt(int index) const;
    HrString at(int index) const { return getAt(index); }
    void removeAt(int index);
    void removeAll();
    void copyFrom(const ScoreStringArray& other);

private:
    std::vector<HrString*> mItems;
};
