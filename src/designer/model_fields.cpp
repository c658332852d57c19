#include "designer/model_fields.hpp"

#include <stdexcept>
#include <type_traits>

#include "designer/statements.hpp"

namespace studio {

namespace {

using M = BuilderModel;
using Q = Quantity;

std::vector<FieldDescription> describe() {
    return {
        {"title", &M::title},
        {"description", &M::description},
        {"units", &M::units},
        {"nx", &M::nx},
        {"ny", &M::ny},
        {"nz", &M::nz},
        {"di", &M::di, Q::Length},
        {"dj", &M::dj, Q::Length},
        {"dk", &M::dk, Q::Length},
        {"topDepth", &M::topDepth, Q::Length},
        {"kdir", &M::kdir, Q::None, "", 0, 0, "KDIR"},
        {"por", &M::por},
        {"permI", &M::permI},
        {"permJ", &M::permJ},
        {"permK", &M::permK},
        {"permJfromI", &M::permJfromI},
        {"ntg", &M::ntg, Q::None, "Net-to-gross:", 0, 1},
        {"cpor", &M::cpor, Q::Compressibility, "", 0, 1, "CPOR"},
        {"prpor", &M::prpor, Q::Pressure, "", 0, 1000000, "PRPOR"},
        {"poroModel", &M::poroModel},
        {"dual", &M::dual},
        {"porFrac", &M::porFrac},
        {"sigma", &M::sigma, Q::PerArea},
        {"permFrac", &M::permFrac, Q::None, "", 0, 0, "", -1, true},
        {"thconr", &M::thconr, Q::ThermalConductivity},
        {"hlOverRhoc", &M::hlOverRhoc, Q::VolumetricHeat},
        {"hlOverLambda", &M::hlOverLambda, Q::ThermalConductivity},
        {"hlUnderRhoc", &M::hlUnderRhoc, Q::VolumetricHeat},
        {"hlUnderLambda", &M::hlUnderLambda, Q::ThermalConductivity},
        {"model", &M::model},
        {"kvComps", &M::kvComps},
        {"kvPrsr", &M::kvPrsr, Q::Pressure, "", 0, 0, "PRSR"},
        {"kvTemr", &M::kvTemr, Q::Temperature, "", 0, 0, "TEMR"},
        {"kvPsurf", &M::kvPsurf, Q::Pressure, "", 0, 0, "PSURF"},
        {"kvTsurf", &M::kvTsurf, Q::Temperature, "", 0, 0, "TSURF"},
        {"kvMfracOil", &M::kvMfracOil},
        {"kvMfracGas", &M::kvMfracGas},
        {"initSg", &M::initSg},
        {"pvt", &M::pvt},
        {"pvtKind", &M::pvtKind},
        {"rhoO", &M::rhoO, Q::Density},
        {"rhoW", &M::rhoW, Q::Density},
        {"rhoG", &M::rhoG, Q::Density},
        {"bwi", &M::bwi, Q::None, "", 0, 0, "BWI"},
        {"cw", &M::cw, Q::Compressibility, "", 0, 1, "CW"},
        {"refpw", &M::refpw, Q::Pressure, "", 0, 1000000, "REFPW"},
        {"vwi", &M::vwi, Q::None, "", 0, 0, "VWI"},
        {"cvw", &M::cvw, Q::Compressibility, "", 0, 0, "CVW"},
        {"comps", &M::comps},
        {"bin", &M::bin},
        {"tres", &M::tres, Q::Temperature, "", 0, 0, "TRES"},
        {"noWater", &M::noWater},
        {"salinity", &M::salinity, Q::None, "", 0, 0, "SALINITY"},
        {"co2sol", &M::co2sol},
        {"h2ovap", &M::h2ovap},
        {"diffW", &M::diffW},
        {"diffG", &M::diffG},
        {"thermal", &M::thermal},
        {"specheat", &M::specheat},
        {"specrock", &M::specrock},
        {"oilvisct", &M::oilvisct},
        {"watvisct", &M::watvisct},
        {"viscRefP", &M::viscRefP, Q::Pressure},
        {"viscRefRs", &M::viscRefRs, Q::GasLiquidRatio},
        {"watdent", &M::watdent},
        {"oildent", &M::oildent},
        {"watdentV", &M::watdentV},
        {"oildentV", &M::oildentV},
        {"polymer", &M::polymer},
        {"plyvisc", &M::plyvisc},
        {"plyads", &M::plyads},
        {"ipv", &M::ipv},
        {"rrf", &M::rrf},
        {"rockRho", &M::rockRho, Q::Concentration},
        {"polyAdsIdx", &M::polyAdsIdx},
        {"polyAdsMax", &M::polyAdsMax},
        {"cmax", &M::cmax, Q::Concentration, "", 0, 0, "PLYMAX"},
        {"mixPar", &M::mixPar, Q::None, "", 0, 0, "PLMIXPAR"},
        {"plysalt", &M::plysalt},
        {"betaP", &M::betaP},
        {"sP", &M::sP},
        {"csepRef", &M::csepRef},
        {"surfactant", &M::surfactant},
        {"surfst", &M::surfst},
        {"surfvisc", &M::surfvisc},
        {"surfcapd", &M::surfcapd},
        {"surfads", &M::surfads},
        {"surfAdsIdx", &M::surfAdsIdx},
        {"surfnum", &M::surfnum},
        {"surfRockRho", &M::surfRockRho, Q::Concentration},
        {"alkaline", &M::alkaline},
        {"alsurfst", &M::alsurfst},
        {"alkads", &M::alkads},
        {"alsurfad", &M::alsurfad},
        {"alpolads", &M::alpolads},
        {"alkRockIdx", &M::alkRockIdx},
        {"geochem", &M::geochem},
        {"gcDatabase", &M::gcDatabase},
        {"gcElements", &M::gcElements},
        {"gcEqPhases", &M::gcEqPhases},
        {"gcExchanger", &M::gcExchanger},
        {"gcSolvent", &M::gcSolvent},
        {"gcPchem", &M::gcPchem, Q::Pressure, "", -1, 1000000, "GCPCHEM"},
        {"gcDiffc", &M::gcDiffc, Q::None, "Diffusion of the totals [m2/s]:", 0, 1, "GCDIFFC"},
        {"gcSolutions", &M::gcSolutions},
        {"gcKinetic", &M::gcKinetic},
        {"wet", &M::wet},
        {"wetDriver", &M::wetDriver},
        {"wetSpecies", &M::wetSpecies},
        {"wetLsReg", &M::wetLsReg},
        {"wetIrrev", &M::wetIrrev},
        {"wetTable", &M::wetTable},
        {"sat", &M::sat},
        {"kroil", &M::kroil, Q::None, "", 0, 0, "KROIL"},
        {"vertical", &M::vertical},
        {"refDepth", &M::refDepth, Q::Length, "", -1000000, 1000000},
        {"refPres", &M::refPres, Q::Pressure, "", 0, 1000000},
        {"dwoc", &M::dwoc, Q::Length, "", -1000000, 1000000},
        {"dgoc", &M::dgoc, Q::Length, "", -1000000, 1000000},
        {"pb", &M::pb, Q::Pressure, "", -1, 1000000},
        {"initP", &M::initP, Q::Pressure, "", 0, 0, "", -1, true},
        {"initSw", &M::initSw, Q::None, "", 0, 0, "", -1, true},
        {"initSo", &M::initSo, Q::None, "", 0, 0, "", -1, true},
        {"initPF", &M::initPF, Q::Pressure, "", 0, 0, "", -1, true},
        {"initSwF", &M::initSwF, Q::None, "", 0, 0, "", -1, true},
        {"initSoF", &M::initSoF, Q::None, "", 0, 0, "", -1, true},
        {"zglobal", &M::zglobal},
        {"temper", &M::temper, Q::Temperature},
        {"tempvd", &M::tempvd},
        {"gcInitSol", &M::gcInitSol},
        {"gcUnits", &M::gcUnits},
        {"gcMinerals", &M::gcMinerals},
        {"gcCec", &M::gcCec},
        {"dtmax", &M::dtmax, Q::None, "Maximum time step [d]:", 1e-8, 100000, "DTMAX"},
        {"dtmin", &M::dtmin, Q::None, "Minimum time step [d]:", -1, 1000, "DTMIN"},
        {"dtwell", &M::dtwell, Q::None, "First time step after well changes [d]:", 1e-8, 100000, "DTWELL"},
        {"cnvtol", &M::cnvtol, Q::None, "Cell residual tolerance CNV (default 1e-3):", -1, 1, "CNVTOL"},
        {"mbtol", &M::mbtol, Q::None, "Mass-balance tolerance (default 1e-7):", -1, 1, "MBTOL"},
        {"normPress", &M::normPress, Q::Pressure, "Target pressure change per step [{P}]:", -1, 1000000},
        {"normSatur", &M::normSatur, Q::None, "Target saturation change per step:", -1, 1},
        {"newtoncyc", &M::newtoncyc, Q::None, "Maximum Newton iterations:", 1, 200, "NEWTONCYC"},
        {"threads", &M::threads, Q::None, "OpenMP threads (0: all):", 0, 256, "THREADS"},
        {"maxsteps", &M::maxsteps, Q::None, "Maximum number of steps:", -1, 100000000, "MAXSTEPS"},
        {"solver", &M::solver, Q::None, "Linear solver:", 0, 0, "SOLVER"},
        {"startY", &M::startY},
        {"startM", &M::startM},
        {"startD", &M::startD},
        {"wells", &M::wells},
        {"periods", &M::periods},
        {"extra", &M::extra},
        {"raw", &M::raw},
    };
}

}  // namespace

const std::vector<FieldDescription>& modelFields() {
    static const std::vector<FieldDescription> fields = describe();
    return fields;
}

const FieldDescription& fieldOf(const FieldMember& member) {
    for (const FieldDescription& f : modelFields())
        if (f.member == member) return f;
    throw std::out_of_range("no description of this model field");
}

std::string statementOf(const BuilderModel& model, const FieldMember& member) {
    const FieldDescription& f = fieldOf(member);
    const std::string head = std::string("*") + f.keyword + " ";
    return std::visit(
        [&](auto pointer) -> std::string {
            const auto& value = model.*pointer;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, double>)
                return head + shortestNumberText(value) + "\n";
            else if constexpr (std::is_same_v<T, int>)
                return head + std::to_string(value) + "\n";
            else if constexpr (std::is_same_v<T, OptionalNumber>)
                return value ? head + shortestNumberText(*value) + "\n" : std::string();
            else if constexpr (std::is_same_v<T, std::optional<int>>)
                return value ? head + std::to_string(*value) + "\n" : std::string();
            else
                throw std::out_of_range(std::string(f.key) + " is not a number");
        },
        f.member);
}

}  // namespace studio
