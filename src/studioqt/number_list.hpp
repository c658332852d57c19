#pragma once
// Lists of numbers as one line of text, with the deck's repeat notation: "3*0.25 1 2*2".
#include <vector>

#include <QString>

namespace studio {

// The number `text` holds (blanks around it allowed); false when it holds none or one that is not
// finite: "nan" and "inf" are no values of a model.
bool readNumber(const QString& text, double& value);

// Reads entries separated by blanks, commas or semicolons; "n*v" repeats v n times (1 <= n <=
// 10,000,000). False at the first entry that cannot be read (readNumber); `values` then holds those before
// it.
bool parseNumberList(const QString& text, std::vector<double>& values);

// Runs of equal values as "n*v", single values alone, 10 significant digits, one blank apart.
QString formatNumberList(const std::vector<double>& values);

}  // namespace studio
