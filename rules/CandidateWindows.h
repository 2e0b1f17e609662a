#pragma once
// The candidates of an item's objects sorted by the x of their centres, for one
// grouping run. A head's members are the candidates of a later object whose centre
// lies where the relation puts it, within the match precision: searching that window
// finds exactly what testing every candidate would, in the same order.
#include <cstddef>
#include <cstdint>
#include <vector>

class MatchEntry;
class ScoreTopoBase;
class VkScoreObjectRule;

class CandidateWindows {
public:
    // The candidate lists must stay as they are while the windows are used.
    CandidateWindows(const std::vector<VkScoreObjectRule*>& objects, double precision);
    CandidateWindows(const CandidateWindows&) = delete;
    CandidateWindows& operator=(const CandidateWindows&) = delete;

    // Appends, in candidate order, every candidate of the object at `position` that
    // stands in the relation to the head (ItemRelationHoldsWith) and repeats no
    // earlier entity.
    void appendMembers(const MatchEntry* head, size_t position, const ScoreTopoBase& relation,
                       std::vector<MatchEntry*>& members);

private:
    struct Place {
        double x;
        uint32_t index; // in the object's candidate list
    };
    const std::vector<Place>& placesOf(size_t position);

    const std::vector<VkScoreObjectRule*>& mObjects;
    double mPrecision;
    bool mSearchable; // a finite, non-negative precision bounds a window
    std::vector<std::vector<Place>> mPlaces;
    std::vector<bool> mSorted;
    std::vector<uint32_t> mFound;
};
