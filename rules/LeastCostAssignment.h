#pragma once
// Scoring's choice gives the objects at one place the entities there by this assignment.
#include <vector>

// The assignment of rows to distinct columns with the least sum of costs (rows <= columns,
// every row as long): the column of each row.
std::vector<int> LeastCostAssignment(const std::vector<std::vector<double>>& cost);
