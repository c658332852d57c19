#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zanl/numbers.hpp"
#include "zanl/text_forms.hpp"
#include "zanl/translator.hpp"
#include "zanl/units.hpp"
#include "zanl/value.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/reverse_forms.hpp"
#include "zanltools/value_err.hpp"

namespace zan::zanl {

namespace {

using detail::joinNumbers;
using detail::ValueErr;
using Rows = std::vector<std::vector<double>>;

struct Region {
    std::int32_t number = 1;
    std::optional<Rows> waterOil, gasOil;
    Strings lines;
};

// "*CON" and one number, or "*KVAR" and numbers: the values; else nothing.
std::optional<std::pair<bool, std::vector<double>>> conOrKvar(const Strings& a) {
    if (a.size() < 2) return std::nullopt;
    const std::string first = upper(a[0]);
    double v = 0.0;
    if (first == "*CON" && a.size() == 2 && tryParseFloat(a[1], v))
        return std::pair{true, std::vector<double>{v}};
    if (first != "*KVAR" || !restAreNumbers(a)) return std::nullopt;
    return std::pair{false, detail::numbersFrom(a, 1)};
}

bool coreySearch(const Region& region, double cw, CoreySpec& spec) {
    const Rows& w = *region.waterOil;
    // Corey tables carry a capillary pressure column: a three-column table stays a table.
    if (w.size() < 3 || w.front().size() != 4) return false;
    Rows kept = w;
    bool trailing = false;
    const auto& last = w.back();
    if (last[0] == 1.0 && last[2] == 0.0 && last[3] == 0.0 && w[w.size() - 2][0] < 1.0) {
        kept.pop_back();
        trailing = true;
    }
    spec = CoreySpec{};
    spec.swc = {kept.front()[0], {}};
    spec.sorw = {round12(1.0 - kept.back()[0]), {}};
    spec.krwmax = {kept.back()[1], {}};
    spec.krowmax = {kept.front()[2], {}};
    spec.pcmax = {kept.front()[3], {}};
    spec.npts = static_cast<std::int32_t>(kept.size());
    if (trailing != (spec.sorw.number > 0.0)) return false;
    const double s = 1.0 / static_cast<double>(spec.npts - 1);
    bool found = false;
    for (double nw : coreyExponentCandidates(kept[1][1], spec.krwmax.number, s)) {
        for (double now : coreyExponentCandidates(kept[1][2], spec.krowmax.number, 1.0 - s)) {
            spec.nw = {nw, {}};
            spec.now = {now, {}};
            if (tableEquals(coreyWaterOilTable(spec), w)) {
                found = true;
                break;
            }
        }
        if (found) break;
    }
    if (!found || !region.gasOil) return found;

    const Rows& g = *region.gasOil;
    if (g.front().size() != 4) return false;
    Rows r = g;
    double sgc = 0.0;
    if (g.size() >= 2 && g[0] == std::vector<double>{0.0, 0.0, spec.krowmax.number, 0.0} && g[1][0] > 0.0 &&
        g[1][1] == 0.0) {
        sgc = g[1][0];
        r.erase(r.begin());
    }
    if (r.size() != static_cast<std::size_t>(spec.npts)) return false;
    spec.sgc = {sgc, {}};
    spec.sorg = {round12(1.0 - cw - r.back()[0]), {}};
    spec.krgmax = {r.back()[1], {}};
    const double span = 1.0 - cw - spec.sorg.number;
    const double g1 = std::fma(s, span - sgc, sgc);
    const double t = (span - g1) / std::max(1e-12, span);
    for (double ng : coreyExponentCandidates(r[1][1], spec.krgmax.number, s)) {
        for (double nog : coreyExponentCandidates(r[1][2], spec.krowmax.number, t)) {
            spec.ng = {ng, {}};
            spec.nog = {nog, {}};
            if (tableEquals(coreyGasOilTable(spec, cw), g)) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<std::vector<double>>> saturationTableRows(const KeywordRecord& record) {
    const auto three = numberRows(record, 3);
    return three ? three : numberRows(record, 4);
}

std::vector<double> coreyExponentCandidates(double a, double b, double c) {
    if (b == 0.0 || a <= 0.0 || c <= 0.0 || c >= 1.0) return {2.0};
    const double n = std::log(a / b) / std::log(c);
    std::vector<double> out;
    for (int k = 0; k <= 12; ++k) out.push_back(roundDecimals(n, k));
    out.push_back(n);
    return out;
}

std::optional<std::string> hysteresisStatement(const Strings& arguments) {
    const Strings a = upperAll(arguments);
    if (a.size() < 2 || a[0] != "*KR" || a[1].size() < 2) return std::nullopt;
    const std::string model = lower(a[1].substr(1));
    const std::string keyword = hysteresisModel(model);
    if (keyword.empty() || "*" + keyword != a[1]) return std::nullopt;
    std::string text = "hysteresis " + model;
    for (std::size_t at = 2; at < a.size();) {
        const std::string& w = a[at];
        const std::string v = at + 1 < a.size() ? a[at + 1] : std::string();
        double x = 0.0;
        if (w == "*WETTING" && (v == "*DRAINAGE" || v == "*IMBIBITION" || v == "*KILLOUGH")) {
            text += " wetting " + lower(v.substr(1));
            at += 2;
        } else if (w == "*PC" && (v == "*KILLOUGH" || v == "*NONE")) {
            text += " pc " + lower(v.substr(1));
            at += 2;
        } else if ((w == "*PCCURV" || w == "*TRAPMOD") && tryParseFloat(v, x)) {
            text += (w == "*PCCURV" ? " curvature " : " trapping ") + numberText(x);
            at += 2;
        } else if (w == "*PCSCALING" || w == "*WETFIX") {
            text += w == "*PCSCALING" ? " pc-scaling" : " wetting-fix";
            at += 1;
        } else {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::string> jFunctionStatement(const Strings& arguments) {
    const Strings a = upperAll(arguments);
    if (a.empty() || (a[0] != "*WATER" && a[0] != "*GAS" && a[0] != "*BOTH")) return std::nullopt;
    const std::size_t values = a[0] == "*BOTH" ? 2 : 1;
    if (a.size() < 1 + values) return std::nullopt;
    std::string text = "j-function " + lower(a[0].substr(1));
    double x = 0.0;
    for (std::size_t i = 1; i <= values; ++i) {
        if (!tryParseFloat(a[i], x)) return std::nullopt;
        text.append(" ").append(numberText(x));
    }
    for (std::size_t at = 1 + values; at < a.size(); at += 2) {
        const std::string& w = a[at];
        const std::string v = at + 1 < a.size() ? a[at + 1] : std::string();
        if ((w == "*ALPHA" || w == "*BETA") && tryParseFloat(v, x))
            text.append(" ").append(lower(w.substr(1))).append(" ").append(numberText(x));
        else if (w == "*PERMDIR" && (v == "*XY" || v == "*X" || v == "*Y" || v == "*Z"))
            text += " permeability " + lower(v.substr(1));
        else
            return std::nullopt;
    }
    return text;
}

Strings reverseRockFluid(ReverseState& state, std::vector<KeywordRecord> records) {
    const std::string& system = state.unitSystem;
    std::size_t at = 0;
    if (!records.empty() && recordKeyword(records[0]) == "*ROCKFLUID" && recordArguments(records[0]).empty())
        at = 1;
    std::vector<Region> regions;
    Strings trailing;
    for (; at < records.size(); ++at) {
        const KeywordRecord& record = records[at];
        const std::string k = recordKeyword(record);
        const Strings a = recordArguments(record);
        Region* current = regions.empty() ? nullptr : &regions.back();
        // A region number beyond 32 bits names no region: the record stays native.
        if (k == "*RPT" && a.size() == 1 && allDigits(a[0]) && a[0].size() <= 10 &&
            std::stoll(a[0]) <= INT32_MAX) {
            regions.push_back({static_cast<std::int32_t>(std::stoll(a[0])), std::nullopt, std::nullopt, {}});
            continue;
        }
        if (k == "*SWT" && current != nullptr && !current->waterOil) {
            if (auto rows = saturationTableRows(record)) {
                current->waterOil = std::move(rows);
                continue;
            }
        }
        if (k == "*SGT" && current != nullptr && !current->gasOil) {
            if (auto rows = saturationTableRows(record)) {
                current->gasOil = std::move(rows);
                continue;
            }
        }
        const Strings upperArgs = upperAll(a);
        if (k == "*KROIL" && a.size() == 1 &&
            (upperArgs[0] == "*STONE1" || upperArgs[0] == "*STONE2" || upperArgs[0] == "*ECLDEFAULT")) {
            trailing.push_back("three-phase oil " + (upperArgs[0] == "*ECLDEFAULT"
                                                         ? std::string("eclipse-default")
                                                         : lower(a[0].substr(1))));
            continue;
        }
        Strings lines;
        const std::string bare = k.size() > 1 ? k.substr(1) : std::string();
        const auto scaled =
            std::ranges::find(zan::zanl::endPointKeywords(), bare) != zan::zanl::endPointKeywords().end()
                ? conOrKvar(a)
                : std::nullopt;
        const auto imbibition = k == "*IMBTYPE" ? conOrKvar(a) : std::nullopt;
        if (scaled) {
            const std::string quantity = bare == "PCW" || bare == "PCG" ? "pressure" : "";
            std::string line = "end-point scaling " + lower(bare) + " ";
            if (scaled->first) {
                line += quantity.empty() ? numberText(scaled->second[0])
                                         : quantityText(system, scaled->second[0], quantity);
            } else {
                line += "by layer " + joinNumbers(scaled->second);
                const std::string label = quantity.empty() ? std::string() : unitLabel(system, quantity);
                if (!label.empty()) line += " " + label;
            }
            lines.push_back(line);
        } else if (const auto h = k == "*HYSTERESIS" ? hysteresisStatement(a) : std::nullopt) {
            lines.push_back(*h);
        } else if (const auto j = k == "*JFUNC" ? jFunctionStatement(a) : std::nullopt) {
            lines.push_back(*j);
        } else if (imbibition) {
            lines.push_back("imbibition table " + (imbibition->first
                                                       ? numberText(imbibition->second[0])
                                                       : "by layer " + joinNumbers(imbibition->second)));
        } else {
            lines = keepNative("rockfluid", {record}, "");
        }
        Strings& target =
            current != nullptr && current->waterOil && trailing.empty() ? current->lines : trailing;
        target.insert(target.end(), lines.begin(), lines.end());
    }

    Strings out;
    double cw = 0.0;
    for (const Region& region : regions) {
        if (!region.waterOil) throw ValueErr("region without SWT");
    }
    if (!regions.empty()) cw = regions.front().waterOil->front()[0];
    for (const Region& region : regions) {
        const std::string suffix = region.number == 1 ? "" : " region " + std::to_string(region.number);
        CoreySpec spec;
        if (coreySearch(region, cw, spec)) {
            std::string line = "relative permeability corey" + suffix + " swc " +
                               numberText(spec.swc.number) + ", sorw " + numberText(spec.sorw.number) +
                               ", nw " + numberText(spec.nw.number) + ", now " + numberText(spec.now.number) +
                               ", krw " + numberText(spec.krwmax.number) + ", krow " +
                               numberText(spec.krowmax.number);
            if (spec.pcmax.number != 0.0)
                line += ", pc " + quantityText(system, spec.pcmax.number, "pressure");
            line += ", points " + std::to_string(spec.npts);
            if (region.gasOil)
                line += ", sgc " + numberText(spec.sgc.number) + ", sorg " + numberText(spec.sorg.number) +
                        ", ng " + numberText(spec.ng.number) + ", nog " + numberText(spec.nog.number) +
                        ", krg " + numberText(spec.krgmax.number);
            out.push_back(line);
            state.notes.push_back("relative permeability" + suffix +
                                  ": the tables are the Corey tables of the statement (checked)");
        } else {
            const Strings w = tableBlock("water-oil" + suffix, *region.waterOil, "");
            out.insert(out.end(), w.begin(), w.end());
            if (region.gasOil) {
                const Strings g = tableBlock("gas-oil" + suffix, *region.gasOil, "");
                out.insert(out.end(), g.begin(), g.end());
            }
        }
        out.insert(out.end(), region.lines.begin(), region.lines.end());
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

}  // namespace zan::zanl
