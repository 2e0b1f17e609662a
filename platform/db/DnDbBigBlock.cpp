#include "platform/db/DnDbBigBlock.h"

#include <cstdlib>
#include <sys/mman.h>

namespace DnDbDetail {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

void BigBlockFree::operator()(void* p) const {
    std::free(p);
}

BigBlock allocBigBlock(size_t n) {
    if (n < kHugePage)
        return BigBlock(static_cast<char*>(std::malloc(n ? n : 1)));
    size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    if (p)
        ::madvise(p, rounded, MADV_HUGEPAGE); // only advice: without it the block still works
#endif
    return BigBlock(static_cast<char*>(p));
}

} // namespace DnDbDetail
