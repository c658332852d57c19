// Fluid, polymer and Corey statements.
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

Value& CoreySpec::param(const std::string& name) {
    static const std::map<std::string, Value CoreySpec::*> members = {
        {"swc", &CoreySpec::swc},     {"sorw", &CoreySpec::sorw},     {"nw", &CoreySpec::nw},
        {"now", &CoreySpec::now},     {"krwmax", &CoreySpec::krwmax}, {"krowmax", &CoreySpec::krowmax},
        {"pcmax", &CoreySpec::pcmax}, {"sgc", &CoreySpec::sgc},       {"sorg", &CoreySpec::sorg},
        {"ng", &CoreySpec::ng},       {"nog", &CoreySpec::nog},       {"krgmax", &CoreySpec::krgmax}};
    return this->*members.at(name);
}

void Translator::fluidProperty(const SourceLine& line, const Strings& tokens, const Strings& words,
                               const std::string& phase) {
    static const std::vector<SettingRow> rows = {{"", "b", "formation volume factor"},
                                                 {"visc", "mu", "viscosity"},
                                                 {"density", "rho", "density"},
                                                 {"compress", "c", "compressibility"},
                                                 {"", "cv", "viscosibility"}};
    ValueMap map = settings(line, tokens, words, 1, rows);
    const auto rho = map.find("rho");
    if (rho != map.end()) {
        densities[phase] = rho->second;
        origins["dens:" + phase] = line.number;
        if (phase == "gas") gasStatements.emplace_back(line, "the gas density");
        map.erase(rho);
        noteModelItem("dens:" + phase);
    }
    if (map.empty()) return;
    if (phase == "gas")
        line.fail("gas: only 'gas density' here; gas properties are given by 'table dry gas'");
    if (phase == "oil") {
        // The constant-property oil table holds a formation volume factor and a viscosity only.
        for (const auto& [key, phrase] :
             std::vector<std::pair<std::string, std::string>>{{"c", "compressibility"},
                                                              {"pref", "compressibility reference pressure"},
                                                              {"cv", "viscosibility"}})
            if (map.count(key))
                line.fail(
                    "oil " + phrase +
                    " is not used: constant oil properties give a formation volume factor and a viscosity "
                    "only (give the oil as 'table pvt')");
        if (!oilLine) oilLine = line;
    }
    noteModelItem(phase == "water" ? "water" : "pvt");
    noteOrigin(phase == "water" ? "water" : "oil", line);
    ValueMap& target = phase == "water" ? waterProperties : oilProperties;
    for (const auto& [key, value] : map) target[key] = value;
}

void Translator::polymer(const SourceLine& line, Strings tokens, Strings words) {
    polymerUsed = true;
    noteModelItem("polymer");
    noteOrigin("polymer", line);
    const std::string second =
        wordAt(line, words, 1, "rock ..., max concentration C or mixing parameter W after 'polymer'");
    if (second == "rock") {
        std::string type;
        std::size_t pair = 0;
        for (std::size_t k = 2; words.size() >= 4 && k + 1 < words.size(); ++k) {
            if (words[k] != "adsorption") continue;
            if (words[k + 1] == "reversible" || words[k + 1] == "irreversible") {
                type = words[k + 1] == "reversible" ? "1" : "2";
                pair = k;
                break;
            }
        }
        if (type.empty()) line.fail("say 'adsorption reversible' or 'adsorption irreversible'");
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(pair),
                     tokens.begin() + static_cast<std::ptrdiff_t>(pair + 2));
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(pair),
                    words.begin() + static_cast<std::ptrdiff_t>(pair + 2));
        static const std::vector<SettingRow> rows = {{"", "ipv", "dead pore volume"},
                                                     {"", "rrf", "resistance factor"},
                                                     {"density", "rho", "rock density"},
                                                     {"", "amax", "max adsorption"}};
        const ValueMap map = settings(line, tokens, words, 2, rows);
        for (const char* key : {"ipv", "rrf", "rho", "amax"})
            if (!map.count(key))
                line.fail(
                    "polymer rock needs dead pore volume, resistance factor, rock density and max "
                    "adsorption");
        polymerRock = PolymerRock{map.at("amax"), type, map.at("rho"), map.at("rrf"), map.at("ipv")};
        return;
    }
    const std::string third = words.size() > 2 ? words[2] : "";
    if (second == "max" && third == "concentration") {
        std::size_t next = 0;
        std::tie(polymerMaxConcentration, next) = readValue(line, tokens, 3, "");
        requireEnd(line, tokens, next);
    } else if (second == "mixing" && third == "parameter") {
        std::size_t next = 0;
        std::tie(polymerMixing, next) = readValue(line, tokens, 3, "");
        requireEnd(line, tokens, next);
    } else {
        line.fail("polymer rock ... | polymer max concentration C | polymer mixing parameter W");
    }
}

void Translator::corey(const SourceLine& line, const Strings& tokens, const Strings& words) {
    if (wordAt(line, words, 2, "'corey' and its parameters") != "corey")
        line.fail("relative permeability corey ... (tables: 'table water-oil' / 'table gas-oil')");
    static const std::map<std::string, std::string> names = {
        {"swc", "swc"},      {"sorw", "sorw"}, {"nw", "nw"},       {"now", "now"}, {"krw", "krwmax"},
        {"krow", "krowmax"}, {"pc", "pcmax"},  {"points", "npts"}, {"sgc", "sgc"}, {"sorg", "sorg"},
        {"ng", "ng"},        {"nog", "nog"},   {"krg", "krgmax"}};
    CoreySpec params;
    std::int32_t region = 1;
    std::size_t p = 3;
    while (p < words.size()) {
        const std::string& w = words[p];
        if (w == "region") {
            region = static_cast<std::int32_t>(toInt(wordAt(line, tokens, p + 1, "a region number")));
            p += 2;
            continue;
        }
        const auto name = names.find(w);
        if (name == names.end())
            line.fail("unknown Corey parameter '" + tokens[p] +
                      "' (swc sorw nw now krw krow pc points sgc sorg ng nog krg region)");
        const auto [value, next] = readValue(line, tokens, p + 1, w == "pc" ? "pressure" : "");
        p = next;
        if (w == "points") {
            if (!value.text.empty()) line.fail("the number of points cannot be uncertain");
            if (!(std::fabs(value.number) < 1e6)) line.fail("the number of points must be below 1000000");
            params.npts = static_cast<std::int32_t>(std::trunc(value.number));
        } else {
            if ((w == "swc" || w == "sorw" || w == "sgc" || w == "sorg") && !value.text.empty())
                line.fail(
                    "end-point saturations cannot be uncertain in this version (the table rows would move)");
            params.param(name->second) = value;
        }
        params.given.insert(w);
    }
    const std::string suffix = " (region " + std::to_string(region) + ")";
    for (const char* w : {"swc", "sorw", "nw", "now", "krw", "krow", "points"}) {
        if (params.given.count(w)) continue;
        const std::string text = std::string(w) == "points" ? std::to_string(params.npts)
                                                            : reprFloat(params.param(names.at(w)).number);
        noteDefault(std::string("Corey ") + w + suffix, text);
    }
    params.line = line;
    origins["corey:" + std::to_string(region)] = line.number;
    noteOrigin("region:" + std::to_string(region), line);
    regions[region].corey = params;
    currentRegion = region;
}

}  // namespace zan::zanl
