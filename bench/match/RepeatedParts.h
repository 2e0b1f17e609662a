#pragma once
// A class of machine-part drawings whose features repeat, as real mechanical drawings
// do: every part has a 2 x 4 bolt pattern with thread arcs, a bore, a slot, a pocket
// with fillets of one radius, corner holes, 18 centre lines, dimensions, texts and
// hatches, and the parts' sizes repeat every four parts. Papers move the whole drawing,
// shuffle its order, leave out, move, re-layer, recolour, resize and double a few
// entities, and add noise, as students' papers do.
#include <string>

#include "bench/match/BenchShapes.h"

class DbHelp;
class VkScoreSampleRule;

namespace benchmatch {

// About this many entities make one part.
constexpr int kEntitiesPerPart = 74;

// Writes the sample or a paper of `parts` parts. False when it could not be written.
bool WriteRepeatedParts(const std::string& path, int parts, const PaperOfClass& paper);

// The score items of the sample drawing (read into `drawing`): four per part, of its
// outline, bolt pattern, centre lines, and bore, slot, pocket and corner holes; the
// dimensions, texts and hatches belong to no item.
bool BuildRepeatedItems(VkScoreSampleRule& sample, DbHelp& drawing, int parts);

// A square grid of n x n equal holes, 12 apart, drawn `times` over (every `every`-th entity
// drawn again at its place in each pass after the first), with the hole at `missing` (-1:
// none) left out.
bool WriteHoleGrid(const std::string& path, int n, int times, int missing, int every = 1);

// A square grid of n x n places drawn `times` over, every pass after the first on
// `againOn`, in an order shuffled by `shuffle` (0: drawing order). A place holds an r3 hole
// (12 apart) or, `chamfered`, an r3 hole and an r3.4 chamfer circle (15 apart); the first
// pass draws the hole at `doubled` (-1: none) a second time after the grid, as a sample
// that holds an entity twice.
struct CopiedGrid {
    int n = 10;
    bool chamfered = false;
    int doubled = -1;
    int times = 1;
    const char* againOn = "孔";
    unsigned shuffle = 0;
};
bool WriteCopiedGrid(const std::string& path, const CopiedGrid& grid);

} // namespace benchmatch
