#pragma once
// Row order of the editable report list: the comparison of two cell texts and the
// sort of row indexes by it. The comparison mixes number, date and text readings, so
// it is not a strict weak order; the sort below stays inside its range whatever the
// comparison answers, which no standard-library sort promises.
#include <QString>
#include <functional>
#include <vector>

// Negative, zero or positive: hexadecimal numbers, then decimal numbers (a trailing
// "%" allowed), then dates in the system locale's formats, then bytes.
int CompareReportTexts(const QString& a, const QString& b);

// Sorts rows (indexes) by the texts text(row) with the recursive partition sort of
// the list: the middle element is the pivot, scans from both ends, swaps while they
// have not crossed. Not stable.
void SortReportRows(std::vector<int>& rows, const std::function<QString(int)>& text,
                    bool ascending);
