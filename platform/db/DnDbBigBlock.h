#pragma once

// Large blocks for what a read keeps (the file's text, its tags): left uninitialised, since
// every byte is written before it is read, and aligned so that the kernel can back them with
// huge pages where it offers them (fewer page faults on first touch).
#include <cstddef>
#include <memory>

namespace DnDbDetail {

struct BigBlockFree {
    void operator()(void* p) const;
};
using BigBlock = std::unique_ptr<char[], BigBlockFree>;

// n bytes, or null when there is no memory for them.
BigBlock allocBigBlock(size_t n);

} // namespace DnDbDetail
