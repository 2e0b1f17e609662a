#pragma once
// The three orders of the detail kinds, by type code, side by side: the start-up
// order of the all-classes registry, the order of the graphics options' switches
// (in the settings file and on the options page) and the order in which item
// names are tested.
#include <cstdint>
#include <span>

std::span<const int32_t> RegistrationOrder();
std::span<const int32_t> GraphicsOptionsOrder();
std::span<const int32_t> ItemNameTestOrder();
