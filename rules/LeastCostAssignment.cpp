/*
 * Adds one row at a time, searching from it for the cheapest path to a free column. The potentials
 * u and v keep cost - u - v from falling below zero for the rows added so far, apart from
 * rounding, and at zero for matched pairs. Index 0 is a sentinel: rowOf 0 marks a free column, and
 * column 0 holds the row being added.
 */
#include "rules/LeastCostAssignment.h"

#include <cstddef>
#include <limits>

// Shortest augmenting paths with row and column potentials, a row at a time.
std::vector<int> LeastCostAssignment(const std::vector<std::vector<double>>& cost) {
    const size_t n = cost.size();
    const size_t m = n ? cost[0].size() : 0;
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> u(n + 1, 0.0), v(m + 1, 0.0);
    std::vector<size_t> rowOf(m + 1, 0), way(m + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        rowOf[0] = i;
        size_t j0 = 0;
        std::vector<double> least(m + 1, infinity);
        std::vector<char> used(m + 1, 0);
        do {
            used[j0] = 1;
            const size_t i0 = rowOf[j0];
            size_t j1 = 0;
            double delta = infinity;
            for (size_t j = 1; j <= m; ++j) {
                if (used[j])
                    continue;
                const double current = cost[i0 - 1][j - 1] - u[i0] - v[j];
                if (current < least[j]) {
                    least[j] = current;
                    way[j] = j0;
                }
                if (least[j] < delta) {
                    delta = least[j];
                    j1 = j;
                }
            }
            for (size_t j = 0; j <= m; ++j) {
                if (used[j]) {
                    u[rowOf[j]] += delta;
                    v[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            }
            j0 = j1;
        } while (rowOf[j0] != 0);
        // Shifts each row on the path to its next column. With cost rows {1, 2} and {1, 3}, row 1
        // takes column 0 and pushes row 0 to column 1, a sum of 3.
        do {
            const size_t j1 = way[j0];
            rowOf[j0] = rowOf[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int> columnOf(n, -1);
    for (size_t j = 1; j <= m; ++j) {
        if (rowOf[j] != 0)
            columnOf[rowOf[j] - 1] = static_cast<int>(j - 1);
    }
    return columnOf;
}
