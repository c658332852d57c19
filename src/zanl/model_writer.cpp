// The model section of the written deck: the fluid model, PVT tables, water properties and polymer.
#include <stdexcept>

#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

Strings tableLines(const std::string& keyword, const ValueTable& rows) {
    Strings lines = {keyword};
    for (const std::vector<Value>& row : rows) lines.push_back(valuesText(row));
    return lines;
}

}  // namespace

Strings modelSectionLines(Translator& tr, const std::string& item) {
    if (item == "model") return tr.fluidModel.empty() ? Strings{} : Strings{"*MODEL *" + tr.fluidModel};
    if (item == "pvt") {
        // Constant oil properties make the oil table of an oil-water model; anywhere else they would be
        // dropped without a word.
        if (!tr.oilProperties.empty() && tr.oilLine && (tr.pvtTable || tr.fluidModel != "OILWATER"))
            tr.oilLine->fail(tr.pvtTable
                                 ? "these oil properties are not used: the study gives the oil as 'table pvt'"
                                 : "constant oil properties are used by 'fluid oil-water' only (a black-oil "
                                   "oil is given by 'table live oil')");
        if (tr.pvtTable) return tableLines("*PVT", *tr.pvtTable);
        if (tr.oilProperties.empty() || tr.fluidModel != "OILWATER") return {};
        if (!tr.oilProperties.count("mu")) throw Error("oil: give 'viscosity' (or a 'table pvt')");
        const UnitDef& bar = unitTable().at("bar");
        const auto b = tr.oilProperties.find("b");
        const std::string bo = b == tr.oilProperties.end() ? "1" : valueText(b->second);
        const std::string mu = valueText(tr.oilProperties.at("mu"));
        Strings lines = {"*PVT"};
        for (const double p : {1.0, 500.0})
            lines.push_back("  " + numberText(tr.toStudyUnits(p, "pressure", bar)) + " 0 " + bo + " 1 " + mu +
                            " 0.01");
        return lines;
    }
    if (item == "water") {
        if (tr.waterProperties.empty()) return {};
        ValueMap w = tr.waterProperties;
        if (tr.designerDefaults) {
            static const std::vector<std::pair<std::string, std::pair<double, std::string>>> defaults = {
                {"b", {1.0, "water formation volume factor"}},
                {"c", {0.0, "water compressibility"}},
                {"cv", {0.0, "water viscosibility"}}};
            for (const auto& [key, row] : defaults) {
                if (w.count(key)) continue;
                w[key] = Value{row.first, {}};
                tr.noteDefault(row.second, numberText(row.first));
            }
            if (!w.count("mu")) throw Error("water: give 'viscosity'");
        }
        Strings lines;
        if (w.count("pref")) lines.push_back("*REFPW " + valueText(w.at("pref")));
        for (const auto& [key, keyword] : std::vector<std::pair<std::string, std::string>>{
                 {"b", "BWI"}, {"c", "CW"}, {"mu", "VWI"}, {"cv", "CVW"}})
            if (w.count(key)) lines.push_back("*" + keyword + " " + valueText(w.at(key)));
        return lines;
    }
    if (item == "pvto") {
        if (!tr.liveOilTable) return {};
        std::vector<std::vector<Value>> groups;
        for (const std::vector<Value>& row : *tr.liveOilTable) {
            if (row.size() == 3 && !groups.empty()) {
                groups.back().insert(groups.back().end(), row.begin(), row.end());
            } else {
                groups.push_back(row);
            }
        }
        Strings lines = {"*PVTO"};
        for (const std::vector<Value>& group : groups) lines.push_back(valuesText(group) + " /");
        lines.push_back("  /");
        return lines;
    }
    if (item == "pvdg") return tr.dryGasTable ? tableLines("*PVDG", *tr.dryGasTable) : Strings{};
    if (item == "polymer") {
        if (!tr.polymerUsed) return {};
        Strings missing;
        if (!tr.polymerViscosityTable) missing.push_back("table polymer viscosity");
        if (!tr.polymerAdsorptionTable) missing.push_back("table polymer adsorption");
        if (!tr.polymerRock) missing.push_back("polymer rock");
        if (!tr.polymerMaxConcentration) missing.push_back("polymer max concentration");
        if (!tr.polymerMixing) missing.push_back("polymer mixing parameter");
        if (!missing.empty()) throw Error("polymer needs: " + join(missing, ", "));
        Strings lines = {"*POLYMER"};
        for (const std::string& l : tableLines("*PLYVISC", *tr.polymerViscosityTable)) lines.push_back(l);
        for (const std::string& l : tableLines("*PLYADS", *tr.polymerAdsorptionTable)) lines.push_back(l);
        const PolymerRock& r = *tr.polymerRock;
        lines.push_back("*PLYROCK " + valueText(r.deadPoreVolume) + " " + valueText(r.resistanceFactor) +
                        " " + valueText(r.rockDensity) + " " + r.adsorption + " " +
                        valueText(r.maxAdsorption));
        lines.push_back("*PLYMAX " + valueText(*tr.polymerMaxConcentration));
        lines.push_back("*PLMIXPAR " + valueText(*tr.polymerMixing));
        return lines;
    }
    throw std::logic_error("block " + item);
}

}  // namespace zan::zanl
