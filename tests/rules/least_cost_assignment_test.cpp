// The assignment scoring's choice gives the objects at one place, against trying every
// assignment of rows to distinct columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "rules/LeastCostAssignment.h"

namespace {

using Costs = std::vector<std::vector<double>>;

double SumOf(const Costs& cost, const std::vector<int>& columnOf) {
    double sum = 0;
    for (size_t r = 0; r < cost.size(); ++r)
        sum += cost[r][static_cast<size_t>(columnOf[r])];
    return sum;
}

// The least sum over every choice of distinct columns, rows in order.
double LeastByTrying(const Costs& cost) {
    const size_t columns = cost.empty() ? 0 : cost[0].size();
    std::vector<int> order(columns);
    std::iota(order.begin(), order.end(), 0);
    double least = std::numeric_limits<double>::infinity();
    do {
        least = std::min(least, SumOf(cost, order));
    } while (std::next_permutation(order.begin(), order.end()));
    return least;
}

void ExpectLeast(const Costs& cost) {
    const std::vector<int> columnOf = LeastCostAssignment(cost);
    ASSERT_EQ(columnOf.size(), cost.size());
    std::set<int> taken;
    for (const int column : columnOf) {
        ASSERT_GE(column, 0);
        ASSERT_LT(static_cast<size_t>(column), cost[0].size());
        EXPECT_TRUE(taken.insert(column).second) << "column " << column << " twice";
    }
    EXPECT_DOUBLE_EQ(SumOf(cost, columnOf), LeastByTrying(cost));
}

} // namespace

TEST(LeastCostAssignment, GivesTheLeastSumOfDistinctColumns) {
    EXPECT_TRUE(LeastCostAssignment({}).empty());
    // The greedy pick of each row's cheapest column is not the least sum.
    ExpectLeast({{1, 2}, {1, 100}});
    // More columns than rows: the spare ones are left.
    ExpectLeast({{5, 9, 1}, {1, 7, 2}});
    // Ties, negative costs as scoring gives gains, and a barred pair dearer than the rest.
    ExpectLeast({{-3, -3, -3}, {-3, -3, -3}, {-3, -3, -3}});
    ExpectLeast({{-2, 1e6, -8}, {-7, -7, 1e6}, {-1, -9, -4}});
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(-6, 6);
    for (int round = 0; round < 300; ++round) {
        const size_t rows = 1 + random() % 5;
        const size_t columns = rows + random() % 3;
        Costs cost(rows, std::vector<double>(columns));
        for (std::vector<double>& row : cost)
            for (double& c : row)
                c = value(random) + (round % 2 ? 0.25 * value(random) : 0.0);
        SCOPED_TRACE(round);
        ExpectLeast(cost);
    }
}
