#include <map>

#include "zanl/numbers.hpp"
#include "zanl/text_forms.hpp"
#include "zanl/units.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/reverse_forms.hpp"
#include "zanltools/value_err.hpp"

namespace zan::zanl {

namespace {

using detail::ValueErr;
constexpr auto append = detail::appendLines;

bool allNumbers(const Strings& tokens) {
    double v = 0.0;
    for (const std::string& t : tokens)
        if (!tryParseFloat(t, v)) return false;
    return true;
}

// The live-oil table block of a *PVTO record; ValueErr "PVTO" when it is not one.
Strings liveOilTable(const Strings& a) {
    if (a.empty()) throw ValueErr("PVTO");
    Strings rows;
    std::vector<double> pending;
    auto close = [&]() {
        if (pending.size() < 4 || (pending.size() - 4) % 3 != 0) throw ValueErr("PVTO");
        Strings first;
        for (std::size_t i = 0; i < 4; ++i) first.push_back(numberText(pending[i]));
        rows.push_back("  " + join(first, "  "));
        for (std::size_t i = 4; i < pending.size(); i += 3)
            rows.push_back("        " + numberText(pending[i]) + "  " + numberText(pending[i + 1]) + "  " +
                           numberText(pending[i + 2]));
        pending.clear();
    };
    for (const std::string& token : a) {
        double v = 0.0;
        if (token == "/") {
            if (!pending.empty()) close();
        } else if (tryParseFloat(token, v)) {
            pending.push_back(v);
        } else {
            throw ValueErr("PVTO");
        }
    }
    if (!pending.empty() || rows.empty()) throw ValueErr("PVTO");
    Strings out{"table live oil"};
    append(out, rows);
    out.emplace_back("end");
    return out;
}

std::string quoteFree(const std::string& text) {
    return text.find('\'') == std::string::npos && text.find('"') == std::string::npos ? text : std::string();
}

}  // namespace

std::optional<std::vector<std::vector<double>>> numberRows(const KeywordRecord& record, std::size_t width) {
    const std::optional<std::vector<std::vector<double>>> rows = lineRows(record);
    if (!rows) return std::nullopt;
    for (const std::vector<double>& row : *rows)
        if (row.size() != width) return std::nullopt;
    return rows;
}

std::optional<std::vector<std::vector<double>>> lineRows(const KeywordRecord& record) {
    std::vector<std::vector<double>> rows;
    for (const Strings& line : recordDataLines(record)) {
        std::vector<double> row(line.size());
        for (std::size_t c = 0; c < line.size(); ++c)
            if (!tryParseFloat(line[c], row[c])) return std::nullopt;
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return std::nullopt;
    return rows;
}

std::optional<std::string> reverseWaterPvt(const ReverseState& state, const std::vector<KeywordRecord>& run) {
    static const Strings canonical = {"*REFPW", "*BWI", "*CW", "*VWI", "*CVW"};
    std::map<std::string, double> values;
    Strings order;
    for (const KeywordRecord& record : run) {
        const std::string k = recordKeyword(record);
        const Strings a = recordArguments(record);
        double v = 0.0;
        if (values.count(k) != 0 || a.size() != 1 || !tryParseFloat(a[0], v)) return std::nullopt;
        values[k] = v;
        order.push_back(k);
    }
    Strings expected;
    for (const std::string& k : canonical)
        if (values.count(k) != 0) expected.push_back(k);
    if (order != expected || (values.count("*REFPW") != 0 && values.count("*CW") == 0)) return std::nullopt;
    const std::string& system = state.unitSystem;
    Strings parts;
    if (values.count("*BWI")) parts.push_back("formation volume factor " + numberText(values["*BWI"]));
    if (values.count("*CW")) {
        std::string part = "compressibility " + quantityText(system, values["*CW"], "compress");
        if (values.count("*REFPW")) part += " at " + quantityText(system, values["*REFPW"], "pressure");
        parts.push_back(part);
    }
    if (values.count("*VWI")) parts.push_back("viscosity " + quantityText(system, values["*VWI"], "visc"));
    if (values.count("*CVW")) parts.push_back("viscosibility " + numberText(values["*CVW"]));
    return join(parts, ", ");
}

Strings reverseModel(const ReverseState& state, std::vector<KeywordRecord> records) {
    const std::string& system = state.unitSystem;
    Strings out;
    auto waterRun = [&](std::size_t from) {
        std::size_t end = from;
        while (end < records.size() && isWaterPropertyKeyword(recordKeyword(records[end]))) ++end;
        return end;
    };
    for (std::size_t i = 0; i < records.size();) {
        const std::string k = recordKeyword(records[i]);
        const Strings a = recordArguments(records[i]);
        const Strings u = upperAll(a);
        std::size_t next = i + 1;
        double v = 0.0;
        if (k == "*MODEL" && i == 0 && (u == Strings{"*OILWATER"} || u == Strings{"*BLACKOIL"})) {
            out.push_back(u[0] == "*OILWATER" ? "fluid oil-water" : "fluid black-oil");
        } else if (const auto pvt = k == "*PVT" ? numberRows(records[i], 6) : std::nullopt) {
            append(out, tableBlock("pvt", *pvt, ""));
        } else if (k == "*DENSITY" && a.size() == 2 &&
                   (u[0] == "*OIL" || u[0] == "*WATER" || u[0] == "*GAS") && tryParseFloat(a[1], v)) {
            std::string line = lower(a[0].substr(1)) + " density " + quantityText(system, v, "density");
            if (u[0] == "*WATER" && next < records.size() &&
                isWaterPropertyKeyword(recordKeyword(records[next]))) {
                const std::size_t end = waterRun(next);
                const auto body = reverseWaterPvt(
                    state, std::vector<KeywordRecord>(records.begin() + static_cast<std::ptrdiff_t>(next),
                                                      records.begin() + static_cast<std::ptrdiff_t>(end)));
                if (body) {
                    line += ", " + *body;
                    next = end;
                }
            }
            out.push_back(line);
        } else if (isWaterPropertyKeyword(k)) {
            const std::size_t end = waterRun(i);
            const auto body = reverseWaterPvt(
                state, std::vector<KeywordRecord>(records.begin() + static_cast<std::ptrdiff_t>(i),
                                                  records.begin() + static_cast<std::ptrdiff_t>(end)));
            if (!body) throw ValueErr("water record not in the ZANL form");
            out.push_back("water " + *body);
            next = end;
        } else if (k == "*PVTO") {
            append(out, liveOilTable(a));
        } else if (const auto pvdg = k == "*PVDG" ? numberRows(records[i], 3) : std::nullopt) {
            append(out, tableBlock("dry gas", *pvdg, ""));
        } else if (k == "*GCPOROPERM" && (u.empty() || u == Strings{"*KC"} || u == Strings{"*OFF"})) {
            out.push_back(std::string("mineral porosity feedback") + (u.empty()       ? ""
                                                                      : u[0] == "*KC" ? " kozeny-carman"
                                                                                      : " off"));
        } else if (k == "*GCMOLVOL" && a.size() == 2 && a[0].size() > 2 && a[0].front() == '\'' &&
                   a[0].back() == '\'' && !quoteFree(a[0].substr(1, a[0].size() - 2)).empty() &&
                   tryParseFloat(a[1], v) && numberText(v) == a[1]) {
            out.push_back("mineral molar volume \"" + a[0].substr(1, a[0].size() - 2) + "\" " + a[1] +
                          " cm3/mol");
        } else if (k == "*POLYMER" && a.empty()) {
            static const Strings block = {"*POLYMER", "*PLYVISC", "*PLYADS",
                                          "*PLYROCK", "*PLYMAX",  "*PLMIXPAR"};
            const auto fail = []() -> void { throw ValueErr("polymer block not in the ZANL form"); };
            if (i + block.size() > records.size()) fail();
            for (std::size_t b = 0; b < block.size(); ++b)
                if (recordKeyword(records[i + b]) != block[b]) fail();
            const auto viscosity = numberRows(records[i + 1], 2);
            const auto adsorption = numberRows(records[i + 2], 2);
            const Strings rock = recordArguments(records[i + 3]);
            const Strings maxArgs = recordArguments(records[i + 4]);
            const Strings mixArgs = recordArguments(records[i + 5]);
            double pmax = 0.0, mix = 0.0;
            if (!viscosity || !adsorption || rock.size() != 5 || !allNumbers(rock) ||
                (rock[3] != "1" && rock[3] != "2") || maxArgs.size() != 1 ||
                !tryParseFloat(maxArgs[0], pmax) || mixArgs.size() != 1 || !tryParseFloat(mixArgs[0], mix))
                fail();
            append(out, tableBlock("polymer viscosity", *viscosity, ""));
            append(out, tableBlock("polymer adsorption", *adsorption, ""));
            out.push_back("polymer rock dead pore volume " + numberText(toFloat(rock[0])) +
                          ", resistance factor " + numberText(toFloat(rock[1])) + ", rock density " +
                          quantityText(system, toFloat(rock[2]), "density") + ", adsorption " +
                          (rock[3] == "1" ? "reversible" : "irreversible") + ", max adsorption " +
                          numberText(toFloat(rock[4])));
            out.push_back("polymer max concentration " + numberText(pmax));
            out.push_back("polymer mixing parameter " + numberText(mix));
            next = i + block.size();
        } else {
            append(out, keepNative("model", {records[i]}, ""));
        }
        i = next;
    }
    return out;
}

Strings reverseGeomech(const ReverseState& state, std::vector<KeywordRecord> records) {
    if (records.empty() || recordKeyword(records[0]) != "*GEOMECH" || !recordArguments(records[0]).empty())
        throw ValueErr("geomechanics section without its header");
    const std::string& system = state.unitSystem;
    static const std::map<std::string, std::pair<std::string, std::string>> elastic = {
        {"*GMELASTMOD", {"young modulus", "pressure"}},
        {"*GMPOISSON", {"poisson ratio", ""}},
        {"*GMBIOT", {"biot coefficient", ""}}};
    Strings out;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::string k = recordKeyword(records[i]);
        const Strings a = recordArguments(records[i]);
        const Strings u = upperAll(a);
        double x = 0.0;
        std::optional<std::string> line;
        const auto property = elastic.find(k);
        if (property != elastic.end() && a.size() >= 2) {
            const auto& [words, quantity] = property->second;
            if (u[0] == "*CON" && a.size() == 2 && tryParseFloat(a[1], x)) {
                line = words + " " + (quantity.empty() ? numberText(x) : quantityText(system, x, quantity));
            } else if (u[0] == "*KVAR" && restAreNumbers(a)) {
                line = words + " by layer " + detail::joinNumbers(detail::numbersFrom(a, 1));
                const std::string label = quantity.empty() ? std::string() : unitLabel(system, quantity);
                if (!label.empty()) *line += " " + label;
            }
        } else if ((k == "*GMOVERBURDEN" || k == "*GMUNDERBURDEN" || k == "*GMSIDEBURDEN") &&
                   (a.size() == 4 || a.size() == 5) && allNumbers(a) && allDigits(a[0])) {
            line = lower(k.substr(3)) + " " + a[0] + " layers, thickness " +
                   quantityText(system, toFloat(a[1]), "length") + ", young modulus " +
                   quantityText(system, toFloat(a[2]), "pressure") + ", poisson ratio " +
                   numberText(toFloat(a[3]));
            if (a.size() == 5) *line += ", growth " + numberText(toFloat(a[4]));
        } else if (k == "*GMTOPLOAD" && a.size() == 1 && tryParseFloat(a[0], x)) {
            line = "top load " + quantityText(system, x, "pressure");
        } else if (k == "*GMCOUPLING" && !a.empty() && u[0] == "*ITERATIVE" && a.size() <= 3 &&
                   restAreNumbers(a) && (a.size() < 3 || allDigits(a[2]))) {
            line = "coupling iterative";
            if (a.size() >= 2) *line += ", tolerance " + numberText(toFloat(a[1]));
            if (a.size() == 3) *line += ", iterations " + a[2];
        } else if (k == "*GMCOUPLING" && (u == Strings{"*LOOSE"} || u == Strings{"*ONEWAY"})) {
            line = u[0] == "*LOOSE" ? "coupling loose" : "coupling one-way";
        } else if (k == "*GMSTRESS" && (a.size() == 1 || a.size() == 2) && allNumbers(a)) {
            line = "vertical stress gradient " + numberText(toFloat(a[0]));
            const std::string label = unitLabel(system, "pgrad");
            if (!label.empty()) *line += " " + label;
            if (a.size() == 2) *line += ", k0 " + numberText(toFloat(a[1]));
        } else if (k == "*GMFAILURE" && (a.size() == 1 || a.size() == 2) && allNumbers(a)) {
            line = "failure friction angle " + numberText(toFloat(a[0])) + " deg";
            if (a.size() == 2) *line += ", cohesion " + quantityText(system, toFloat(a[1]), "pressure");
        }
        if (line)
            out.push_back(*line);
        else
            append(out, keepNative("geomech", {records[i]}, ""));
    }
    return out;
}

}  // namespace zan::zanl
