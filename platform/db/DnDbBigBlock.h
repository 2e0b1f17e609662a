#pragma once

// Large blocks for what a read keeps (the file's text, its tags, decoded texts): left
// uninitialised, since every byte is written before it is read, and mapped straight from the
// kernel, so that they lie near each other (packed tags reach their texts by a distance) and
// the larger ones can be backed by huge pages where the kernel offers them.
#include <cstddef>
#include <memory>

namespace DnDbDetail {

struct BigBlockFree {
    size_t size = 0; // bytes mapped
    void operator()(char* p) const;
};
using BigBlock = std::unique_ptr<char[], BigBlockFree>;

// n bytes, or null when there is no memory for them.
BigBlock allocBigBlock(size_t n);

} // namespace DnDbDetail
