#pragma once
#include "core/HrString.h"

#include <cstddef>

// A file's full path and its display name (by convention the file name part).
class PathNamePair {
public:
    PathNamePair() = default;
    PathNamePair(const HrString& path, const HrString& name) : mPath(path), mName(name) {}
    ~PathNamePair() = default;

    HrString mPath;
    HrString mName;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};
