// Building a run's geochemistry runtime from the case's input, and the initial chemistry of a cell.
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "core/number_text.hpp"

namespace zan::chem {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes above 127 can be.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool sameName(const std::string& a, const std::string& b) {
    return upper(a) == upper(b);
}

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error("geochemistry: " + message);
}

std::string fixed6(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

// The database spelling of the last master-species entry of that name (any case); empty when none.
std::string lastMaster(const std::vector<MasterSpecies>& list, const std::string& name, bool plainElement) {
    // There is no break, so a later entry overrides an earlier one. With plainElement set, entries
    // whose name holds a parenthesis, such as Fe(+2), are passed over.
    std::string found;
    for (const MasterSpecies& m : list) {
        if (plainElement && m.element.find('(') != std::string::npos) continue;
        if (sameName(m.element, name)) found = m.element;
    }
    return found;
}

// The largest chemical systems the speciation (40 slots) and local-equilibrium (64 slots) solvers take.
constexpr int kMaxUnknowns = 40;
// The 64 slots must hold the n unknowns plus nC + 3 input directions (totals, water mass,
// temperature, pressure), hence n + nC <= 61. For example, n = 40 with nC = 21 fills them exactly.
constexpr int kMaxUnknownsAndComponents = 61;

}  // namespace

// Works in a fixed order: names are resolved against the database, then come the chemical system,
// the Pitzer model, the size check and the problem, and last the solutions, whose speciation needs
// the finished problem. Bad input throws, so a caller never receives a half-built runtime.
std::shared_ptr<GeochemRuntime> buildGeochemRuntime(const GeochemSpec& in,
                                                    const ChemDiagnostics& diagnostics) {
    auto rt = std::make_shared<GeochemRuntime>();
    const std::string& path = in.databasePath;
    rt->database = loadDatabase(path);
    const Database& db = rt->database;

    std::vector<std::string> elements;
    for (const std::string& e : in.elements) {
        const std::string name = lastMaster(db.solutionMasterSpecies, e, true);
        if (name.empty()) fail("element " + quotedExcerpt(e) + " not in " + path);
        elements.push_back(name);
    }
    std::vector<std::string> phases;
    for (const std::string& p : in.equilibriumPhases) phases.push_back(findPhase(db, p));
    // Equilibrium phases come first in the list and kinetic minerals after them. This count is the
    // border that the phase flags and kinetic indices below rely on.
    const std::size_t numEquilibrium = phases.size();
    for (const KineticMineralSpec& k : in.kineticMinerals) {
        const std::string m = findPhase(db, k.name);
        // The list already holds the kinetic minerals taken so far, so naming one twice also stops
        // here.
        for (const std::string& earlier : phases)
            if (earlier == m) fail(quotedExcerpt(m) + " is both an equilibrium phase and a kinetic mineral");
        if (k.mechanisms.empty())
            fail("kinetic mineral " + quotedExcerpt(m) + " without *GCKINRATE mechanisms");
        // m0 = 0 leaves the mineral inert: it is followed for its saturation index only.
        if (!(k.A0 >= 0.0) || !(k.m0 >= 0.0) || !(k.p >= 0.0))
            fail("kinetic mineral " + quotedExcerpt(m) + ": A0 >= 0, m0 >= 0, p >= 0 required");
        phases.push_back(m);
    }
    std::string exchanger;
    if (!in.exchanger.empty()) {
        exchanger = lastMaster(db.exchangeMasterSpecies, in.exchanger, false);
        if (exchanger.empty()) fail("exchanger " + quotedExcerpt(in.exchanger) + " not in " + path);
    }
    std::vector<std::string> sites;
    // Names are pushed in input order, and siteTotals is filled in the same order below, so the
    // two lists match index by index.
    for (const auto& [site, amount] : in.surfaceSites) {
        const std::string name = lastMaster(db.surfaceMasterSpecies, site, false);
        if (name.empty())
            fail("surface site " + quotedExcerpt(site) + " not in SURFACE_MASTER_SPECIES of " + path);
        if (amount < 0.0) fail("*GCSURFACE " + quotedExcerpt(site) + ": sites must be >= 0");
        sites.push_back(name);
    }
    rt->system = buildChemicalSystem(db, elements, phases, exchanger, sites);
    const ChemicalSystem& sys = rt->system;
    for (const auto& site : in.surfaceSites) rt->siteTotals.push_back(site.second);
    for (const std::string& surface : sys.surfaces) {
        // -1 marks an area not given, which keeps a missing entry apart from an explicit 0. The
        // last matching entry wins.
        double area = -1.0;
        for (const auto& [name, value] : in.surfaceAreas)
            if (sameName(name, surface)) area = value;
        if (area < 0.0)
            fail("*GCSURFAREA missing for surface " + quotedExcerpt(surface) +
                 " (give 0 for no electrostatic term)");
        rt->surfaceAreas.push_back(area);
    }
    if (sys.surfaces.empty() && !in.surfaceAreas.empty()) fail("*GCSURFAREA without *GCSURFACE");
    if (!db.pitzer.empty()) rt->pitzer.build(db, sys);

    const bool withPitzer = rt->pitzer.speciesCount > 0;
    const int nC = static_cast<int>(sys.components.size());
    int n = static_cast<int>(sys.phases.size()) + nC + 3 + static_cast<int>(sys.surfaceSites.size()) +
            static_cast<int>(sys.surfaces.size()) + (sys.exchangeSpecies.empty() ? 0 : 1);
    // Pitzer runs carry each secondary species as an unknown. The species list includes the
    // masters, so nC is taken off: 40 species would lift the 17 above to 49, over the limit.
    if (withPitzer) n += static_cast<int>(sys.species.size()) - nC;
    if (n > kMaxUnknowns || n + nC > kMaxUnknownsAndComponents)
        throw std::runtime_error("geochem: chemical system too large (raise MAXY/MAXD)");
    // Must follow the Pitzer build, because the problem picks its activity model from the species
    // count at this moment.
    rt->makeProblem(diagnostics);

    rt->numComponents = nC;
    // 1 marks an equilibrium phase; kinetic minerals keep 0, and initialState uses that to leave
    // their amounts out.
    rt->equilibriumPhaseFlags.assign(sys.phases.size(), 0);
    for (std::size_t i = 0; i < numEquilibrium && i < sys.phases.size(); ++i)
        rt->equilibriumPhaseFlags[i] = 1;

    rt->kineticMinerals = in.kineticMinerals;
    rt->wettabilityEnabled = in.wettabilityTable;
    rt->wettabilityDle = in.wettabilityDle;
    rt->mieSpecies = in.wettabilitySpecies;
    rt->lowSalinityRegion = in.wettabilityRegion;
    rt->wettabilityIrreversible = in.wettabilityIrreversible;
    rt->wettabilitySigma = in.wettabilitySigma;
    rt->wettabilityOmega = in.wettabilityOmega;
    if (rt->wettabilityEnabled) {
        const auto& sigma = rt->wettabilitySigma;
        if (sigma.empty() || sigma.size() != rt->wettabilityOmega.size())
            fail("*GCWETTAB needs sigma / omega rows");
        // Strictly rising sigma keeps the segment widths that wettabilityWeight divides by above
        // zero. The negated test also rejects NaN.
        for (std::size_t i = 1; i < sigma.size(); ++i)
            if (!(sigma[i] > sigma[i - 1])) fail("*GCWETTAB sigma must increase");
        // Only the exchange-fraction driver needs a species index; the other mode is driven by
        // ionic strength.
        if (!rt->wettabilityDle) {
            for (std::size_t k = 0; k < sys.exchangeSpecies.size(); ++k)
                if (sameName(sys.exchangeSpecies[k].name, rt->mieSpecies))
                    rt->mieSpeciesIndex = static_cast<int>(k);
            if (rt->mieSpeciesIndex < 0)
                fail("*GCWETTAB MIE species " + quotedExcerpt(rt->mieSpecies) +
                     " is not an exchange species");
        }
    }

    rt->numKinetic = static_cast<std::int32_t>(in.kineticMinerals.size());
    // Position of each kinetic mineral in the phase list: with 2 equilibrium phases, kinetic
    // minerals 0 and 1 get 2 and 3.
    for (int k = 0; k < rt->numKinetic; ++k)
        rt->kineticPhaseIndex.push_back(static_cast<std::int32_t>(numEquilibrium) + k);

    rt->cec = in.cationExchangeCapacity;
    rt->diffusionCoefficient = in.diffusionCoefficient;
    rt->solventIsWater = in.solventWater;
    rt->fixedPressure = in.pchem;
    rt->poroPermEnabled = in.poroPerm;
    if (rt->poroPermEnabled) {
        for (const EquilibriumPhase& phase : sys.phases) {
            // The database volume is the default and a *GCMOLVOL entry replaces it. Kinetic
            // minerals need a volume too, since the loop covers all phases.
            double vm = phase.molarVolume;
            for (const auto& [name, value] : in.molarVolumes)
                if (sameName(name, phase.name)) vm = value;
            if (!(vm > 0.0))
                fail("*GCPOROPERM needs the molar volume of " + quotedExcerpt(phase.name) +
                     " (no -Vm in the database: give *GCMOLVOL " + quotedExcerpt(phase.name) +
                     " Vm[cm3/mol])");
            // From cm3/mol to m3/mol: 36.9 becomes 3.69e-5.
            rt->phaseMolarVolumes.push_back(vm * 1e-6);
        }
    }
    if (rt->cec > 0.0 && exchanger.empty()) fail("*GCCEC without *GCEXCHANGE");

    for (const SolutionSpec& s : in.solutions) {
        std::vector<double> totals(static_cast<std::size_t>(nC), 0.0);
        for (const auto& [element, c] : s.composition) {
            int j = -1;
            // Starts at 1 because entry 0 is not read by the speciation, where the given pH takes
            // the place of that balance. An element matching only component 0 is therefore
            // reported as missing.
            for (int k = 1; k < nC; ++k)
                if (sameName(sys.elements[k], element)) j = k;
            if (j < 0)
                fail("solution " + quotedExcerpt(s.name) + ": element " + quotedExcerpt(element) +
                     " not in *GCELEMENTS");
            totals[j] = c;
        }
        SpeciatedSolution out;
        out.result = speciateSolution(*rt->problem, totals, s.pH, s.temperature, s.pressure);
        if (!out.result.ok) {
            std::string message = "speciation of solution " + quotedExcerpt(s.name) + " failed (T " +
                                  fixed6(s.temperature) + " K, pH " + fixed6(s.pH) + ":";
            for (int j = 1; j < nC; ++j) message += " " + sys.elements[j] + " " + fixed6(totals[j]);
            fail(message + ")");
        }
        // Adds up the solute mass per kg of water, which turns molalities into amounts per kg of
        // solution. With 0.058 kg of solutes, a total of 1 mol/kg water becomes 1 / 1.058 = 0.945.
        // When the solvent counts as plain water this sum is skipped.
        if (!rt->solventIsWater)
            for (std::size_t i = 0; i < sys.species.size() && i < out.result.molality.size(); ++i)
                out.dissolvedMass += out.result.molality[i] * sys.species[i].molarMass;
        out.concentrations.resize(static_cast<std::size_t>(nC));
        for (int j = 0; j < nC; ++j)
            out.concentrations[j] = out.result.totalMolality[j] / (1.0 + out.dissolvedMass);
        out.temperature = s.temperature;
        out.pressure = s.pressure;
        // The upper-case key matches the lookup in GeochemRuntime::solution; a repeated name
        // replaces the earlier solution.
        rt->solutions[upper(s.name)] = std::move(out);
    }
    return rt;
}

// Returns the total moles of each component in a cell: dissolved, on the exchanger, on surfaces
// and in equilibrium minerals, the solids being in equilibrium with or added to the named
// solution.
std::vector<double> GeochemRuntime::initialState(const std::string& name, double aqueousMass,
                                                 const std::vector<std::pair<std::string, double>>& minerals,
                                                 bool perKgWater) const {
    const SpeciatedSolution& sol = solution(name);
    const auto nC = static_cast<std::size_t>(numComponents);
    // Kilograms of pure water in the aqueous mass, used to scale solid amounts given per kg of
    // water. For 1000 kg with 0.058 kg of solutes per kg of water, w is about 945; otherwise
    // amounts are taken as given and w is 1.
    const double w = perKgWater ? aqueousMass / (1.0 + sol.dissolvedMass) : 1.0;
    std::vector<double> v(nC, 0.0);
    for (std::size_t j = 0; j < nC && j < sol.concentrations.size(); ++j)
        v[j] = aqueousMass * sol.concentrations[j];
    for (std::size_t k = 0; k < system.exchangeSpecies.size(); ++k) {
        const ExchangeSpecies& x = system.exchangeSpecies[k];
        const double fraction = k < sol.result.exchangeFraction.size() ? sol.result.exchangeFraction[k] : 0.0;
        // The fraction counts occupied sites, so dividing by the sites per species gives moles. A
        // species on 2 sites with fraction 0.6, cec 0.1 and w = 1 holds 0.03 mol.
        const double amount = cec * fraction * w / x.sites;
        for (std::size_t j = 0; j < nC && j < x.stoichiometry.size(); ++j)
            v[j] += amount * x.stoichiometry[j];
    }
    if (!system.surfaceSites.empty()) {
        EquilibriumInput surfaceInput;
        surfaceInput.totals = sol.result.totalMolality;
        // The solution is posed on 1 kg of water to match totals that are molalities.
        surfaceInput.waterMass = 1.0;
        surfaceInput.temperature = sol.temperature;
        surfaceInput.pressure = sol.pressure;
        surfaceInput.fixedWaterMass = true;
        std::vector<double> sites = siteTotals;
        std::vector<double> areas = surfaceAreas;
        // Sites and areas are scaled together, which keeps the site density per m2 unchanged. The
        // returned amounts already carry w and must not be multiplied by it again below.
        for (double& s : sites) s *= w;
        for (double& a : areas) a *= w;
        const std::vector<double> amounts = equilibrateSurface(*problem, sol, surfaceInput, sites, areas);
        for (std::size_t s = 0; s < system.surfaceSpecies.size() && s < amounts.size(); ++s)
            for (std::size_t j = 0; j < nC && j < system.surfaceSpecies[s].stoichiometry.size(); ++j)
                v[j] += amounts[s] * system.surfaceSpecies[s].stoichiometry[j];
    }
    for (const auto& [mineral, amount] : minerals) {
        int found = -1;
        for (std::size_t i = 0; i < system.phases.size(); ++i)
            if (sameName(system.phases[i].name, mineral)) found = static_cast<int>(i);
        if (found < 0)
            fail("*GCMINERAL " + quotedExcerpt(mineral) + " is not an equilibrium phase (*GCEQPHASES)");
        if (equilibriumPhaseFlags[found] == 0) continue;  // a kinetic mineral's amount is its own variable
        const EquilibriumPhase& phase = system.phases[found];
        // Adds the mineral's elements to the totals; how much of it stays solid is left to the
        // equilibrium solver.
        for (std::size_t j = 0; j < nC && j < phase.stoichiometry.size(); ++j)
            v[j] += w * amount * phase.stoichiometry[j];
    }
    return v;
}

}  // namespace zan::chem
