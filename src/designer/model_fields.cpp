/*
 * Holds the table that ties each described model field to its JSON key, unit quantity, form range
 * and deck keyword, and turns single numbers into deck statements with it. The table is built on
 * first use and then shared unchanged by all callers. A lookup goes from a member to its
 * description by comparing accessor pointers, and the statement functions combine the keyword
 * found there with a value. The caller may pass the value itself, or pass the model and a member,
 * in which case the value's type is found at run time and anything but a number is refused.
 */
#include "designer/model_fields.hpp"

#include <stdexcept>
#include <type_traits>

#include "designer/statements.hpp"

namespace studio {

namespace {

using M = BuilderModel;
using Q = Quantity;

// Each row names its member through `field<...>`, a pointer to a function that returns a reference
// to the member. That lets one list hold fields of the model itself and of its section records
// alike. The row order is the order of the JSON keys, so a new field belongs at its place in the
// declaration order, not simply at the end. A field whose type is not yet among the alternatives
// of `FieldMember` needs a new alternative there before its row compiles.
std::vector<FieldDescription> describe() {
    // The values are positional: key, member, quantity, label, minimum, maximum, keyword, unset
    // mark, plain number. The "dtmax" row thus has no unit conversion, a label, the range 1e-8 to
    // 100000 and the keyword DTMAX, and keeps the defaults -1 and false for the last two. A row
    // that needs only a late value must spell out the ones before it: "permFrac" repeats the empty
    // label, the zeros, the empty keyword and -1 just to set `plainNumber` to true. Leaving one
    // out would shift the rest into the wrong members or fail to compile.
    return {
        {"title", field<&M::title>},
        {"description", field<&M::description>},
        {"units", field<&M::units>},
        {"nx", field<&M::grid, &M::Grid::nx>},
        {"ny", field<&M::grid, &M::Grid::ny>},
        {"nz", field<&M::grid, &M::Grid::nz>},
        {"di", field<&M::grid, &M::Grid::di>, Q::Length},
        {"dj", field<&M::grid, &M::Grid::dj>, Q::Length},
        {"dk", field<&M::grid, &M::Grid::dk>, Q::Length},
        {"topDepth", field<&M::grid, &M::Grid::topDepth>, Q::Length},
        {"kdir", field<&M::grid, &M::Grid::kdir>, Q::None, "", 0, 0, "KDIR"},
        {"por", field<&M::grid, &M::Grid::por>},
        {"permI", field<&M::grid, &M::Grid::permI>},
        {"permJ", field<&M::grid, &M::Grid::permJ>},
        {"permK", field<&M::grid, &M::Grid::permK>},
        {"permJfromI", field<&M::grid, &M::Grid::permJfromI>},
        {"ntg", field<&M::grid, &M::Grid::ntg>, Q::None, "Net-to-gross:", 0, 1},
        {"cpor", field<&M::grid, &M::Grid::cpor>, Q::Compressibility, "", 0, 1, "CPOR"},
        {"prpor", field<&M::grid, &M::Grid::prpor>, Q::Pressure, "", 0, 1000000, "PRPOR"},
        {"poroModel", field<&M::grid, &M::Grid::poroModel>},
        {"dual", field<&M::grid, &M::Grid::dual>},
        {"porFrac", field<&M::grid, &M::Grid::porFrac>},
        {"sigma", field<&M::grid, &M::Grid::sigma>, Q::PerArea},
        {"permFrac", field<&M::grid, &M::Grid::permFrac>, Q::None, "", 0, 0, "", -1, true},
        {"thconr", field<&M::grid, &M::Grid::thconr>, Q::ThermalConductivity},
        {"hlOverRhoc", field<&M::grid, &M::Grid::hlOverRhoc>, Q::VolumetricHeat},
        {"hlOverLambda", field<&M::grid, &M::Grid::hlOverLambda>, Q::ThermalConductivity},
        {"hlUnderRhoc", field<&M::grid, &M::Grid::hlUnderRhoc>, Q::VolumetricHeat},
        {"hlUnderLambda", field<&M::grid, &M::Grid::hlUnderLambda>, Q::ThermalConductivity},
        {"model", field<&M::fluid, &M::Fluid::model>},
        {"kvComps", field<&M::fluid, &M::Fluid::kvComps>},
        {"kvPrsr", field<&M::fluid, &M::Fluid::kvPrsr>, Q::Pressure, "", 0, 0, "PRSR"},
        {"kvTemr", field<&M::fluid, &M::Fluid::kvTemr>, Q::Temperature, "", 0, 0, "TEMR"},
        {"kvPsurf", field<&M::fluid, &M::Fluid::kvPsurf>, Q::Pressure, "", 0, 0, "PSURF"},
        {"kvTsurf", field<&M::fluid, &M::Fluid::kvTsurf>, Q::Temperature, "", 0, 0, "TSURF"},
        {"kvMfracOil", field<&M::initial, &M::Initial::kvMfracOil>},
        {"kvMfracGas", field<&M::initial, &M::Initial::kvMfracGas>},
        {"initSg", field<&M::initial, &M::Initial::initSg>},
        {"pvt", field<&M::fluid, &M::Fluid::pvt>},
        {"pvtKind", field<&M::fluid, &M::Fluid::pvtKind>},
        {"rhoO", field<&M::fluid, &M::Fluid::rhoO>, Q::Density},
        {"rhoW", field<&M::fluid, &M::Fluid::rhoW>, Q::Density},
        {"rhoG", field<&M::fluid, &M::Fluid::rhoG>, Q::Density},
        {"bwi", field<&M::fluid, &M::Fluid::bwi>, Q::None, "", 0, 0, "BWI"},
        {"cw", field<&M::fluid, &M::Fluid::cw>, Q::Compressibility, "", 0, 1, "CW"},
        {"refpw", field<&M::fluid, &M::Fluid::refpw>, Q::Pressure, "", 0, 1000000, "REFPW"},
        {"vwi", field<&M::fluid, &M::Fluid::vwi>, Q::None, "", 0, 0, "VWI"},
        {"cvw", field<&M::fluid, &M::Fluid::cvw>, Q::Compressibility, "", 0, 0, "CVW"},
        {"comps", field<&M::fluid, &M::Fluid::comps>},
        {"bin", field<&M::fluid, &M::Fluid::bin>},
        {"tres", field<&M::fluid, &M::Fluid::tres>, Q::Temperature, "", 0, 0, "TRES"},
        {"noWater", field<&M::fluid, &M::Fluid::noWater>},
        {"salinity", field<&M::fluid, &M::Fluid::salinity>, Q::None, "", 0, 0, "SALINITY"},
        {"co2sol", field<&M::fluid, &M::Fluid::co2sol>},
        {"h2ovap", field<&M::fluid, &M::Fluid::h2ovap>},
        {"diffW", field<&M::fluid, &M::Fluid::diffW>},
        {"diffG", field<&M::fluid, &M::Fluid::diffG>},
        {"thermal", field<&M::thermal, &M::Thermal::enabled>},
        {"specheat", field<&M::thermal, &M::Thermal::specheat>},
        {"specrock", field<&M::thermal, &M::Thermal::specrock>},
        {"oilvisct", field<&M::thermal, &M::Thermal::oilvisct>},
        {"watvisct", field<&M::thermal, &M::Thermal::watvisct>},
        {"viscRefP", field<&M::thermal, &M::Thermal::viscRefP>, Q::Pressure},
        {"viscRefRs", field<&M::thermal, &M::Thermal::viscRefRs>, Q::GasLiquidRatio},
        {"watdent", field<&M::thermal, &M::Thermal::watdent>},
        {"oildent", field<&M::thermal, &M::Thermal::oildent>},
        {"watdentV", field<&M::thermal, &M::Thermal::watdentV>},
        {"oildentV", field<&M::thermal, &M::Thermal::oildentV>},
        {"polymer", field<&M::fluid, &M::Fluid::polymer>},
        {"plyvisc", field<&M::fluid, &M::Fluid::plyvisc>},
        {"plyads", field<&M::fluid, &M::Fluid::plyads>},
        {"ipv", field<&M::fluid, &M::Fluid::ipv>},
        {"rrf", field<&M::fluid, &M::Fluid::rrf>},
        {"rockRho", field<&M::fluid, &M::Fluid::rockRho>, Q::Concentration},
        {"polyAdsIdx", field<&M::fluid, &M::Fluid::polyAdsIdx>},
        {"polyAdsMax", field<&M::fluid, &M::Fluid::polyAdsMax>},
        {"cmax", field<&M::fluid, &M::Fluid::cmax>, Q::Concentration, "", 0, 0, "PLYMAX"},
        {"mixPar", field<&M::fluid, &M::Fluid::mixPar>, Q::None, "", 0, 0, "PLMIXPAR"},
        {"plysalt", field<&M::fluid, &M::Fluid::plysalt>},
        {"betaP", field<&M::fluid, &M::Fluid::betaP>},
        {"sP", field<&M::fluid, &M::Fluid::sP>},
        {"csepRef", field<&M::fluid, &M::Fluid::csepRef>},
        {"surfactant", field<&M::fluid, &M::Fluid::surfactant>},
        {"surfst", field<&M::fluid, &M::Fluid::surfst>},
        {"surfvisc", field<&M::fluid, &M::Fluid::surfvisc>},
        {"surfcapd", field<&M::rockFluid, &M::RockFluid::surfcapd>},
        {"surfads", field<&M::rockFluid, &M::RockFluid::surfads>},
        {"surfAdsIdx", field<&M::rockFluid, &M::RockFluid::surfAdsIdx>},
        {"surfnum", field<&M::rockFluid, &M::RockFluid::surfnum>},
        {"surfRockRho", field<&M::rockFluid, &M::RockFluid::surfRockRho>, Q::Concentration},
        {"alkaline", field<&M::fluid, &M::Fluid::alkaline>},
        {"alsurfst", field<&M::fluid, &M::Fluid::alsurfst>},
        {"alkads", field<&M::rockFluid, &M::RockFluid::alkads>},
        {"alsurfad", field<&M::rockFluid, &M::RockFluid::alsurfad>},
        {"alpolads", field<&M::rockFluid, &M::RockFluid::alpolads>},
        {"alkRockIdx", field<&M::rockFluid, &M::RockFluid::alkRockIdx>},
        {"geochem", field<&M::fluid, &M::Fluid::geochem>},
        {"gcDatabase", field<&M::fluid, &M::Fluid::gcDatabase>},
        {"gcElements", field<&M::fluid, &M::Fluid::gcElements>},
        {"gcEqPhases", field<&M::fluid, &M::Fluid::gcEqPhases>},
        {"gcExchanger", field<&M::fluid, &M::Fluid::gcExchanger>},
        {"gcSolvent", field<&M::fluid, &M::Fluid::gcSolvent>},
        {"gcPchem", field<&M::fluid, &M::Fluid::gcPchem>, Q::Pressure, "", -1, 1000000, "GCPCHEM"},
        {"gcDiffc", field<&M::fluid, &M::Fluid::gcDiffc>, Q::None, "Diffusion of the totals [m2/s]:", 0, 1,
         "GCDIFFC"},
        {"gcSolutions", field<&M::fluid, &M::Fluid::gcSolutions>},
        {"gcKinetic", field<&M::fluid, &M::Fluid::gcKinetic>},
        {"wet", field<&M::rockFluid, &M::RockFluid::wet>},
        {"wetDriver", field<&M::rockFluid, &M::RockFluid::wetDriver>},
        {"wetSpecies", field<&M::rockFluid, &M::RockFluid::wetSpecies>},
        {"wetLsReg", field<&M::rockFluid, &M::RockFluid::wetLsReg>},
        {"wetIrrev", field<&M::rockFluid, &M::RockFluid::wetIrrev>},
        {"wetTable", field<&M::rockFluid, &M::RockFluid::wetTable>},
        {"sat", field<&M::rockFluid, &M::RockFluid::sat>},
        {"kroil", field<&M::rockFluid, &M::RockFluid::kroil>, Q::None, "", 0, 0, "KROIL"},
        {"vertical", field<&M::initial, &M::Initial::vertical>},
        {"refDepth", field<&M::initial, &M::Initial::refDepth>, Q::Length, "", -1000000, 1000000},
        {"refPres", field<&M::initial, &M::Initial::refPres>, Q::Pressure, "", 0, 1000000},
        {"dwoc", field<&M::initial, &M::Initial::dwoc>, Q::Length, "", -1000000, 1000000},
        {"dgoc", field<&M::initial, &M::Initial::dgoc>, Q::Length, "", -1000000, 1000000},
        {"pb", field<&M::initial, &M::Initial::pb>, Q::Pressure, "", -1, 1000000},
        {"initP", field<&M::initial, &M::Initial::initP>, Q::Pressure, "", 0, 0, "", -1, true},
        {"initSw", field<&M::initial, &M::Initial::initSw>, Q::None, "", 0, 0, "", -1, true},
        {"initSo", field<&M::initial, &M::Initial::initSo>, Q::None, "", 0, 0, "", -1, true},
        {"initPF", field<&M::initial, &M::Initial::initPF>, Q::Pressure, "", 0, 0, "", -1, true},
        {"initSwF", field<&M::initial, &M::Initial::initSwF>, Q::None, "", 0, 0, "", -1, true},
        {"initSoF", field<&M::initial, &M::Initial::initSoF>, Q::None, "", 0, 0, "", -1, true},
        {"zglobal", field<&M::initial, &M::Initial::zglobal>},
        {"temper", field<&M::initial, &M::Initial::temper>, Q::Temperature},
        {"tempvd", field<&M::initial, &M::Initial::tempvd>},
        {"gcInitSol", field<&M::initial, &M::Initial::gcInitSol>},
        {"gcUnits", field<&M::initial, &M::Initial::gcUnits>},
        {"gcMinerals", field<&M::initial, &M::Initial::gcMinerals>},
        {"gcCec", field<&M::initial, &M::Initial::gcCec>},
        {"dtmax", field<&M::numerical, &M::Numerical::dtmax>, Q::None, "Maximum time step [d]:", 1e-8, 100000,
         "DTMAX"},
        {"dtmin", field<&M::numerical, &M::Numerical::dtmin>, Q::None, "Minimum time step [d]:", -1, 1000,
         "DTMIN"},
        {"dtwell", field<&M::numerical, &M::Numerical::dtwell>, Q::None,
         "First time step after well changes [d]:", 1e-8, 100000, "DTWELL"},
        {"cnvtol", field<&M::numerical, &M::Numerical::cnvtol>, Q::None,
         "Cell residual tolerance CNV (default 1e-3):", -1, 1, "CNVTOL"},
        {"mbtol", field<&M::numerical, &M::Numerical::mbtol>, Q::None,
         "Mass-balance tolerance (default 1e-7):", -1, 1, "MBTOL"},
        {"normPress", field<&M::numerical, &M::Numerical::normPress>, Q::Pressure,
         "Target pressure change per step [{P}]:", -1, 1000000},
        {"normSatur", field<&M::numerical, &M::Numerical::normSatur>, Q::None,
         "Target saturation change per step:", -1, 1},
        {"newtoncyc", field<&M::numerical, &M::Numerical::newtoncyc>, Q::None,
         "Maximum Newton iterations:", 1, 200, "NEWTONCYC"},
        {"threads", field<&M::numerical, &M::Numerical::threads>, Q::None, "OpenMP threads (0: all):", 0, 256,
         "THREADS"},
        {"maxsteps", field<&M::numerical, &M::Numerical::maxsteps>, Q::None, "Maximum number of steps:", -1,
         100000000, "MAXSTEPS"},
        {"solver", field<&M::numerical, &M::Numerical::solver>, Q::None, "Linear solver:", 0, 0, "SOLVER"},
        {"startY", field<&M::schedule, &M::Schedule::startY>},
        {"startM", field<&M::schedule, &M::Schedule::startM>},
        {"startD", field<&M::schedule, &M::Schedule::startD>},
        {"wells", field<&M::schedule, &M::Schedule::wells>},
        {"periods", field<&M::schedule, &M::Schedule::periods>},
        {"extra", field<&M::extra>},
        {"raw", field<&M::raw>},
    };
}

}  // namespace

// The static local is initialized once, on the first call, even when several threads call at the
// same time. It therefore also works from the initializers of other static objects. The vector is
// never changed afterwards, so references to it and to its elements stay valid until the program's
// static objects are destroyed.
const std::vector<FieldDescription>& modelFields() {
    static const std::vector<FieldDescription> fields = describe();
    return fields;
}

// Searches the list from the front and returns a reference into it, not a copy. Comparing two
// variants checks the alternative first and the stored pointer second, so fields of the same type
// are told apart by their accessor functions.
const FieldDescription& fieldOf(const FieldMember& member) {
    for (const FieldDescription& f : modelFields())
        if (f.member == member) return f;
    // Reached when a member has no row in `describe`. Throwing keeps a forgotten row from passing
    // as a field with an empty keyword and a zero range.
    throw std::out_of_range("no description of this model field");
}

// The field must have a keyword, because an empty one is not checked and would leave a bare
// asterisk before the value. The number is written whatever it is: the range of the description is
// not applied here, nor is `unsetMark` looked at.
std::string statementText(const FieldDescription& field, double value) {
    // The explicit `std::string` starts the concatenation, since adding the literal "*" to the
    // `const char*` keyword would be an addition of two pointers and not compile.
    return std::string("*") + field.keyword + " " + shortestNumberText(value) + "\n";
}
// Takes whole numbers by exact match, so they are printed without a detour through `double`. The
// description with the keyword NEWTONCYC and the value 12 give "*NEWTONCYC 12" and a line feed.
std::string statementText(const FieldDescription& field, int value) {
    return std::string("*") + field.keyword + " " + std::to_string(value) + "\n";
}
// An unset number gives an empty string, so a caller can append the result without testing the
// value first. A set one goes on to the overload for its plain type.
std::string statementText(const FieldDescription& field, const OptionalNumber& value) {
    return value ? statementText(field, *value) : std::string();
}
// The test asks whether a value is present, not whether it differs from zero. With the keyword
// THREADS, an optional that holds 0 gives "*THREADS 0" and a line feed, while an empty one gives
// nothing, not even the -1 that stands for unset in the JSON.
std::string statementText(const FieldDescription& field, const std::optional<int>& value) {
    return value ? statementText(field, *value) : std::string();
}

// The run-time counterpart of the `statementOf` template in the header: the member arrives as a
// value, so its type is known only once the variant is visited. It throws std::out_of_range in two
// cases, for a member without a description and for a field that is not a number.
std::string statementOf(const BuilderModel& model, const FieldMember& member) {
    const FieldDescription& f = fieldOf(member);
    // The lambda is compiled once for each alternative of `FieldMember`, and `std::visit` needs
    // the same return type from all of them. The explicit `std::string` return type also covers
    // the instances that only throw.
    return std::visit(
        [&](auto pointer) -> std::string {
            // `value` is a reference to const, so its type must be decayed before the comparisons
            // below; otherwise none of them would match and each field would be refused.
            const auto& value = fieldValue(model, pointer);
            using T = std::decay_t<decltype(value)>;
            // The choice has to be made at compile time, because `statementText` has no overload
            // for types such as tables or vectors and the call would not compile for them. The
            // exact comparison also keeps `bool` out, which would otherwise be promoted to `int`
            // and printed as 0 or 1. A keyword in the description is not enough to pass: the type
            // of the member alone decides.
            if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int> ||
                          std::is_same_v<T, OptionalNumber> || std::is_same_v<T, std::optional<int>>)
                return statementText(f, value);
            else
                throw std::out_of_range(std::string(f.key) + " is not a number");
        },
        f.member);
}

}  // namespace studio
