// Corey tables from Corey parameters, and the one-line rock-fluid option records.
#include <algorithm>
#include <cmath>

#include "zanl/deck_records.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

Value coreyTerm(const Value& kmax, double s, const Value& n) {
    if (kmax.text.empty() && n.text.empty()) return Value{round12(kmax.number * std::pow(s, n.number)), {}};
    const std::string k = kmax.text.empty() ? numberText(kmax.number) : "(" + kmax.text + ")";
    const std::string e = n.text.empty() ? numberText(n.number) : "(" + n.text + ")";
    return Value{0.0, k + "*" + numberText(s) + "^" + e};
}

ValueTable coreyWaterOilTable(const CoreySpec& params) {
    const std::int32_t m = std::max(params.npts, 3);
    ValueTable rows;
    const double span = 1.0 - params.swc.number - params.sorw.number;
    for (std::int32_t i = 0; i < m; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(m - 1);
        const Value sw{round12(std::fma(t, span, params.swc.number)), {}};
        const double dry = std::pow(1.0 - t, 2);
        const Value pc = params.pcmax.text.empty()
                             ? Value{round12(params.pcmax.number * dry), {}}
                             : Value{0.0, "(" + params.pcmax.text + ")*" + numberText(dry)};
        rows.push_back(
            {sw, coreyTerm(params.krwmax, t, params.nw), coreyTerm(params.krowmax, 1.0 - t, params.now), pc});
    }
    if (params.sorw.number > 0)
        rows.push_back({Value{1.0, {}}, params.krwmax, Value{0.0, {}}, Value{0.0, {}}});
    return rows;
}

ValueTable coreyGasOilTable(const CoreySpec& params, double cw) {
    const std::int32_t m = std::max(params.npts, 3);
    const double x = 1.0 - cw - params.sorg.number;
    const double sgc = params.sgc.number;
    ValueTable rows;
    if (sgc > 0) rows.push_back({Value{0.0, {}}, Value{0.0, {}}, params.krowmax, Value{0.0, {}}});
    for (std::int32_t i = 0; i < m; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(m - 1);
        double sg = x;
        double u = 0.0;
        if (i < m - 1) {
            sg = std::fma(x - sgc, t, sgc);
            u = (x - sg) / std::max(x, 1e-12);
        }
        rows.push_back({Value{round12(sg), {}}, coreyTerm(params.krgmax, t, params.ng),
                        coreyTerm(params.krowmax, u, params.nog), Value{0.0, {}}});
    }
    return rows;
}

std::string hysteresisKeywords(const SourceLine& line, const Strings& words) {
    const char* usage =
        "hysteresis carlson|killough|none [wetting drainage|imbibition|killough] [pc killough|none] "
        "[curvature E] "
        "[trapping A] [pc-scaling] [wetting-fix]";
    const std::string model = words.size() > 1 ? hysteresisModel(words[1]) : "";
    if (model.empty()) line.fail(usage);
    std::string text = "*HYSTERESIS *KR *" + model;
    std::size_t p = 2;
    while (p < words.size()) {
        const std::string& w = words[p];
        const std::string v = p + 1 < words.size() ? words[p + 1] : "";
        double number = 0.0;
        if (w == "wetting" && (v == "drainage" || v == "imbibition" || v == "killough")) {
            text += " *WETTING *" + upper(v);
            p += 2;
        } else if (w == "pc" && (v == "killough" || v == "none")) {
            text += " *PC *" + upper(v);
            p += 2;
        } else if ((w == "curvature" || w == "trapping") && tryParseFloat(v, number)) {
            text += (w == "curvature" ? " *PCCURV " : " *TRAPMOD ") + numberText(number);
            p += 2;
        } else if (w == "pc-scaling") {
            text += " *PCSCALING";
            p += 1;
        } else if (w == "wetting-fix") {
            text += " *WETFIX";
            p += 1;
        } else {
            line.fail(usage);
        }
    }
    return text;
}

std::string jFunctionKeywords(const SourceLine& line, const Strings& words) {
    const char* usage = "j-function water S | gas S | both S S [alpha A] [beta B] [permeability xy|x|y|z]";
    if (words.size() < 3 || (words[1] != "water" && words[1] != "gas" && words[1] != "both"))
        line.fail(usage);
    const std::size_t count = words[1] == "both" ? 2 : 1;
    if (words.size() < 2 + count) line.fail(usage);
    std::string text = "*JFUNC *" + upper(words[1]);
    for (std::size_t k = 2; k < 2 + count; ++k) {
        double number = 0.0;
        if (!tryParseFloat(words[k], number)) line.fail(usage);
        text.append(" ").append(numberText(number));
    }
    for (std::size_t p = 2 + count; p < words.size(); p += 2) {
        const std::string& w = words[p];
        const std::string v = p + 1 < words.size() ? words[p + 1] : "";
        double number = 0.0;
        if ((w == "alpha" || w == "beta") && tryParseFloat(v, number)) {
            text += (w == "alpha" ? " *ALPHA " : " *BETA ") + numberText(number);
        } else if (w == "permeability" && (v == "xy" || v == "x" || v == "y" || v == "z")) {
            text += " *PERMDIR *" + upper(v);
        } else {
            line.fail(usage);
        }
    }
    return text;
}

}  // namespace zan::zanl
