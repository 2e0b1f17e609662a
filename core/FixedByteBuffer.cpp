/*
 * Fills and drains one fixed block through a single cursor: append writes at position and grows
 * size, read takes from position up to size. Call reset before the first append.
 */
#include "core/FixedByteBuffer.h"

#include "core/ScoreUtils.h"

#include <cstring>

void FixedByteBuffer::reset() {
    size = 0;
    position = 0;
}

bool FixedByteBuffer::append(const void* source, int32_t n) {
    // Subtracting from the capacity avoids the overflow that position + n could cause.
    if (!source || n <= 0 || position < 0 || n > kCapacity - position)
        return false;
    std::memcpy(data + position, source, static_cast<size_t>(n));
    position += n;
    size += n;
    return true;
}

bool FixedByteBuffer::read(void* target, int32_t n) {
    if (!target || n <= 0 || position < 0 || size - position < n)
        return false;
    std::memcpy(target, data + position, static_cast<size_t>(n));
    position += n;
    return true;
}

bool FixedByteBuffer::canAppend(int32_t n) const {
    if (n <= 0) {
        // A count of zero or less is noted as a caller's mistake, unlike in append.
        NoteUnexpected();
        return false;
    }
    return n <= kCapacity - position;
}

bool FixedByteBuffer::canRead(int32_t n) const {
    if (n <= 0) {
        NoteUnexpected();
        return false;
    }
    return n <= size - position;
}
