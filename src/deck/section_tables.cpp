#include "deck/section_tables.hpp"

#include <array>
#include <cstddef>

#include "deck/family_steps.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

const char* sectionLabel(Section section) {
    static constexpr std::array<const char*, 8> kLabels = {
        "",
        "reservoir description (*GRID)",
        "component properties (*MODEL)",
        "*ROCKFLUID",
        "*INITIAL",
        "*NUMERICAL",
        "well and recurrent data (*RUN)",
        "*GEOMECH",
    };
    const auto index = static_cast<std::size_t>(section);
    return index < kLabels.size() ? kLabels[index] : "";
}

const std::vector<const KeywordTable*>& sectionTables(Section section) {
    static const std::vector<const KeywordTable*> none;
    static const std::vector<const KeywordTable*> grid{&gridKeywords()};
    static const std::vector<const KeywordTable*> rockFluid{&rockFluidKeywords()};
    static const std::vector<const KeywordTable*> initial{&initialKeywords()};
    static const std::vector<const KeywordTable*> numerical{&numericalKeywords()};
    static const std::vector<const KeywordTable*> geomech{&geomechKeywords()};
    switch (section) {
        case kGridSection:
            return grid;
        case kModelSection:
            return modelTables();
        case kRockFluidSection:
            return rockFluid;
        case kInitialSection:
            return initial;
        case kNumericalSection:
            return numerical;
        case kRunSection:
            return runTables();
        case kGeomechSection:
            return geomech;
        default:
            return none;
    }
}

const std::vector<const KeywordTable*>& componentTables() {
    static const std::vector<const KeywordTable*> tables = [] {
        std::vector<const KeywordTable*> t;
        for (const FamilyDeckSteps& steps : kFamilyDeckSteps)
            if (steps.componentKeywords != nullptr) t.push_back(&steps.componentKeywords());
        for (const FamilyDeckSteps& steps : kFamilyDeckSteps)
            if (steps.rockFluidKeywords != nullptr) t.push_back(&steps.rockFluidKeywords());
        return t;
    }();
    return tables;
}

void readNotSupportedYet(Reader& reader, const std::string& name) {
    failAt(reader, keywordIndex(reader), "keyword *" + name + " is not supported yet");
}

void addNotSupportedYet(KeywordTable& table, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) table.emplace(name, readNotSupportedYet);
}

}  // namespace zan::deckread
