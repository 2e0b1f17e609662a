#pragma once

// Drawings for the database benchmark, written the way CAD programs write them.
#include <string>

namespace benchdb {

// An R2000 drawing with handles, owners and subclass markers: n entities (lines, circles,
// arcs, texts, lightweight polylines) on four layers with names in the GBK code page.
// Written to `path` piece by piece; false when it could not be written.
bool writeDrawing(const std::string& path, long n);

// A plain R12 drawing (no BLOCK_RECORD table, no handles) with n small blocks.
std::string makeR12Blocks(long n);

} // namespace benchdb
