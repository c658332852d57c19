// The N-free part of the cell model.
#include "model/model_base.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "init/hysteresis_setup.hpp"

namespace zan {

ModelBase::ModelBase(const Grid& gridIn, UnknownLayout layoutIn, std::vector<SatTable> tables,
                     std::vector<CellStatic> cellRecords, const ModelOptions& optionsIn)
    : grid(gridIn),
      cells(std::move(cellRecords)),
      options(optionsIn),
      satTables_(std::move(tables)),
      nComponents(layoutIn.componentCount()),
      layout_(std::move(layoutIn)) {
    auto chemHistories = std::make_unique<ChemHistories>(chem);
    chemHistories_ = chemHistories.get();
    placeAddOn(nullptr, std::move(chemHistories));
    installHeatLoss(nullptr);
    installAquifers(nullptr);
    auto geomechanics = std::make_unique<GeomechanicsAddOn>();
    geomechanics_ = geomechanics.get();
    placeAddOn(nullptr, std::move(geomechanics));
    auto microbial = std::make_unique<MicrobialHistories>(chem);
    microbial_ = microbial.get();
    placeAddOn(nullptr, std::move(microbial));
    installHeaters(nullptr);
}

ModelAddOn* ModelBase::placeAddOn(ModelAddOn* slot, std::unique_ptr<ModelAddOn> addOn) {
    ModelAddOn* placed = addOn.get();
    auto at = std::find_if(addOns_.begin(), addOns_.end(), [&](const auto& a) { return a.get() == slot; });
    if (slot != nullptr && at != addOns_.end())
        *at = std::move(addOn);
    else
        addOns_.push_back(std::move(addOn));
    return placed;
}

void ModelBase::installHeatLoss(std::unique_ptr<HeatLossAddOn> addOn) {
    if (!addOn) addOn = std::make_unique<HeatLossAddOn>();
    HeatLossAddOn* placed = addOn.get();
    placeAddOn(heatLoss_, std::move(addOn));
    heatLoss_ = placed;
}

void ModelBase::installAquifers(std::unique_ptr<AquiferAddOn> addOn) {
    if (!addOn) addOn = std::make_unique<AquiferAddOn>();
    AquiferAddOn* placed = addOn.get();
    placeAddOn(aquifers_, std::move(addOn));
    aquifers_ = placed;
}

void ModelBase::installHeaters(std::unique_ptr<HeaterAddOn> addOn) {
    if (!addOn) addOn = std::make_unique<HeaterAddOn>();
    HeaterAddOn* placed = addOn.get();
    placeAddOn(heaters_, std::move(addOn));
    heaters_ = placed;
}

void ModelBase::installAddOn(std::unique_ptr<ModelAddOn> addOn) {
    if (!addOn) throw std::invalid_argument("installAddOn: no add-on");
    placeAddOn(nullptr, std::move(addOn));
}

std::vector<AddOnReport> ModelBase::addOnReport() const {
    std::vector<AddOnReport> values;
    for (const auto& a : addOns_) a->report(values);
    return values;
}

ModelBase::~ModelBase() = default;

void ModelBase::restoreTimeLevel() {
    x = level_.xOld;
    state = level_.stateOld;
    const std::size_t n = std::min(wells.size(), level_.bhpOld.size());
    for (std::size_t w = 0; w < n; ++w) wells[w].bhp = level_.bhpOld[w];
}

void ModelBase::setCellState(std::vector<double> values, std::vector<std::uint8_t> states) {
    const auto n = static_cast<std::size_t>(layout_.n);
    if (states.size() != cells.size() || values.size() != states.size() * n)
        throw std::runtime_error("Model: the cell state must hold " + std::to_string(n) +
                                 " unknowns and one phase state per active cell");
    x = std::move(values);
    state = std::move(states);
}

void ModelBase::setUnknown(std::size_t index, double value) {
    x.at(index) = value;
}

void ModelBase::startNewtonSolve() {
    std::fill(upwind.begin(), upwind.end(), std::int8_t{0});
    velocityUpdates = 0;
}

void ModelBase::restoreDissolutionReferences(std::vector<double> rs, std::vector<double> rv) {
    level_.rsRef = std::move(rs);
    level_.rvRef = std::move(rv);
}

bool ModelBase::evaluatedAtCurrentState() const noexcept {
    return evaluatedAt_.valid && evaluatedAt_.x.size() == x.size() && evaluatedAt_.state == state &&
           (x.empty() || std::memcmp(evaluatedAt_.x.data(), x.data(), x.size() * sizeof(double)) == 0);
}

void ModelBase::keepEvaluationKey() {
    evaluatedAt_.x = x;
    evaluatedAt_.state = state;
    evaluatedAt_.valid = true;
}

void ModelBase::setEndPoints(std::vector<EndPoints> points) {
    if (!points.empty() && points.size() != cells.size()) throw std::runtime_error("setEndPoints: size");
    endPoints_ = std::move(points);
    invalidateCellProperties();
}

void ModelBase::restoreHysteresis(std::vector<HysteresisState> states) {
    if (!states.empty() && states.size() != cells.size()) throw std::runtime_error("restoreHysteresis: size");
    hyst_ = std::move(states);
    invalidateCellProperties();
}

void ModelBase::setHysteresis(std::vector<HysteresisState> states,
                              const HysteresisOptions& hysteresisOptions) {
    hystOptions_ = hysteresisOptions;
    if (!states.empty() && states.size() != cells.size()) throw std::runtime_error("setHysteresis: size");
    hyst_ = std::move(states);
    // Checked look-ups of the drainage and imbibition table sets of every cell.
    initialiseHysteresis(hystOptions_, satTables_, cells, hyst_);
    invalidateCellProperties();
}

}  // namespace zan
