#pragma once
// The name of a result node. A class of a thousand papers repeats the same item, object and
// detail names a thousand times; each text is kept once, and every node that bears it holds
// a counted reference to it. Equal texts are one entry, so names compare by pointer.
#include "core/HrString.h"

class ScoreName {
public:
    ScoreName() = default;
    // The empty text holds no entry.
    explicit ScoreName(const HrString& text);
    ScoreName(const ScoreName& other);
    ScoreName(ScoreName&& other) noexcept : mEntry(other.mEntry) { other.mEntry = nullptr; }
    ScoreName& operator=(const ScoreName& other);
    ScoreName& operator=(ScoreName&& other) noexcept;
    ~ScoreName() { release(); }

    const HrString& text() const;
    bool operator==(const ScoreName& other) const { return mEntry == other.mEntry; }

    // Distinct texts held at the moment, for the tests.
    static int entryCount();

    struct Entry;

private:
    void release();

    Entry* mEntry = nullptr;
};
