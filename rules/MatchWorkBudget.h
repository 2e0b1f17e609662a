#pragma once
// The work one score item may spend on matching one exam paper: combination-tree
// node visits, group comparisons and the pair tests between items, one unit each
// (a comparison costs one unit per member more). Conflict splitting grows with
// about the fourth power of the entities stacked at one place, so a crafted paper
// could otherwise keep the scoring worker busy for hours. The allowance is about a
// second of work; real papers use a share of it (bench/match reports the largest use
// over its classes; a grid of a hundred equal holes drawn twice, the second pass a
// hundredth off, about a third); an item that runs out keeps the largest group it had
// found. A comparison ruled out by the groups' handle bits costs one unit.
#include <cstdint>

class MatchWorkBudget {
public:
    static constexpr int64_t kUnits = 64'000'000;

    void reset() {
        mLeft = kUnits;
        mExhausted = false;
        mReported = false;
    }
    // False once the allowance is spent; everything after that is refused too.
    bool spend(int64_t units) {
        if (mExhausted)
            return false;
        mLeft -= units;
        if (mLeft < 0)
            mExhausted = true;
        return !mExhausted;
    }
    bool exhausted() const { return mExhausted; }
    bool operator==(const MatchWorkBudget&) const = default;
    int64_t used() const { return kUnits - (mLeft < 0 ? 0 : mLeft); }
    // True the first time it is asked after the allowance ran out, so the log
    // names the item once per paper.
    bool takeReport() {
        if (!mExhausted || mReported)
            return false;
        mReported = true;
        return true;
    }

private:
    int64_t mLeft = kUnits;
    bool mExhausted = false;
    bool mReported = false;
};
