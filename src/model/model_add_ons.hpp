#pragma once
// The cell model's add-ons of this build: the chemical-flood histories, heat loss to the bounding
// rock, analytic aquifers (model/aquifer.hpp), the geomechanics factors, the microbial histories and
// the block heaters. The model keeps one of each, in this order, which is the order of their restart
// records (the heaters write none); a run driver replaces an empty one by a set-up one.
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "model/aquifer.hpp"
#include "model/model_add_on.hpp"

namespace zan {

struct ChemFloodSetup;

// One top or bottom face of a thermal run that loses heat to the bounding rock.
struct HeatLossFace {
    std::int32_t cell = 0;
    double area = 0.0;                // m2
    double conductivity = 0.0;        // W/(m K) of the bounding rock
    double diffusivity = 0.0;         // m2/s of the bounding rock
    double initialTemperature = 0.0;  // K
    double previousRise = 0.0;        // temperature rise of the previous step, K
    double previousIntegral = 0.0;    // heat integral of the previous step
    double startThreshold = 0.0;      // K; the face starts once |T - T0| exceeds it
    double startTime = -1.0;          // s on the heat-loss clock; negative while inactive
};

// One heated block of a thermal run (*HEATR, *UHTR, *TMPSET, *AUTOHEATER, *AUTOCOOLER).
struct Heater {
    std::int32_t cell = 0;        // active-cell index
    double rate = 0.0;            // constant rate, W (negative cools)
    double transfer = 0.0;        // transfer coefficient, W/K (signed)
    double setTemperature = 0.0;  // K
    bool autoHeater = false;
    bool autoCooler = false;
};

// Largest adsorption of polymer and surfactant, largest alkaline concentration and the STARS-type
// adsorption histories, per cell; they only grow at each saved time level.
// The processes are those of the model's process record, which must outlive the add-on.
class ChemHistories final : public ModelAddOn {
  public:
    explicit ChemHistories(const ChemFloodSetup& chem) : chem_(&chem) {}
    // Sizes the histories of the record's processes for `cells` cells, all 0.
    void size(std::size_t cells);

    void saveTimeLevel(const AddOnContext& model) override;
    void writeRestart(RestartRecordWriter& out) const override;
    void readRestart(const RestartRecordReader& in) override;

    std::vector<double> adsHist;                   // largest polymer adsorption per cell
    std::vector<double> surfAdsHist;               // largest surfactant adsorption per cell
    std::vector<double> alkHist;                   // largest alkali concentration per cell
    std::vector<std::vector<double>> adsCompHist;  // per STARS-type adsorbing component, per cell

  private:
    const ChemFloodSetup* chem_;
};

// Heat loss of thermal runs through the top and bottom faces (Vinsome-Westerveld): the faces with
// their profile state, the heat-loss clock and the loss rate of the last accepted step.
class HeatLossAddOn final : public ModelAddOn {
  public:
    HeatLossAddOn() = default;
    explicit HeatLossAddOn(std::vector<HeatLossFace> faces) : faces(std::move(faces)) {}

    bool hasCellTerms() const override { return !faces.empty(); }  // asked at every assembly
    void addCellTerms(const AddOnContext& model, double dt, CellTermSink& sink) const override;
    void acceptStep(const AddOnContext& model, double dt) override;
    void writeRestart(RestartRecordWriter& out) const override;
    void readRestart(const RestartRecordReader& in) override;
    void report(std::vector<AddOnReport>& values) const override;

    std::vector<HeatLossFace> faces;
    double clock = 0.0;  // s since the start of the run
    double rate = 0.0;   // W, of the last accepted step
};

// Geomechanics coupling: the pore-volume factor gmA + gmB p and the porosity and permeability
// multipliers of the step and of the next step, per cell. The cell model's evaluation and fluxes
// read them, the cell output reports them; an empty array means no coupling (factor 1).
class GeomechanicsAddOn final : public ModelAddOn {
  public:
    void writeRestart(RestartRecordWriter& out) const override;
    void readRestart(const RestartRecordReader& in) override;
    // A step starts: the multipliers of the next step, when there are any, become the step's.
    void startStep();

    std::vector<double> gmA;  // pore-volume factor = gmA + gmB p; empty: the rock compressibility
    std::vector<double> gmB;
    std::vector<double> poroFac;  // porosity multipliers of the step; empty = 1
    std::vector<double> permFac;  // permeability multipliers of the step; empty = 1
    std::vector<double> poroNext;
    std::vector<double> permNext;
};

// MEOR: the flow velocity per cell and the largest product value per cell (irreversible adsorption).
// The MEOR process is the model's process record's, which must outlive the add-on.
class MicrobialHistories final : public ModelAddOn {
  public:
    explicit MicrobialHistories(const ChemFloodSetup& chem) : chem_(&chem) {}

    void saveTimeLevel(const AddOnContext& model) override;
    // Sums the reaction sources of the accepted step (MEOR growth, kinetic minerals, STARS-type
    // reactions) into `reacted`.
    void acceptStep(const AddOnContext& model, double dt) override;
    void writeRestart(RestartRecordWriter& out) const override;
    void readRestart(const RestartRecordReader& in) override;

    std::vector<double> meorVel;    // MEOR flow velocity per cell
    std::vector<double> meorPHist;  // largest MEOR product value per cell
    // Mass of each equation's quantity formed by the growth sources in the last accepted step (kg,
    // one entry per equation; empty without reactions). The run's mass balance counts it as inflow.
    std::vector<double> reacted;

  private:
    const ChemFloodSetup* chem_;
};

// Block heaters of the current schedule entry: each adds its heat rate to the energy equation of its
// cell in thermal runs. Every schedule entry installs its own set, so the heaters write no restart
// records; the rate of the last accepted step is a report value.
class HeaterAddOn final : public ModelAddOn {
  public:
    HeaterAddOn() = default;
    explicit HeaterAddOn(std::vector<Heater> heaters) : heaters_(std::move(heaters)) {}

    bool hasCellTerms() const override { return !heaters_.empty(); }
    void addCellTerms(const AddOnContext& model, double dt, CellTermSink& sink) const override;
    void acceptStep(const AddOnContext& model, double dt) override;
    void report(std::vector<AddOnReport>& values) const override;

    const std::vector<Heater>& heaters() const noexcept { return heaters_; }
    double rate() const noexcept { return rate_; }  // W into the cells, of the last accepted step

  private:
    std::vector<Heater> heaters_;
    double rate_ = 0.0;
};

}  // namespace zan
