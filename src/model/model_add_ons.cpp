// The add-ons of the cell model.
#include "model/model_add_ons.hpp"
#include "model/add_on_report_arrays.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "core/ad.hpp"
#include "core/report_catalog.hpp"
#include "core/stars_mechanisms.hpp"
#include "grid/cell_static.hpp"
#include "model/assembly_heat_terms.hpp"
#include "model/chem_flood_setup.hpp"

namespace zan {

// Keeps what the cell model must remember between steps and adds heat exchange to the energy
// equation. During an assembly, heat-loss faces and heaters turn a rate that depends on cell
// temperature into a residual value and derivatives through one shared helper. After an accepted
// step their rates are computed again from the end-of-step temperatures, and reaction sources are
// totalled, both over the ranks. Saved time levels only raise the adsorption histories. Restart
// state travels as plain arrays or as packed elements, and packed elements are read back into
// faces or connections that are already set up in the same number.
ModelAddOn::~ModelAddOn() = default;

namespace {

// Heat-loss faces and aquifer connections are stored as fixed little-endian elements, independent of
// the in-memory records:
//   heat-loss face (72 bytes): int32 cell, 4 reserved bytes (written 0, ignored on reading), then the
//     doubles area, conductivity, diffusivity, initial temperature, previous rise, previous integral,
//     start threshold and start time;
//   aquifer connection (80 bytes): int32 cell, int32 aquifer, then the doubles fraction, initial
//     pressure, temperature, cumulative influx W, aquifer pressure, previous cell pressure, cumulative
//     mass, cumulative energy and last influx rate.
constexpr std::uint64_t kHeatLossElementSize = 72;
// Both sizes follow from the layouts above: 4 + 4 + 8 * 8 = 72 and 4 + 4 + 9 * 8 = 80. Adding a
// stored field means changing the size, the writer and the reader together, since the size is also
// the stride between elements on reading.
constexpr std::uint64_t kAquiferElementSize = 80;

// Appends fields to one growing byte array without any padding, so the order of the put calls is
// the layout of the element.
class ElementWriter {
  public:
    void putInt32(std::int32_t v) { putWord(static_cast<std::uint32_t>(v), 4); }
    void putDouble(double v) { putWord(std::bit_cast<std::uint64_t>(v), 8); }
    std::vector<std::uint8_t> bytes;

  private:
    void putWord(std::uint64_t v, int width) {
        // Shifting puts the lowest byte first whatever the byte order of the host: the int32 value
        // 72 becomes 48 00 00 00 in hex, and -1 becomes four FF bytes.
        for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// Mirror of ElementWriter: each call decodes a field and moves on by its width. It holds a bare
// pointer and no end, so the caller must supply a whole element and keep the bytes alive while
// reading.
class ElementReader {
  public:
    explicit ElementReader(const std::uint8_t* p) : at(p) {}
    std::int32_t int32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word(4))); }
    double real() { return std::bit_cast<double>(word(8)); }
    void skip(std::size_t n) { at += n; }

  private:
    std::uint64_t word(int width) {
        std::uint64_t v = 0;
        // The byte is widened to 64 bits before the shift; the upper bytes of a double would not
        // fit into a shifted int.
        for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
        at += width;
        return v;
    }
    const std::uint8_t* at;
};

// history[c] = max(history[c], values[c]) over the cells both hold.
void raiseHistory(std::vector<double>& history, const std::vector<double>& values) {
    const std::size_t n = std::min(history.size(), values.size());
    // A NaN in values leaves the history as it was, because std::max returns its first argument
    // when the comparison is false.
    for (std::size_t c = 0; c < n; ++c) history[c] = std::max(history[c], values[c]);
}

}  // namespace

// ---- chemical-flood histories ---------------------------------------------------------------------

void ChemHistories::size(std::size_t cells) {
    // This size is also what a restart record must match, so the histories have to be sized before
    // readRestart. The surfactant history is left untouched without an enabled surfactant, and an
    // empty history is skipped when a time level is saved.
    adsHist.assign(cells, 0.0);
    if (chem_->surfactant.enabled) surfAdsHist.assign(cells, 0.0);
    alkHist.assign(cells, 0.0);
    adsCompHist.assign(chem_->stars ? chem_->stars->adsorption.size() : 0, std::vector<double>(cells, 0.0));
}

void ChemHistories::saveTimeLevel(const AddOnContext& model) {
    const ChemFloodSetup& chem = *chem_;
    std::vector<double> values;
    // With desorption allowed the adsorption may fall again, so no maximum is kept for the
    // polymer.
    if (chem.polymerOn() && !chem.polymer.desorption && !adsHist.empty()) {
        model.gather(CellQuantity::AdsorbedPolymer, 0, values);
        raiseHistory(adsHist, values);
    }
    if (chem.surfactantOn() && !surfAdsHist.empty()) {
        model.gather(CellQuantity::AdsorbedSurfactant, 0, values);
        raiseHistory(surfAdsHist, values);
    }
    for (std::size_t k = 0; k < adsCompHist.size() && k < 8; ++k) {
        if (adsCompHist[k].empty()) continue;
        model.gather(CellQuantity::Adsorbed, static_cast<int>(k), values);
        raiseHistory(adsCompHist[k], values);
    }
    // The alkali concentration is itself a primary variable of the cell, so it is gathered as an
    // unknown; the index test keeps the request within the cell's N unknowns.
    if (chem.alkalineOn() && chem.alkalineIndex >= 0 && chem.alkalineIndex < model.unknowns() &&
        !alkHist.empty()) {
        model.gather(CellQuantity::Unknown, chem.alkalineIndex, values);
        raiseHistory(alkHist, values);
    }
    // Irreversible low-salinity wettability: the weight never falls below the largest saved one.
    if (chem.geochem && chem.geochem->wettabilityEnabled && chem.geochem->wettabilityIrreversible)
        raiseHistory(chem.geochem->cellOmegaHistory, chem.geochem->cellOmega);
}

// Histories that are not in use are still written, as empty records. The component records count
// from 1, so adsCompHist[0] goes to model.adsCompHist.1. The wettability weights live in the
// process record's geochemistry state, not in this object.
void ChemHistories::writeRestart(RestartRecordWriter& out) const {
    out.doubles("model.adsHist", adsHist);
    out.doubles("model.surfAdsHist", surfAdsHist);
    out.doubles("model.alkHist", alkHist);
    // One record per STARS-type adsorbing component, only in runs that have them.
    for (std::size_t k = 0; k < adsCompHist.size(); ++k)
        out.doubles("model.adsCompHist." + std::to_string(k + 1), adsCompHist[k]);
    if (chem_->geochem && chem_->geochem->wettabilityEnabled) {
        out.doubles("geo.wetOmega", chem_->geochem->cellOmega);
        out.doubles("geo.wetHist", chem_->geochem->cellOmegaHistory);
    }
}

namespace {

// A per-cell wettability weight record: present, one entry per cell, each in [0, 1].
void readWeights(const RestartRecordReader& in, const std::string& name, std::vector<double>& weights) {
    if (!in.has(name)) in.fail("the case uses wettability alteration but the restart file has no " + name);
    const std::vector<double> v = in.doubles(name);
    // The weights must already have their per-cell size here, as that size is the reference for
    // the record.
    if (v.size() != weights.size()) in.fail(name + " size differs");
    for (const double w : v)
        if (!(w >= 0.0 && w <= 1.0)) in.fail(name + " record is corrupt");
    // Assigned only after every entry has passed, so a rejected record leaves the weights
    // unchanged. The negated range test above also rejects NaN, which fails both comparisons.
    weights = v;
}

}  // namespace

// A flood history that is missing or of another size keeps its present values, whereas a missing
// or unfit wettability record stops the restart.
void ChemHistories::readRestart(const RestartRecordReader& in) {
    in.doublesInto("model.adsHist", adsHist);
    in.doublesInto("model.surfAdsHist", surfAdsHist);
    in.doublesInto("model.alkHist", alkHist);
    for (std::size_t k = 0; k < adsCompHist.size(); ++k)
        in.doublesInto("model.adsCompHist." + std::to_string(k + 1), adsCompHist[k]);
    if (chem_->geochem && chem_->geochem->wettabilityEnabled) {
        readWeights(in, "geo.wetOmega", chem_->geochem->cellOmega);
        readWeights(in, "geo.wetHist", chem_->geochem->cellOmegaHistory);
    }
}

namespace {

// Adds sign * f(T) of a cell, a function of the cell temperature, to the energy equation. f is
// evaluated once per unknown with that unknown's derivative of T: each derivative is computed element
// by element, exactly as on the cell's full derivative vector.
class EnergyTerm {
  public:
    // The two work arrays are allocated once and reused for each cell, so one object serves a
    // whole loop over faces or heaters.
    explicit EnergyTerm(int unknowns)
        : dT_(static_cast<std::size_t>(unknowns)), d_(static_cast<std::size_t>(unknowns)) {}

    template <class Rate>
    void add(CellTermSink& sink, std::size_t cell, int equation, double sign, const Rate& f) {
        // Fills dT_ with the derivatives of the temperature by the cell's unknowns, which the loop
        // below needs, so this call comes first.
        const double t = sink.temperature(cell, dT_.data());
        const double value = f(AD<1>(t)).value;
        for (std::size_t v = 0; v < dT_.size(); ++v) {
            AD<1> temperature(t);
            temperature.d[0] = dT_[v];
            // Chain rule: with sign -1, a slope f'(T) of 5 W/K and a temperature derivative of 2,
            // the entry becomes -10.
            d_[v] = sign * f(temperature).d[0];
        }
        sink.add(cell, equation, sign * value, d_.data());
    }

  private:
    std::vector<double> dT_;
    std::vector<double> d_;
};

}  // namespace

// ---- heat loss ----------------------------------------------------------------------------------------

void HeatLossAddOn::addCellTerms(const AddOnContext& model, double dt, CellTermSink& sink) const {
    const int e = model.energyEquation();
    if (e < 0) return;
    const std::size_t cells = model.cellCount();
    EnergyTerm term(model.unknowns());
    for (const HeatLossFace& face : faces) {
        // A face that has not started yet exchanges no heat and adds nothing to the matrix.
        if (face.startTime < 0.0) continue;
        if (face.cell < 0 || static_cast<std::size_t>(face.cell) >= cells)
            throw std::runtime_error("heat loss: cell index out of range");
        // The sign is +1 because the loss leaves the cell. The clock still stands at the start of
        // the step here, as it moves only in acceptStep, so the rate function receives it together
        // with dt.
        term.add(sink, static_cast<std::size_t>(face.cell), e, 1.0,
                 [&](const AD<1>& t) { return heatLossRate<1>(face, t, clock, dt); });
    }
}

void HeatLossAddOn::acceptStep(const AddOnContext& model, double dt) {
    // The clock value at the end of the step; the member itself keeps the old time until the last
    // statement.
    const double tNew = clock + dt;
    if (model.energyEquation() >= 0 && !faces.empty()) {
        rate = 0.0;
        // Every face's history moves on; the rate is the own cells' faces', added over the ranks.
        const std::size_t owned = model.ownedCells();
        for (HeatLossFace& f : faces) {
            const double theta =
                model.cellValue(CellQuantity::Temperature, 0, static_cast<std::size_t>(f.cell)) -
                f.initialTemperature;
            // An idle face only watches its temperature. With a threshold of 0.1 K a change of
            // 0.05 K leaves it idle, while -0.2 K starts it, since cooling counts too. The
            // starting step adds no loss: the elapsed time is still zero, and the depth d computed
            // below would be a zero divisor.
            if (f.startTime < 0.0) {
                if (std::fabs(theta) > f.startThreshold) {
                    f.startTime = tNew;
                    f.previousRise = 0.0;
                    f.previousIntegral = 0.0;
                }
                continue;
            }
            // Vinsome-Westerveld profile (theta + p z + q z^2) exp(-z/d) in the bounding rock.
            const double d = 0.5 * std::sqrt(f.diffusivity * (tNew - f.startTime));
            // Both d and g are divisors below, so the step length and the diffusivity must be
            // above zero.
            const double g = f.diffusivity * dt;
            // Uses the rise of the previous step, so it must be read before previousRise is
            // overwritten further down; the same holds for previousIntegral in p.
            const double dTheta = theta - f.previousRise;
            const double p =
                (theta * g / d + f.previousIntegral - d * d * d * dTheta / g) / (3.0 * d * d + g);
            // Example for the first step after the start, with theta = 10, diffusivity 1e-6 and dt
            // = 4e6: d = 1, g = 4, p = (40 - 2.5) / 7 = 5.357 and q = (10.714 - 10 + 2.5) / 2 =
            // 1.607.
            const double q = (2.0 * p * d - theta + d * d * dTheta / g) / (2.0 * d * d);
            // theta / d - p is the negative slope of the profile at z = 0, hence the heat flux
            // into the rock. Faces in cells of other ranks are left out so that the sum over the
            // ranks counts each face once.
            if (static_cast<std::size_t>(f.cell) < owned) rate += f.conductivity * f.area * (theta / d - p);
            f.previousRise = theta;
            // The integral of the profile over depth. It grows by exactly g * (theta / d - p), so
            // stored heat and lost heat agree: in the example above it goes from 0 to 18.571,
            // which is 4 * 4.643.
            f.previousIntegral = theta * d + p * d * d + 2.0 * q * d * d * d;
        }
        std::vector<double> total{rate};
        model.sumOverRanks(total);
        rate = total[0];
    }
    // Advances also without faces or an energy equation, so start times always refer to the whole
    // run.
    clock = tNew;
}

void HeatLossAddOn::writeRestart(RestartRecordWriter& out) const {
    ElementWriter w;
    w.bytes.reserve(static_cast<std::size_t>(kHeatLossElementSize) * faces.size());
    for (const HeatLossFace& f : faces) {
        w.putInt32(f.cell);
        w.putInt32(0);
        // The order of this list is the file layout; readRestart takes the fields back in the same
        // sequence.
        for (double v : {f.area, f.conductivity, f.diffusivity, f.initialTemperature, f.previousRise,
                         f.previousIntegral, f.startThreshold, f.startTime})
            w.putDouble(v);
    }
    out.elements("model.heatLoss", kHeatLossElementSize, w.bytes);
    out.doubles("model.hlTime", {clock});
    out.doubles("model.hlRate", {rate});
}

// The faces must be set up beforehand, since only their number is compared. Each stored element
// then replaces the whole face, geometry and rock properties included, not just its profile state.
void HeatLossAddOn::readRestart(const RestartRecordReader& in) {
    const std::vector<std::uint8_t> bytes = in.elements("model.heatLoss", kHeatLossElementSize);
    const std::size_t count = bytes.size() / static_cast<std::size_t>(kHeatLossElementSize);
    if (count != faces.size()) in.fail("heat-loss faces differ");
    for (std::size_t i = 0; i < count; ++i) {
        ElementReader r(bytes.data() + i * kHeatLossElementSize);
        HeatLossFace& f = faces[i];
        f.cell = r.int32();
        r.skip(4);
        f.area = r.real();
        f.conductivity = r.real();
        f.diffusivity = r.real();
        f.initialTemperature = r.real();
        f.previousRise = r.real();
        f.previousIntegral = r.real();
        f.startThreshold = r.real();
        f.startTime = r.real();
    }
    clock = in.real("model.hlTime");
    rate = in.real("model.hlRate");
}

void HeatLossAddOn::report(std::vector<AddOnReport>& values) const {
    values.push_back({"heat loss rate", rate});
}

// ---- block heaters -------------------------------------------------------------------------------------

namespace {

// Returns the heater it was given, so the check can stand inside the expression that uses the cell
// index.
const Heater& checkedHeater(const Heater& heater, std::size_t cells) {
    if (heater.cell < 0 || static_cast<std::size_t>(heater.cell) >= cells)
        throw std::runtime_error("heater: cell index out of range");
    return heater;
}

}  // namespace

void HeaterAddOn::addCellTerms(const AddOnContext& model, double /*dt*/, CellTermSink& sink) const {
    const int e = model.energyEquation();
    if (e < 0) return;
    const std::size_t cells = model.cellCount();
    EnergyTerm term(model.unknowns());
    // The rate goes into the cell, so the residual takes it with a minus sign.
    for (const Heater& heater : heaters_)
        term.add(sink, static_cast<std::size_t>(checkedHeater(heater, cells).cell), e, -1.0,
                 [&](const AD<1>& t) { return heaterRate<1>(heater, t); });
}

void HeaterAddOn::acceptStep(const AddOnContext& model, double /*dt*/) {
    // Reset before the early return, so a run without an energy equation reports 0 rather than an
    // older rate.
    rate_ = 0.0;
    if (model.energyEquation() < 0) return;
    const std::size_t cells = model.cellCount();
    const std::size_t owned = model.ownedCells();
    for (const Heater& heater : heaters_) {
        const auto cell = static_cast<std::size_t>(checkedHeater(heater, cells).cell);
        // Only the value is needed here, so the temperature goes in without derivatives.
        if (cell < owned)
            rate_ += heaterRate<1>(heater, AD<1>(model.cellValue(CellQuantity::Temperature, 0, cell))).value;
    }
    std::vector<double> total{rate_};
    model.sumOverRanks(total);
    rate_ = total[0];
}

void HeaterAddOn::report(std::vector<AddOnReport>& values) const {
    if (!heaters_.empty()) values.push_back({"heater rate", rate_});
}

// ---- analytic aquifers: restart records (the terms are in aquifer.cpp) ---------------------------

void AquiferAddOn::writeRestart(RestartRecordWriter& out) const {
    // A case without aquifers writes no record at all, and readRestart likewise returns before
    // looking for one.
    if (connections.empty()) return;
    ElementWriter w;
    w.bytes.reserve(static_cast<std::size_t>(kAquiferElementSize) * connections.size());
    for (const AquiferConnection& a : connections) {
        w.putInt32(a.cell);
        w.putInt32(a.aquifer);
        for (double v : {a.fraction, a.initialPressure, a.temperature, a.cumulativeVolume, a.aquiferPressure,
                         a.startPressure, a.cumulativeMass, a.cumulativeEnergy, a.lastRate})
            w.putDouble(v);
    }
    out.elements("model.aquifer", kAquiferElementSize, w.bytes);
    out.doubles("model.aqTime", {time});
}

void AquiferAddOn::readRestart(const RestartRecordReader& in) {
    if (connections.empty()) return;
    const std::string name = "model.aquifer";
    if (!in.has(name)) in.fail("the case has *AQUIFER but the restart file has no aquifer state");
    const std::vector<std::uint8_t> bytes = in.elements(name, kAquiferElementSize);
    const std::size_t count = bytes.size() / static_cast<std::size_t>(kAquiferElementSize);
    // Elements are matched to connections by position, so equal counts are required before any
    // connection is overwritten.
    if (count != connections.size()) in.fail("aquifer segments differ");
    for (std::size_t i = 0; i < count; ++i) {
        ElementReader r(bytes.data() + i * kAquiferElementSize);
        AquiferConnection& a = connections[i];
        a.cell = r.int32();
        a.aquifer = r.int32();
        a.fraction = r.real();
        a.initialPressure = r.real();
        a.temperature = r.real();
        a.cumulativeVolume = r.real();
        a.aquiferPressure = r.real();
        a.startPressure = r.real();
        a.cumulativeMass = r.real();
        a.cumulativeEnergy = r.real();
        a.lastRate = r.real();
    }
    time = in.real("model.aqTime");
}

// ---- geomechanics -------------------------------------------------------------------------------------

void GeomechanicsAddOn::writeRestart(RestartRecordWriter& out) const {
    out.doubles("model.gmA", gmA);
    out.doubles("model.gmB", gmB);
    out.doubles("model.poroFac", poroFac);
    out.doubles("model.permFac", permFac);
    out.doubles("model.poroNext", poroNext);
    out.doubles("model.permNext", permNext);
}

void GeomechanicsAddOn::startStep() {
    // Only the porosity array decides whether there is a next set. The next arrays are kept after
    // the copy, so without new values a later step starts with the same multipliers.
    if (poroNext.empty()) return;
    poroFac = poroNext;
    permFac = permNext;
}

void addReportArrays(const GeomechanicsAddOn& addOn, const std::vector<CellStatic>& cells,
                     ReportArrayList& list) {
    if (addOn.poroFac.empty() && addOn.poroNext.empty()) return;
    // The next step's multipliers take precedence when present. Porosity and permeability choose
    // separately, so one may come from the next set and the other from the current one.
    const std::vector<double>& poro = addOn.poroNext.empty() ? addOn.poroFac : addOn.poroNext;
    const std::vector<double>& perm = addOn.permNext.empty() ? addOn.permFac : addOn.permNext;
    std::vector<double> porosity(cells.size(), 0.0), permeability(cells.size(), 1.0);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // A cell beyond the end of the array counts as factor 1: a porosity of 0.2 with multiplier
        // 0.9 is reported as 0.18, and without an entry as 0.2.
        porosity[c] = (c < poro.size() ? poro[c] : 1.0) * cells[c].porosity;
        if (c < perm.size()) permeability[c] = perm[c];
    }
    list.addValues(report::kMineralPorosity, std::move(porosity));
    list.addValues(report::kMineralPermeabilityFactor, std::move(permeability));
}

// The arrays take whatever size the records have, including empty, which means no coupling.
void GeomechanicsAddOn::readRestart(const RestartRecordReader& in) {
    gmA = in.doubles("model.gmA");
    gmB = in.doubles("model.gmB");
    poroFac = in.doubles("model.poroFac");
    permFac = in.doubles("model.permFac");
    poroNext = in.doubles("model.poroNext");
    permNext = in.doubles("model.permNext");
}

// ---- microbial histories ------------------------------------------------------------------------------

void MicrobialHistories::saveTimeLevel(const AddOnContext& model) {
    if (!(chem_->meorOn() && chem_->meor.adsorptionIrreversible)) return;
    const std::size_t n = model.cellCount();
    // Growing keeps the maxima already held and gives new cells 0, so an empty array from a
    // restart gets its size here.
    if (meorPHist.size() != n) meorPHist.resize(n, 0.0);
    std::vector<double> values;
    model.gather(CellQuantity::MeorProduct, 0, values);
    raiseHistory(meorPHist, values);
}

void MicrobialHistories::acceptStep(const AddOnContext& model, double dt) {
    // Cleared first, so a run without reactions leaves it empty instead of holding an older step's
    // masses.
    reacted.clear();
    // The equations with reaction sources: the six MEOR components, the geochemistry block, whose
    // kinetic minerals release or take up components, and the components of STARS-type reactions.
    std::vector<int> equations;
    if (chem_->meorOn() && chem_->meorIndex >= 0)
        for (int k = 0; k < 6; ++k) equations.push_back(chem_->meorIndex + k);
    if (chem_->geochem && chem_->geochemIndex >= 0)
        for (int k = 0; k < chem_->geochemCount; ++k) equations.push_back(chem_->geochemIndex + k);
    // For these components the position in molarMasses is the equation number itself, with no
    // offset.
    if (chem_->stars && !chem_->stars->reactions.empty())
        for (std::size_t k = 0; k < chem_->stars->molarMasses.size(); ++k)
            equations.push_back(static_cast<int>(k));
    if (equations.empty()) return;
    reacted.assign(static_cast<std::size_t>(model.unknowns()), 0.0);
    std::vector<double> values;
    // The own cells' sources, added over the ranks.
    const std::size_t owned = model.ownedCells();
    for (const int equation : equations) {
        model.gather(CellQuantity::SourceMass, equation, values);
        double total = 0.0;
        for (std::size_t c = 0; c < std::min(owned, values.size()); ++c) total += values[c];
        // Assigned rather than added: the gathered source is the equation's whole source, so an
        // equation listed by two processes is still counted once. A total of 0.002 kg/s over 86400
        // s gives 172.8 kg; a net consumption comes out negative.
        reacted.at(static_cast<std::size_t>(equation)) = total * dt;
    }
    model.sumOverRanks(reacted);
}

void MicrobialHistories::writeRestart(RestartRecordWriter& out) const {
    out.doubles("model.meorVel", meorVel);
    out.doubles("model.meorPHist", meorPHist);
}

// The reacted masses are not part of the records; the next accepted step fills them again.
void MicrobialHistories::readRestart(const RestartRecordReader& in) {
    meorVel = in.doubles("model.meorVel");
    meorPHist = in.doubles("model.meorPHist");
}

}  // namespace zan
