#pragma once
// Open addressing for the engine's tables (handle sets, settled groups, candidate cells,
// size cells, places of repeated entities): one hash and one probe. A table is a power of
// two long and kept at most half full, so a free slot ends every probe.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Spreads a key's bits over the word: an exam handle, the bits of a whole number held as
// a double, a digest. One multiplication, as a handle set is asked millions of times a
// paper: a product's top bits depend on every bit of the key (a double's lie high, a
// handle's low), and the byte swap brings them down to the bits a table's mask keeps.
inline uint64_t HashKey(uint64_t key) {
    return __builtin_bswap64(key * 0x9E3779B97F4A7C15ull);
}

// Two keys in one: a cell's column and row, a digest and its next value.
inline uint64_t HashKey(uint64_t first, uint64_t second) {
    return HashKey(HashKey(first) + second);
}

// The bits of a double as a key, one key for both zeros as they compare equal.
inline uint64_t KeyBits(double value) {
    value += 0.0; // -0 + 0 is +0
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The first slot from `hash` on that `stop` accepts: the key's own, or the free slot that
// ends its probe.
template <class Slot, class Stop>
inline size_t ProbeSlot(const Slot* first, size_t count, uint64_t hash, Stop stop) {
    const size_t mask = count - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    while (!stop(first[at]))
        at = (at + 1) & mask;
    return at;
}

template <class Table, class Stop>
inline size_t ProbeSlot(const Table& table, uint64_t hash, Stop stop) {
    return ProbeSlot(table.data(), table.size(), hash, stop);
}

// The slot of a handle in a table of handles whose free slots hold 0 (no handle is 0 there).
template <class Table> inline size_t ProbeHandleSlot(const Table& table, uint64_t handle) {
    return ProbeSlot(table, HashKey(handle),
                     [handle](uint64_t held) { return held == 0 || held == handle; });
}
