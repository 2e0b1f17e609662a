#pragma once
// The candidates of an item's objects filed by the placement of the item each one
// implies, for one grouping run. A candidate of object j whose centre is c implies the
// item shifted by c - o_j, o_j the centre of j in the sample. A head of object i and a
// candidate of a later object j stand in the relation of i and j when their centres
// differ by its vector within the match precision; the vector differs from o_i - o_j by
// at most the deviation of the item's relations, so their placements lie within the
// precision and that deviation of each other. One look-up per head then finds the
// members in every later object at once; each is tested exactly, and the members come
// in the order of testing every candidate of every later object (by object, then
// candidate). An item of repeated features has many equal entities per object, and
// searching each later object apart would cost heads × objects look-ups.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ge/DnGePoint3d.h"
#include "rules/ToleranceVector.h"

struct MatchEntity;
class MatchEntry;
class ScoreTopoBase;
struct RelationSlack;
class VkScoreObjectRule;

// Two boxes are of one size where each side differs by less than this, as an entity and
// its copy have one box; objects of near size (a hole and its chamfer circle) lie further
// apart. It has the value of the level bound of a direction code, not its meaning.
constexpr double kSameSizeBound = 0.0001;

// How an object takes the copies of an exam entity drawn over an earlier one.
enum CopyTaking : uint8_t {
    kFoldsCopies = 0, // the first at a place stands for them
    kTakesCopies = 1, // each is a choice of its own
    // Each is a choice of its own at a place whose candidates have one size.
    kTakesCopiesOffItsSize = 2,
};

class CandidateWindows {
public:
    struct Place {
        double y; // placement y
        const MatchEntity* record;
        uint32_t object;
        uint32_t index; // in the object's candidate list
    };

    struct CellSlot {
        double column;
        double row;
        uint32_t cell; // its number + 1; 0: an empty slot
    };
    // The tables of one grouping run, as large as the item's candidates.
    struct Tables {
        // The places by cell, by object and candidate within each: a head's window looks
        // up its few cells and walks each from its end to the first object before the
        // later ones.
        std::vector<Place> places;
        std::vector<uint32_t> cellStart; // where each cell's places start, then the end
        std::vector<CellSlot> cellSlots; // open addressing by column and row
        std::vector<CellSlot> grownFrom; // the slots before the table last grew
        std::vector<Place> filed;        // the places as filed, before they go by cell
        std::vector<uint32_t> filedCell; // the cell of each
        // Every object's candidate records, one list after another (null for a missing
        // entry), read without going through the object each time.
        std::vector<const MatchEntity*> records;
    };

    // The candidate lists must stay as they are while the windows are used. A candidate
    // that repeats an earlier entity is a member only of an object that takes copies there
    // (`takesCopies`, by position; ObjectsTakingCopies); of any other, never. The
    // tables start from `spare` and go back to it: a paper's run keeps them from item to
    // item, as getting blocks that large afresh for every item made the allocator sweep
    // its free lists and the system map pages again.
    CandidateWindows(const std::vector<VkScoreObjectRule*>& objects, double precision,
                     Tables& spare, std::vector<uint8_t> takesCopies = {});
    ~CandidateWindows();
    CandidateWindows(const CandidateWindows&) = delete;
    CandidateWindows& operator=(const CandidateWindows&) = delete;

    // The tests note their margins in `slack`, and each window reaches `wider` further,
    // so that it finds every candidate the relations shifted by that much would take.
    void noteSlack(RelationSlack* slack, double wider) {
        mSlack = slack;
        mWider = wider;
    }
    // The heads to come are of the object at `position`; `later` lists the later
    // objects that have a relation to it (position and relation, by position).
    void beginObject(size_t position,
                     const std::vector<std::pair<size_t, const ScoreTopoBase*>>& later);
    // A member: its index in `later` and its index in that object's candidate list.
    using Member = std::pair<uint32_t, uint32_t>;
    // Every candidate of a later object that stands in its relation to the head
    // (ItemRelationHoldsWith), by object and then in candidate order. Heads and members
    // are read by their records: most groups are held by a settled one or dropped, and
    // need no entry. The list holds until the next search.
    const std::vector<Member>& members(const MatchEntity& head);
    const MatchEntity* recordOf(const Member& member) const {
        return mT.records[mLaterFrom[member.first] + member.second];
    }
    // The position of the member's object.
    size_t positionOf(const Member& member) const { return (*mLater)[member.first].first; }
    // Whether the object at `position` takes the candidate as a choice of its own: an entity
    // drawn over an earlier one only if it takes the copies at that place.
    bool takes(size_t position, const MatchEntity& candidate) const;
    // Whether the object takes each entity drawn at the record's place as a choice of its
    // own (CopyTaking), not the first there for all of them.
    bool takesCopiesAt(size_t position, const MatchEntity& record) const;
    // The member's entry, made now; null when it cannot be stored.
    MatchEntry* entryOf(const Member& member);

private:
    void build();
    // The cell of a placement's column and row (floors of x and y by mColumnWidth): its
    // number, or -1 when none holds places.
    int32_t findCell(double column, double row) const;
    // The same, a new cell getting the next number.
    uint32_t addCell(double column, double row);
    // The slot of the cell, or the free one it would take.
    size_t cellSlot(double column, double row) const;
    void growCells();
    // Tests every candidate of the later object at `at` in `mLater`.
    void testAll(const DnGePoint3d& head, size_t at);
    // Fills mFound with the members of the head, in order.
    void findMembers(const MatchEntity& head);

    const std::vector<VkScoreObjectRule*>& mObjects;
    Tables& mSpare;
    double mPrecision;
    std::vector<uint8_t> mTakesCopies; // by position: CopyTaking
    // By position, for an object that takes copies off its size: the centres where its
    // candidates have more than one size, in order, once asked.
    mutable std::vector<std::pair<bool, std::vector<DnGePoint3d>>> mMixedAt;
    bool mSearchable; // a finite, non-negative precision bounds a window
    double mColumnWidth;
    bool mBuilt = false;
    Tables mT;
    size_t mCellCount = 0;
    std::vector<size_t> mRecordsFrom;  // by position: where the object's records start
    std::vector<DnGePoint3d> mCentres; // of the objects in the sample
    std::vector<bool> mPlaced;         // the object's centre is finite
    double mLargest = 0;               // of the centres' and placements' coordinates

    // For the object whose heads come now.
    size_t mHeadObject = 0;
    const std::vector<std::pair<size_t, const ScoreTopoBase*>>* mLater = nullptr;
    // By position: the index in mLater, or -1, and the relation to the head's object,
    // its vector and code copied beside it: every place a window finds is tested against
    // them, and the relations lie one by one all over the heap.
    struct LaterObject {
        int32_t at = -1;
        int32_t code = 0;
        ToleranceVector vector;
    };
    std::vector<LaterObject> mLaterAt;
    std::vector<size_t> mLaterFrom; // by index in mLater: where its records start
    DnGePoint3d mHeadCentre;        // of the heads' object in the sample
    size_t mFirstLater = 0;         // no object before it is in mLater
    std::vector<size_t> mMarked;    // the positions set in mLaterAt
    std::vector<size_t> mUnplaced;  // in mLater: objects without a finite centre
    double mReach = 0;              // the precision and the relations' deviation
    RelationSlack* mSlack = nullptr;
    double mWider = 0;
    bool mWindowed = false; // a look-up by placement is sound for these heads
    std::vector<Member> mFound;
};
