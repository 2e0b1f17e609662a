/*
 * Holds three orderings of the same 82 type codes and hands each out as a span. The arrays last as
 * long as the program, so a span may be kept. A new code belongs in all three arrays, and the
 * count checked below rises with it.
 */
#include "subrules/SubRuleOrders.h"

namespace {

// 49 is not used.
constexpr int32_t kRegistration[] = {
    17, 18, 43, 44, 16, 19, 34, 33, 31, 32, 37, 38, 35, 36, 39, 40, 41, 42, 21, 23, 20,
    22, 25, 24, 27, 26, 30, 29, 28, 45, 46, 50, 47, 48, 51, 52, 53, 54, 55, 58, 59, 56,
    57, 60, 61, 62, 64, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
};

// Codes 20 to 42 come last here, after 98, where the registration order has them near the front.
constexpr int32_t kGraphicsOptions[] = {
    17, 18, 43, 44, 19, 16, 45, 46, 50, 47, 48, 51, 52, 53, 54, 55, 58, 59, 56, 57, 60,
    61, 62, 64, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
    82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 22, 23, 21, 20,
    25, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
};

constexpr int32_t kItemNameTest[] = {
    17, 18, 16, 45, 19, 22, 23, 21, 20, 25, 24, 43, 44, 26, 27, 28, 29, 30, 31, 32, 33,
    34, 35, 36, 37, 38, 39, 40, 41, 42, 46, 50, 47, 48, 51, 52, 53, 54, 55, 58, 59, 56,
    57, 60, 61, 62, 64, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98,
};

// 16 to 98 is 83 codes, less the unused 49 gives 82. Only the lengths are checked, so a code
// listed twice in place of another would still compile.
static_assert(std::size(kRegistration) == 82 && std::size(kGraphicsOptions) == 82 &&
              std::size(kItemNameTest) == 82);

} // namespace

std::span<const int32_t> RegistrationOrder() {
    return kRegistration;
}

std::span<const int32_t> GraphicsOptionsOrder() {
    return kGraphicsOptions;
}

std::span<const int32_t> ItemNameTestOrder() {
    return kItemNameTest;
}
