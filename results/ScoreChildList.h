#pragma once
// The children of a result node: one counted block of pointers, sized to what it holds. A
// copy of a paper may hold its source's block instead of copies of every node below it;
// such a block is read-only until a holder takes copies of its own (ScoreDataBase does).
// The list does not delete children: the last holder's node does.
#include <cstdint>
#include <span>
#include <utility>

namespace scorechildren {

struct Block {
    int32_t refs;
    int32_t count;
    int32_t capacity;
    int32_t orphaned; // the node the children name as parent let go of the block
};

// A block for capacity pointers with one holder and no children; null when memory runs
// out.
Block* allocBlock(int32_t capacity);
void freeBlock(Block* block);

} // namespace scorechildren

template <class Child> class ScoreChildList {
public:
    ScoreChildList() = default;
    ScoreChildList(const ScoreChildList&) = delete;
    ScoreChildList& operator=(const ScoreChildList&) = delete;
    ~ScoreChildList() { drop(); }

    int count() const { return mBlock ? mBlock->count : 0; }
    Child* at(int index) const { return items()[std::size_t(index)]; }
    std::span<Child* const> view() const {
        return mBlock ? std::span<Child* const>(items(), std::size_t(mBlock->count))
                      : std::span<Child* const>();
    }
    std::span<Child*> view() {
        return mBlock ? std::span<Child*>(items(), std::size_t(mBlock->count))
                      : std::span<Child*>();
    }
    bool isShared() const { return mBlock && mBlock->refs > 1; }
    bool isOrphaned() const { return mBlock && mBlock->orphaned; }
    void setOrphaned(bool orphaned) {
        if (mBlock)
            mBlock->orphaned = orphaned;
    }

    // Room for at least n children; false when memory runs out.
    bool reserve(int n) {
        if (n <= (mBlock ? mBlock->capacity : 0))
            return true;
        scorechildren::Block* grown = scorechildren::allocBlock(n);
        if (!grown)
            return false;
        if (mBlock) {
            std::span<Child* const> old = view();
            for (std::size_t i = 0; i < old.size(); ++i)
                itemsOf(grown)[i] = old[i];
            grown->count = mBlock->count;
            scorechildren::freeBlock(mBlock);
        }
        mBlock = grown;
        return true;
    }
    bool push(Child* child) {
        const int n = count();
        if (!mBlock || n == mBlock->capacity)
            if (!reserve(n < 4 ? 4 : n * 2))
                return false;
        items()[n] = child;
        ++mBlock->count;
        return true;
    }
    void erase(int index) {
        std::span<Child*> all = view();
        for (std::size_t i = std::size_t(index) + 1; i < all.size(); ++i)
            all[i - 1] = all[i];
        --mBlock->count;
    }
    // Holds other's block as well; this list must hold none.
    void share(const ScoreChildList& other) {
        mBlock = other.mBlock;
        if (mBlock)
            ++mBlock->refs;
    }
    void swap(ScoreChildList& other) { std::swap(mBlock, other.mBlock); }
    // Lets go of the block (freed by the last holder); the children are not touched.
    void drop() {
        if (mBlock && --mBlock->refs == 0)
            scorechildren::freeBlock(mBlock);
        mBlock = nullptr;
    }

private:
    static Child** itemsOf(scorechildren::Block* block) {
        return reinterpret_cast<Child**>(block + 1);
    }
    Child** items() const { return itemsOf(mBlock); }

    scorechildren::Block* mBlock = nullptr;
};
