#pragma once
// Lists of numbers as one line of text, with the deck's repeat notation: "3*0.25 1 2*2".
#include <vector>

#include <QString>

namespace studio {

// Reads entries separated by blanks, commas or semicolons; "n*v" repeats v n times (1 <= n <=
// 10,000,000). False at the first entry that cannot be read; `values` then holds those before it.
bool parseNumberList(const QString& text, std::vector<double>& values);

// Runs of equal values as "n*v", single values alone, 10 significant digits, one blank apart.
QString formatNumberList(const std::vector<double>& values);

}  // namespace studio
