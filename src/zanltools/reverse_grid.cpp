#include <map>

#include "zanl/numbers.hpp"
#include "zanl/text_forms.hpp"
#include "zanl/units.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/reverse_forms.hpp"

namespace zan::zanl {

namespace {

using detail::joinNumbers;
using detail::numbersFrom;

// "*CON" and one number: the number.
bool constantForm(const Strings& a, double& value) {
    return a.size() == 2 && upper(a[0]) == "*CON" && tryParseFloat(a[1], value);
}

std::string lengthSuffix(const std::string& system) {
    const std::string label = unitLabel(system, "length");
    return label.empty() ? "" : " " + label;
}

struct Direction {
    const char* keyword;
    const char* arrayWord;
    std::int32_t count;
};

}  // namespace

Strings reverseGrid(const ReverseState& state, std::vector<KeywordRecord> records) {
    const std::string& system = state.unitSystem;
    Strings out;
    std::size_t at = 0;
    auto keywordAt = [&](std::size_t i) {
        return i < records.size() ? recordKeyword(records[i]) : std::string();
    };

    if (!records.empty() && keywordAt(0) == "*GRID") {
        const Strings a = recordArguments(records[0]);
        if (a.size() == 4 && upper(a[0]) == "*CART" && allDigits(a[1]) && allDigits(a[2]) &&
            allDigits(a[3])) {
            const std::int32_t ni = std::stoi(a[1]), nj = std::stoi(a[2]), nk = std::stoi(a[3]);
            at = 1;
            std::string gridLine =
                "grid " + std::to_string(ni) + " x " + std::to_string(nj) + " x " + std::to_string(nk);
            Strings front;
            if (keywordAt(at) == "*KDIR") {
                const Strings k = upperAll(recordArguments(records[at]));
                if (k == Strings{"*DOWN"} || k == Strings{"*UP"}) {
                    ++at;
                    if (k[0] == "*UP")
                        front.push_back("layers numbered from bottom");
                    else if (!state.designerDefaults)
                        front.push_back("layers numbered from top");
                }
            }
            std::vector<std::pair<std::string, std::vector<double>>> sizes;
            for (const Direction& d : {Direction{"*DI", "*IVAR", ni}, Direction{"*DJ", "*JVAR", nj},
                                       Direction{"*DK", "*KVAR", nk}}) {
                if (at >= records.size()) break;
                if (keywordAt(at) != d.keyword) continue;
                const Strings a2 = recordArguments(records[at]);
                double v = 0.0;
                if (constantForm(a2, v)) {
                    sizes.push_back({d.keyword, {v}});
                } else if (static_cast<std::int64_t>(a2.size()) == static_cast<std::int64_t>(d.count) + 1 &&
                           upper(a2[0]) == d.arrayWord && restAreNumbers(a2)) {
                    sizes.push_back({d.keyword, numbersFrom(a2, 1)});
                } else {
                    break;
                }
                ++at;
            }
            const bool cells = sizes.size() == 3 && sizes[0].second.size() == 1 &&
                               sizes[1].second.size() == 1 && sizes[2].second.size() == 1;
            if (cells) {
                gridLine += ", cells " + numberText(sizes[0].second[0]) + " x " +
                            numberText(sizes[1].second[0]) + " x " + numberText(sizes[2].second[0]) +
                            lengthSuffix(system);
            } else {
                for (const auto& [keyword, values] : sizes)
                    front.push_back("cell size " + lower(keyword.substr(2)) + " " + joinNumbers(values) +
                                    lengthSuffix(system));
            }
            if (keywordAt(at) == "*DEPTH") {
                const Strings a3 = recordArguments(records[at]);
                double depth = 0.0;
                if (a3.size() == 5 && upper(a3[0]) == "*TOP" && a3[1] == "1" && a3[2] == "1" &&
                    a3[3] == "1" && tryParseFloat(a3[4], depth)) {
                    ++at;
                    const std::string top = quantityText(system, depth, "length");
                    if (cells)
                        gridLine += ", top " + top;
                    else
                        front.push_back("top " + top);
                }
            }
            out.push_back(gridLine);
            out.insert(out.end(), front.begin(), front.end());
        }
    }

    static const std::map<std::string, std::pair<std::string, std::string>> properties = {
        {"*POR", {"porosity", ""}},
        {"*NETGROSS", {"net to gross", ""}},
        {"*PERMI", {"permeability i", "perm"}},
        {"*PERMJ", {"permeability j", "perm"}},
        {"*PERMK", {"permeability k", "perm"}}};
    while (at < records.size()) {
        const std::string k = keywordAt(at);
        const Strings a = recordArguments(records[at]);
        double h = 0.0, v = 0.0;
        if (k == "*PERMI" && constantForm(a, h) && at + 2 < records.size() && keywordAt(at + 1) == "*PERMJ" &&
            upperAll(recordArguments(records[at + 1])) == Strings{"*EQUALSI"} &&
            keywordAt(at + 2) == "*PERMK" && constantForm(recordArguments(records[at + 2]), v)) {
            std::string line = "permeability " + quantityText(system, h, "perm");
            if (!(v == h)) line += ", vertical " + quantityText(system, v, "perm");
            out.push_back(line);
            at += 3;
            continue;
        }
        const auto property = properties.find(k);
        if (property != properties.end()) {
            const auto& [words, quantity] = property->second;
            if (constantForm(a, h)) {
                out.push_back(words + " " +
                              (quantity.empty() ? numberText(h) : quantityText(system, h, quantity)));
                ++at;
                continue;
            }
            if (a.size() >= 2 && upper(a[0]) == "*KVAR" && restAreNumbers(a)) {
                std::string line = words + " by layer " + joinNumbers(numbersFrom(a, 1));
                if (!quantity.empty() && !system.empty()) line += " " + unitLabel(system, "perm");
                out.push_back(line);
                ++at;
                continue;
            }
        }
        if (k == "*PERMJ" || k == "*PERMK") {
            const std::string words = "permeability " + lower(k.substr(k.size() - 1));
            if (upperAll(a) == Strings{"*EQUALSI"}) {
                out.push_back(words + " same as i");
                ++at;
                continue;
            }
            if (a.size() == 3 && upper(a[0]) == "*EQUALSI" && a[1] == "*" && tryParseFloat(a[2], h)) {
                out.push_back(words + " same as i times " + numberText(h));
                ++at;
                continue;
            }
        }
        if (k == "*CPOR" && a.size() == 1 && tryParseFloat(a[0], h)) {
            std::string line = "rock compressibility " + quantityText(system, h, "compress");
            ++at;
            if (at < records.size() && keywordAt(at) == "*PRPOR") {
                const Strings p = recordArguments(records[at]);
                if (p.size() == 1 && tryParseFloat(p[0], v)) {
                    line += " at " + quantityText(system, v, "pressure");
                    ++at;
                }
            }
            out.push_back(line);
            continue;
        }
        if (k == "*PORMODEL" && a.size() == 1 && detail::isStarredWord(a[0])) {
            out.push_back("pore volume model " + lower(a[0].substr(1)));
            ++at;
            continue;
        }
        detail::appendLines(out, keepNative("grid", {records[at]}, ""));
        ++at;
    }
    return out;
}

}  // namespace zan::zanl
