#pragma once
// The work one score item may spend on matching one exam paper: combination-tree
// node visits, group comparisons and the pair tests between items, one unit each
// (a comparison costs one unit per member more). Conflict splitting grows with
// about the fourth power of the entities stacked at one place, so a crafted paper
// could otherwise keep the scoring worker busy for hours. Real papers use a tiny
// share of it (bench/match reports the largest use over a generated class); an
// item that runs out keeps the largest group it had found.
#include <cstdint>

class MatchWorkBudget {
public:
    static constexpr int64_t kUnits = 4'000'000;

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
