#pragma once

// Result buffer: one typed value, as header variables and system variables travel.

#include <cstdint>

// Type codes of a result buffer.
enum DnResType : int16_t {
    kDnRtNone = 5000,
    kDnRtReal = 5001,
    kDnRtPoint = 5002,   // three doubles
    kDnRtShort = 5003,   // 16-bit integer
    kDnRtAngle = 5004,   // radians
    kDnRtText = 5005,    // UTF-8, owned copy (free with dnResBufRelease)
    kDnRtEntName = 5006, // two 32-bit integers
    kDnRtLong = 5010,    // 32-bit integer
};

// Result codes of host calls that fill result buffers.
enum DnResult : int {
    kDnRtNorm = 5100,
    kDnRtError = -5001,
    kDnRtCancel = -5002,
};

struct DnResBuf {
    DnResBuf* rbnext = nullptr; // always null for single values
    int16_t restype = kDnRtNone;
    union {
        double rreal;
        double rpoint[3];
        int16_t rint;
        int32_t rlong;
        int32_t rlname[2];
        char* rstring; // malloc'd, null-terminated
    } resval{};
};

// Frees an owned text value (and only that) and resets the buffer to kDnRtNone.
void dnResBufRelease(DnResBuf& rb);
// Deep copy (texts duplicated); dst is released first.
void dnResBufCopy(DnResBuf& dst, const DnResBuf& src);
// Sets a text value (copied); dst is released first.
void dnResBufSetText(DnResBuf& dst, const char* utf8);
