#pragma once
// A second class of machine-part drawings, made apart from RepeatedParts: part families
// as a workshop draws them. Plates with a 6 x 8 grid of holes and a centre-line cross on
// every hole (the 96 lines one score item), flanges with bolt circles, brackets with
// slots and fillets; every kind comes in a few sizes, and parts of one size repeat on
// the sheet. Papers move the whole drawing, shuffle its order, make small mistakes
// (entities left out, moved, re-layered, recoloured, resized or drawn twice), draw a
// plate's grid with its crosses twice over (at its place, on another layer, or a
// hundredth off) and add noise, as students' papers do.
#include <string>

#include "bench/match/BenchShapes.h"

class DbHelp;
class VkScoreSampleRule;

namespace benchmatch {

// About this many entities make one part, over the kinds' turns.
constexpr int kFamilyEntitiesPerPart = 48;

// Writes the sample or a paper of `parts` parts. False when it could not be written.
bool WritePartFamilies(const std::string& path, int parts, const PaperOfClass& paper);

// The score items of the sample drawing (read into `drawing`): three per part (a plate's
// outline, hole grid and centre lines; a flange's outline, bolt circle and centre lines;
// a bracket's outline, slots and holes with their crosses); dimensions and texts belong
// to no item.
bool BuildFamilyItems(VkScoreSampleRule& sample, DbHelp& drawing, int parts);

} // namespace benchmatch
