/*
 * Allocates and frees child blocks on the results heap, each a header followed by its pointer
 * slots.
 */
#include "results/ScoreChildList.h"

#include "core/RuleHeap.h"

namespace scorechildren {

namespace {

std::size_t bytesFor(int32_t capacity) {
    return sizeof(Block) + std::size_t(capacity) * sizeof(void*);
}

} // namespace

Block* allocBlock(int32_t capacity) {
    auto* block = static_cast<Block*>(RuleHeap::results().alloc(bytesFor(capacity)));
    if (block)
        *block = Block{1, 0, capacity, 0};
    return block;
}

void freeBlock(Block* block) {
    // The size is recomputed from capacity, which must therefore stay as allocated.
    if (block)
        RuleHeap::results().free(block, bytesFor(block->capacity));
}

} // namespace scorechildren
