// Construction and checks of the chemical-flood record.
#include "model/chem_flood_setup.hpp"

#include "chem/geochem_runtime.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/stars_mechanisms.hpp"
#include "grid/cell_static.hpp"

namespace zan {

namespace {

// Does not return, so code after a failed test may rely on the condition, and a deck with several
// errors reports just the first one met.
[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Largest |entry k| of the *WMEOR lists of every well definition of every schedule entry.
double largestInjectedMeor(const CaseSpec& spec, std::size_t k) {
    double largest = 0.0;
    for (const ReportStep& step : spec.schedule)
        for (const WellSpec& well : step.wells)
            if (k < well.meorConcentrations.size())
                largest = std::max(largest, std::fabs(well.meorConcentrations[k]));
    // Stays 0 when no well list reaches entry k. The constructor takes the larger of this and its
    // own scale, so a 0 changes nothing there.
    return largest;
}

// The alkaline form of the shared count rule: only a list that is given but too short fails here;
// the required lists are tested by name in validateAlkaline.
void checkAlkalineCount(std::size_t count, std::size_t required, const char* keyword) {
    // With three regions, counts of 0, 1 and 3 pass and 2 fails: a single table serves every
    // region, while two would leave the third region without an entry.
    if (count > 1 && count < required)
        fail(std::string("alkaline: *") + keyword + " has fewer tables than regions");
}

// The table of a rock type in a per-rock-type list (the only one of a one-entry list) must have rows;
// a list too short for the rock type is left to the count checks.
void checkRockTypeTable(const std::vector<Table>& tables, std::int32_t rockType, const char* keyword) {
    // A negative rock type is read as entry 0, which keeps the cast to an unsigned index in range.
    // The message below prints the type counted from one.
    const std::size_t index = tables.size() == 1 ? 0 : static_cast<std::size_t>(std::max(rockType, 0));
    if (index < tables.size() && tables[index].x.empty())
        fail(std::string("surfactant: *") + keyword + " missing for rock type " +
             std::to_string(rockType + 1));
}

// The STARS-type mechanisms must fit the model: one molar mass per fluid component, component
// indices inside the component list and rows as long as it.
void checkStarsMechanisms(const chem::StarsMechanisms& m, int nc, int n) {
    const auto fail = [](const std::string& message) { throw std::runtime_error(message); };
    if (static_cast<int>(m.molarMasses.size()) != nc || nc > n)
        fail("STARS-type mechanisms: " + std::to_string(m.molarMasses.size()) + " molar masses for " +
             std::to_string(nc) + " components");
    const auto inside = [nc](int c) { return c >= 0 && c < nc; };
    // A negative second component means the table has none, so it is range-checked only when it is
    // zero or more.
    for (const chem::StarsAdsorption& a : m.adsorption) {
        if (!inside(a.component) || a.rocks.empty() ||
            (a.table.secondComponent >= 0 && !inside(a.table.secondComponent)))
            fail("*ADSCOMP: component index invalid");
    }
    for (const chem::StarsInterpolation& i : m.interpolation) {
        // Skipped before any index is tested, so an inactive entry may carry unset component
        // indices.
        if (!i.active) continue;
        if (!inside(i.component)) fail("*INTCOMP: component index invalid");
        if (i.hasIftTable && i.iftTable.secondComponent >= 0 && !inside(i.iftTable.secondComponent))
            fail("*IFTTABLE: component index invalid");
    }
    // Equality, not a minimum: a row longer than the component list is refused as well.
    const auto sized = [nc](const auto& row) { return static_cast<int>(row.size()) == nc; };
    for (const chem::StarsReaction& r : m.reactions)
        if (!sized(r.reactants) || !sized(r.products) || !sized(r.phases) || !sized(r.orders))
            fail("STARS-type reaction: rows must hold one value per component");
}

}  // namespace

// Hands out component indices in a fixed order from firstComponent: polymer, surfactant, alkali,
// geochemistry, MEOR, with a disabled family taking no slot. For example, firstComponent 2 with
// polymer, alkali and a runtime of 4 aqueous and 1 kinetic components gives polymer 2, alkali 3,
// geochemistry 4 to 8 and MEOR from 9. Moving a block changes the unknown each family reads and
// writes.
ChemFloodSetup::ChemFloodSetup(const CaseSpec& spec, int firstComponent,
                               std::shared_ptr<chem::GeochemRuntime> runtime) {
    const FluidSpec& fluid = spec.fluid;
    int next = firstComponent;
    // Taken from the first PVT region alone; at() throws when the fluid has no region.
    waterDensity = fluid.pvtRegions.at(0).waterDensity;

    if (fluid.polymer.enabled) {
        polymer = fluid.polymer;
        polymerIndex = next++;
    }
    // *PLYSALT without *POLYMER is kept so that the installation can refuse it.
    polymer.saltDependent = fluid.polymer.saltDependent;
    if (fluid.surfactant.enabled) {
        surfactant = fluid.surfactant;
        // Rebuilt with one entry per PVT region, in region order, because surfactantTables looks
        // the reference viscosity up by the cell's region and divides by it.
        surfactant.referenceWaterViscosities.clear();
        for (const PvtRegion& region : fluid.pvtRegions)
            surfactant.referenceWaterViscosities.push_back(region.water.viscosityRef);
        surfactantScale = fluid.maxSurfactantConcentration;
        surfactantIndex = next++;
    }
    if (fluid.alkaline.enabled) {
        alkaline = fluid.alkaline;
        alkalineScale = fluid.maxAlkalineConcentration;
        alkalineIndex = next++;
    }
    if (runtime) {
        // The runtime is shared, not copied: the offset written below is seen by every other
        // holder of the pointer, and a runtime reused for a second record would take that record's
        // offset.
        geochem = runtime;
        geochemIndex = next;
        geochemAqueous = runtime->numComponents;
        geochemCount = runtime->numComponents + runtime->numKinetic;
        runtime->componentOffset = next;
        next += geochemCount;
        if (polymer.enabled && polymer.saltDependent) {
            // Component k's master species carries its charge (the first species are the masters).
            for (std::int32_t k = 0; k < runtime->numComponents; ++k) {
                // A component without a species entry counts as neutral. It still gets a weight of
                // 0, so that weight k stays aligned with component k.
                const double z = static_cast<std::size_t>(k) < runtime->system.species.size()
                                     ? runtime->system.species[static_cast<std::size_t>(k)].charge
                                     : 0.0;
                double w = 0.0;
                // Anions weigh by the size of their charge, cations above 1.5 by (betaP - 1) times
                // the charge, and the rest, component 0 included, by 0. With betaP = 3, charges of
                // -1, +1 and +2 give 1, 0 and 4.
                if (k > 0 && z < 0.0) w = -z;
                if (k > 0 && z > 1.5) w = (polymer.betaP - 1.0) * z;
                salinityWeights.push_back(w);
            }
        }
    }
    if (fluid.meor.enabled) {
        meor = fluid.meor;
        meor.validate();
        // The last family, so next is not advanced past its six components; a family added after
        // it would have to do so.
        meorIndex = next;
        // The floor of 0.001 keeps a component that starts at zero from getting a zero scale.
        for (std::size_t k = 0; k < 6; ++k) meorScales[k] = std::max(std::fabs(meor.initial[k]), 0.001);
        // Raises the first five scales to the largest injected value: initial 0 with an injected
        // 0.5 gives 0.5. The sixth is left out here and follows the biofilm density below.
        for (std::size_t k = 0; k < 5; ++k)
            meorScales[k] = std::max(meorScales[k], largestInjectedMeor(spec, k));
        // A density that is infinite or NaN leaves the sixth scale as it was; a density of 2000
        // raises it to at least 2.
        if (std::isfinite(meor.rhoBiofilm)) meorScales[5] = std::max(0.001 * meor.rhoBiofilm, meorScales[5]);
    }
}

void ChemFloodSetup::checkPolymer() const {
    if (!polymer.enabled) return;
    if (polymer.viscosityTable.x.empty()) fail("polymer: *PLYVISC missing");
    if (polymer.adsorptionTable.x.empty()) fail("polymer: *PLYADS missing");
    // Each test accepts only the valid range so that NaN parameters fail too.
    if (!(polymer.maxConcentration > 0.0)) fail("polymer: *PLYMAX must be > 0");
    if (!(polymer.mixingParameter >= 0.0 && polymer.mixingParameter <= 1.0))
        fail("polymer: *PLMIXPAR must be in [0,1]");
    // polymerTerms divides the adsorbed amount by this maximum to get the permeability reduction.
    if (!(polymer.maxAdsorption > 0.0)) fail("polymer: *PLYROCK max adsorption must be > 0");
    // One is excluded because the dissolved polymer is accumulated with the factor 1 -
    // deadPoreVolume, which would vanish.
    if (!(polymer.deadPoreVolume >= 0.0 && polymer.deadPoreVolume < 1.0))
        fail("polymer: *PLYROCK dead pore volume must be in [0,1)");
}

// Stricter than the alkaline count rule: an empty list fails too, since the surfactant terms read
// these lists without a fallback.
void checkSurfactantTables(std::size_t count, std::size_t required, std::string_view keyword) {
    if (count == 0) fail("surfactant: *" + std::string(keyword) + " missing");
    if (count > 1 && count < required)
        fail("surfactant: *" + std::string(keyword) + " has fewer tables than regions");
}

void validateSurfactant(const SurfactantSpec& spec, std::size_t rockTables, std::size_t pvtRegions) {
    if (!spec.enabled) return;
    checkSurfactantTables(spec.iftTables.size(), pvtRegions, "SURFST");
    checkSurfactantTables(spec.viscosityTables.size(), pvtRegions, "SURFVISC");
    checkSurfactantTables(spec.capDesaturationTables.size(), rockTables, "SURFCAPD");
    checkSurfactantTables(spec.adsorptionTables.size(), rockTables, "SURFADS");
    checkSurfactantTables(spec.rockAdsorptionIndex.size(), rockTables, "SURFROCK");
    // Density and adsorption index are looked up by the same rock type, so equal lengths let the
    // count check above cover both.
    if (spec.rockDensity.size() != spec.rockAdsorptionIndex.size()) fail("surfactant: *SURFROCK incomplete");
    // Index 2 makes surfactantTerms hold the adsorbed amount at its history value when the
    // concentration falls; with 1 it follows the concentration back down.
    for (std::int32_t index : spec.rockAdsorptionIndex)
        if (index != 1 && index != 2) fail("surfactant: *SURFROCK adsorption index must be 1 or 2");
    // Tension is a divisor in the capillary number, and its value at zero concentration divides
    // the capillary pressure scaling. The negated test also catches NaN.
    for (const Table& table : spec.iftTables)
        for (double tension : table.y)
            if (!(tension > 0.0)) fail("surfactant: *SURFST interfacial tension must be > 0");
    if (spec.referenceWaterViscosities.empty()) fail("surfactant: reference water viscosity not set");
}

void validateAlkaline(const AlkalineSpec& spec, std::size_t rockTables, bool surfactantOn, bool polymerOn) {
    if (!spec.enabled) return;
    // alkalineTerms has no rock density of its own: it takes the polymer's when polymer is on and
    // the surfactant's otherwise.
    if (!surfactantOn && !polymerOn)
        fail("alkaline model: requires the surfactant and/or polymer model (rock density, effects)");
    const bool tables = !spec.adsorptionTables.empty();
    const bool langmuir = !spec.langmuir.empty();
    // alkalineTerms looks for a table first and would silently ignore a Langmuir record given
    // beside it.
    if (tables && langmuir) fail("alkaline model: *ALKADS and *ADSORP *ALKALINE are mutually exclusive");
    if (!tables && !langmuir) fail("alkaline model: *ALKADS or *ADSORP *ALKALINE missing");
    checkAlkalineCount(spec.adsorptionTables.size(), rockTables, "ALKADS");
    checkAlkalineCount(spec.langmuir.size(), rockTables, "ADSORP");
    checkAlkalineCount(spec.surfactantAdsorptionFactor.size(), rockTables, "ALSURFAD");
    checkAlkalineCount(spec.polymerAdsorptionFactor.size(), rockTables, "ALPOLADS");
    if (surfactantOn && (spec.iftMultiplierTables.empty() || spec.surfactantAdsorptionFactor.empty()))
        fail("alkaline model with surfactant: *ALSURFST and *ALSURFAD are required");
    if (polymerOn && spec.polymerAdsorptionFactor.empty())
        fail("alkaline model with polymer: *ALPOLADS is required");
    // An empty list passes and means reversible adsorption in alkalineTerms.
    for (std::int32_t index : spec.rockAdsorptionIndex)
        if (index != 1 && index != 2) fail("alkaline: *ALKROCK index must be 1 or 2");
    // The reference permeability enters only through the power of its ratio to the cell's
    // permeability, which is skipped for a zero exponent, so it may then stay unset.
    for (const AlkalineLangmuir& record : spec.langmuir)
        if (record.permeabilityExponent != 0.0 && !(record.referencePermeability > 0.0))
            fail("alkaline: *ADSORP reference permeability must be > 0");
}

// setChemFlood calls this before it changes the model, so a throw leaves the old record in place.
// Although chem is const, the geochemistry runtime behind its pointer is written at the end; new
// checks belong ahead of those writes.
void checkChemFloodInstall(const ChemFloodSetup& chem, int nc, int n, bool gasPhase, std::size_t rockTables,
                           const std::vector<CellStatic>& cells) {
    chem.checkPolymer();
    const auto outside = [n](std::int32_t index) { return index < 0 || index >= n; };
    if (chem.polymer.enabled && outside(chem.polymerIndex)) fail("polymer component index invalid");

    if (chem.surfactant.enabled) {
        if (outside(chem.surfactantIndex)) fail("surfactant component index invalid");
        if (gasPhase) fail("surfactant model: three-phase (gas) not implemented yet; use *MODEL *OILWATER");
        // The region count comes from the cells in use: a highest pvtRegion of 2 requires 3
        // entries, or a single shared one. It starts at 1 so that negative regions still demand a
        // table.
        std::size_t regions = 1;
        for (const CellStatic& cell : cells) {
            if (cell.surfactantRegion < 0 || static_cast<std::size_t>(cell.surfactantRegion) >= rockTables)
                fail("surfactant: *SURFNUM missing or refers to a missing *RPT table");
            if (cell.pvtRegion >= 0)
                regions = std::max(regions, static_cast<std::size_t>(cell.pvtRegion) + 1);
            if (!(cell.porosity > 0.0)) fail("surfactant: cell porosity not set");
            // A rock type in use needs its own curves: an empty one would read as 0 everywhere.
            checkRockTypeTable(chem.surfactant.capDesaturationTables, cell.rockType, "SURFCAPD");
            checkRockTypeTable(chem.surfactant.adsorptionTables, cell.rockType, "SURFADS");
        }
        // Has to follow the loop, which finds the number of regions.
        validateSurfactant(chem.surfactant, rockTables, regions);
    }

    if (chem.alkaline.enabled) {
        if (outside(chem.alkalineIndex)) fail("alkaline component index invalid");
        validateAlkaline(chem.alkaline, rockTables, chem.surfactant.enabled, chem.polymer.enabled);
        // Adsorption per pore volume divides by porosity, and the Langmuir form divides by mean
        // permeability.
        for (const CellStatic& cell : cells)
            if (!(cell.porosity > 0.0) || !(cell.meanPermeability > 0.0))
                fail("alkaline: cell porosity/permeability not set");
    }

    // The six indices must lie between 2 and nc - 1; with nc = 9, meorIndex can be 2 or 3.
    if (chem.meor.enabled && !(chem.meorIndex >= 2 && chem.meorIndex + 5 < nc)) {
        fail("*MEOR: component indices invalid (needs water, oil and " + std::to_string(6) +
             " MEOR components; " + std::to_string(nc) + " components in this model)");
    }
    if (chem.meor.enabled) {
        // The low-tension table set is a table number from the deck, and adsorption divides by
        // the porosity.
        if (chem.meor.lowIftTable >= 0 && static_cast<std::size_t>(chem.meor.lowIftTable) >= rockTables)
            fail("*MEOR: *MEORLOWIFT refers to a missing *RPT table");
        for (const CellStatic& cell : cells)
            if (!(cell.porosity > 0.0)) fail("*MEOR: cell porosity not set");
    }

    if (chem.stars) checkStarsMechanisms(*chem.stars, nc, n);
    if (chem.geochem) {
        chem::GeochemRuntime& rt = *chem.geochem;
        // The block may end exactly at nc: offset 2 with 4 aqueous and 1 kinetic components fits
        // nc = 7 but not 6.
        if (rt.componentOffset < 0 || rt.componentOffset + rt.numComponents + rt.numKinetic > nc)
            fail("geochemistry component indices invalid");
        if (rt.wettabilityEnabled) {
            if (rt.lowSalinityRegion < 0 || static_cast<std::size_t>(rt.lowSalinityRegion) >= rockTables)
                fail("*GCWETTAB: low-salinity relperm region does not exist");
            if (gasPhase)
                fail("*GCWETTAB: wettability alteration needs an oil-water model (*MODEL *OILWATER)");
        }
        if (chem.polymer.saltDependent && !chem.polymer.enabled) fail("*PLYSALT without *POLYMER");
        // The per-cell stores of the cell chemistry, one entry per cell.
        rt.warmStarts.assign(cells.size(), {});
        // assign discards the old contents, so installing a record again also resets the stored
        // chemistry of every cell.
        rt.cellResults.assign(cells.size(), {});
        rt.kineticRates.assign(cells.size(),
                               std::vector<double>(static_cast<std::size_t>(rt.numKinetic), 0.0));
        if (rt.wettabilityEnabled) {
            rt.cellOmega.assign(cells.size(), 0.0);
            rt.cellOmegaHistory.assign(cells.size(), 0.0);
        }
    }
}

}  // namespace zan
