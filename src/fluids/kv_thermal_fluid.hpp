#pragma once
// The fluid of K-value thermal cases (*MODEL *KVTHERMAL): water (component 0) and up to five
// oleic or gaseous-only components whose gas-liquid split follows K-value correlations in pressure
// and temperature. Up to three phases: aqueous (pure water), oleic and gas. The last primary
// variable of a cell is the specific enthalpy of the mixture; the temperature follows from it.
//
// All values SI. Phase splits are mole-based, the cell's variables and the property record
// mass-based. The helpers are templates over the derivative count M, so the temperature solves can
// differentiate with respect to T (and the gas fraction) alone.
#include <array>
#include <cstdint>
#include <vector>

#include "core/ad.hpp"
#include "core/fluid_spec.hpp"
#include "fluids/fluid_model.hpp"
#include "fluids/steam_fluid.hpp"

namespace zan {

// Largest component count of the fluid.
inline constexpr int kKvMaxComponents = 6;

// What the last primary variable of a cell holds, by the cell's phase state: the specific enthalpy
// of the mixture, or the gas saturation where a gas stands beside a liquid (boiling cells, whose
// enthalpy moves the gas saturation by large amounts across a small range).
// kKvEnthalpyVariable also marks a cell without gas, kKvGasOnly one with gas only: a cell whose gas
// forms beside a liquid starts from the boundary it came from (Sg 0 or 1).
inline constexpr std::uint8_t kKvEnthalpyVariable = 0;
inline constexpr std::uint8_t kKvGasSaturationVariable = 1;
inline constexpr std::uint8_t kKvGasOnly = 2;

// A phase split, mole-based. The composition of an absent oleic phase is its incipient one, and
// the gas composition of a state without gas the incipient gas.
template <int M>
struct KvSplit {
    AD<M> W{}, L{}, V{};  // aqueous, oleic and gas moles per mole of mixture
    std::array<AD<M>, kKvMaxComponents> x{};
    std::array<AD<M>, kKvMaxComponents> y{};
    bool aqueous = false, oleic = false, gas = false;
    // 0 no gas; 1 aqueous, oleic and gas; 2 aqueous and gas; 3 oleic and gas; 4 gas only.
    int kind = 0;
    double T = 0.0;
};

template <int N>
class KvThermalFluid : public FluidModel<N> {
  public:
    using Value = AD<N>;
    using Props = PhaseProps<N>;
    using typename FluidModel<N>::SurfaceFactors;

    // Throws std::runtime_error when the component data cannot make a fluid of N - 1 components.
    // With `gasSaturationVariable` a cell with gas beside a liquid takes its gas saturation as its
    // last variable (kKvGasSaturationVariable); without it every cell keeps the enthalpy.
    explicit KvThermalFluid(KvComponentTable table, bool gasSaturationVariable = false);

    int numComponents() const override { return nc_; }
    const std::vector<FluidComponent>& components() const override { return list_; }
    bool hasPhase(int) const override { return true; }
    void flash(int region, const Value& p, const Value z[N], const Value& t, Props& out) const override;
    void evaluate(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                  Value sat[3]) const override;
    std::uint8_t variableKind(std::uint8_t state, int index) const override;
    bool updatePhaseState(int region, double x[N], std::uint8_t& state, double eps) const override;
    bool updateCellPhaseState(int cell, int region, double x[N], std::uint8_t& state,
                              double eps) const override;
    void resizeCache(int cells) override { switchCount_.resize(cells); }
    void resetCache() override { switchCount_.clear(); }
    // How far below zero (or above one) the gas saturation of a cell that switched before goes
    // before the gas (or the liquid) vanishes.
    static constexpr double kVanishSaturationMargin = 0.001;
    bool usesPhaseStates() const override { return true; }
    bool temperatureDerived(std::uint8_t) const override { return true; }
    Value temperature(int region, const double x[N], std::uint8_t state) const override;
    // The state of the cell's variables (0 without the gas-saturation variable); a cell with gas
    // beside a liquid gets its gas saturation as variable.
    void initialState(int region, double* x, std::uint8_t& state) const override;
    bool hasSteam() const override { return true; }
    double injectionEnthalpy(int region, double temperature, double quality) const override;
    void injectionProperties(int region, const Value& p, double enthalpy, Props& out) const override;
    std::vector<SurfaceFactors> surfaceVolumeFactors(int region, const double* weights) const override;
    void surfaceDensities(int region, double& oil, double& water, double& gas) const override;

    const KvComponentTable& table() const noexcept { return table_; }

    // ---- Correlations ---------------------------------------------------------------------------

    // K-value of component i (0 for a gaseous-only component, whose K is +infinity).
    template <int M>
    AD<M> kValue(int i, const AD<M>& p, const AD<M>& T) const;
    // The plain K-value, +infinity for a gaseous-only component.
    double plainKValue(int i, double p, double T) const;
    // Liquid molar density of component i, mol/m3.
    template <int M>
    AD<M> liquidMolarDensity(int i, const AD<M>& p, const AD<M>& T) const;
    // Integral of a heat-capacity polynomial from tref to T, J/mol.
    template <int M>
    static AD<M> componentEnthalpy(const std::array<double, 5>& c, const AD<M>& T, double tref);
    // Liquid and gas molar enthalpies of component i at T, J/mol.
    template <int M>
    void molarEnthalpies(int i, const AD<M>& T, AD<M>& hl, AD<M>& hg) const;

    // ---- Phase split ----------------------------------------------------------------------------

    // Vapour fraction of plain mole fractions z and K-values (0 or +infinity allowed) of n components.
    static double solveRachfordRice(const double* z, const double* K, int n);
    // The Rachford-Rice function at a fixed V, with the derivatives of z and K.
    template <int M>
    static AD<M> rachfordRiceDerivatives(const AD<M>* z, const AD<M>* K, const double* Kplain, int n,
                                         double V);
    template <int M>
    void split(const AD<M>& p, const AD<M>& T, const AD<M>* z, KvSplit<M>& s) const;

    // ---- Properties at a known temperature ------------------------------------------------------

    void phaseProperties(const Value& p, const Value& T, const KvSplit<N>& s, Props& out, Value sat[3],
                         const Value* w = nullptr) const;

    // ---- Energy variable ------------------------------------------------------------------------

    void evaluateWithEnergy(const Value& p, const Value* w, const Value& h, Props& out, Value sat[3],
                            Value& T) const;
    Value solveTemperature(const Value& p, const Value* z, const Value& mbar, const Value& h, double tLo,
                           double tHi, KvSplit<N>& s) const;
    // Temperature and gas fraction of a state of kind 1, 2 or 3 that matches the enthalpy; `jacobian`
    // gets dR2/dT, dR2/dV, dR1/dT, dR1/dV at the last evaluation.
    bool solveConstrainedState(int kind, double p, const double* z, double mbar, double h, double& T,
                               double& V, std::array<double, 4>& jacobian, bool fresh) const;
    template <int M>
    AD<M> stateResidual(int kind, const AD<M>& p, const AD<M>& T, const AD<M>* z, const AD<M>& V,
                        KvSplit<M>& s) const;
    template <int M>
    AD<M> mixtureEnthalpy(const AD<M>& T, const KvSplit<M>& s) const;

    // A cell's primary variables from pressure, temperature, saturations and the oleic and gas mole
    // fractions (one per component); `out` gets nc + 1 values.
    void initialVariables(double p, double T, double sw, double so, double sg, const double* xo,
                          const double* yg, double* out) const;

    // The specific enthalpy at which the mixture of pressure p and mass fractions w (nc entries)
    // has the gas saturation sg; for sg 0 or 1 the boundary of the region where gas and a liquid
    // coexist, taken inside it, or outside with `outside`. `sgFound` gets the saturation there.
    double enthalpyAtGasSaturation(const Value& p, const Value* w, double sg, double& sgFound,
                                   bool outside = false) const;
    bool gasSaturationVariable() const noexcept { return gasSaturationVariable_; }

  private:
    // The K-values of all components at (p, T), AD and plain (+infinity for gaseous-only ones).
    template <int M>
    void kValues(const AD<M>& p, const AD<M>& T, AD<M>* K, double* Kplain) const;
    template <int M>
    void completeCompositions(const AD<M>* K, const double* Kplain, KvSplit<M>& s, bool aqueous) const;
    template <int M>
    void incipientOleicComposition(const AD<M>* K, const double* Kplain, KvSplit<M>& s) const;
    bool volatileComponent(int i) const;
    // Mole fractions and molar mass of the mixture from mass fractions.
    template <int M>
    void moleFractions(const AD<M>* w, AD<M>* z, AD<M>& mbar) const;

    // The evaluation made by the last temperature() call on this thread: evaluate() of the same
    // variables on the same fluid takes it instead of solving the temperature a second time.
    struct Memo {
        std::uint64_t fluid = 0;
        std::array<double, N> x{};
        std::uint8_t state = 0;
        Props props;
        std::array<Value, 3> sat{};
        bool valid = false;
    };
    static Memo& memo();
    // Evaluates the variables of one cell into `out` and `sat` and returns the temperature.
    Value evaluateVariables(const double x[N], std::uint8_t state, Props& out, Value sat[3]) const;

    KvComponentTable table_;
    std::uint64_t id_ = 0;  // tells this fluid's memo entries from those of other fluids
    int nc_ = 0;
    std::vector<FluidComponent> list_;
    bool gasSaturationVariable_ = false;
    mutable CellSwitchCounters switchCount_;
};

}  // namespace zan
