#pragma once
// The 4 MiB staging block of the rule filer and the result filer. It has no
// constructor of its own: users allocate it and call reset at once.
#include <cstdint>

struct FixedByteBuffer {
    static constexpr int32_t kCapacity = 0x400000;

    unsigned char data[kCapacity];
    int32_t size;     // valid bytes in data
    int32_t position; // next byte to append or read

    void reset();
    bool append(const void* source, int32_t n);
    bool read(void* target, int32_t n);
    bool canAppend(int32_t n) const;
    bool canRead(int32_t n) const;
};
