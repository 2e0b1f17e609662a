#pragma once
#include "core/PathNamePair.h"

#include <vector>

// An owning list of path pairs.
class PathNameArray {
public:
    PathNameArray();
    ~PathNameArray();
    PathNameArray(const PathNameArray&) = delete;
    PathNameArray& operator=(const PathNameArray&) = delete;

    // Takes ownership of pair (null entries are allowed and dropped by sortByName).
    int append(PathNamePair* pair);
    int count() const { return static_cast<int>(mPairs.size()); }
    int length() const { return count(); }
    // The pair at index, null outside 0 .. count-1.
    PathNamePair* at(int index) const;
    PathNamePair* operator[](int index) const { return at(index); }

    // Drops null entries and sorts ascending by display name (byte order).
    void sortByName();
    // First pair whose display name IsSameString the text, or null.
    PathNamePair* findByName(const HrString& name) const;
    void clear();

private:
    std::vector<PathNamePair*> mPairs;
};
