#pragma once
// The porosity follow-up of a geochemistry run (*GCPOROPERM): porosity follows the mineral volume a
// cell gained or lost since its reference amounts, permeability the Kozeny-Carman ratio of the new
// porosity; both act from the next step on through the model's porosity and permeability factors.
#include <cstddef>
#include <vector>

namespace zan {

namespace chem {
struct GeochemRuntime;
}
class GeomechanicsAddOn;

// What the follow-up reads and writes of the model: its cell count, the property update that
// brings the equilibrium results up to date, one unknown of a cell, a cell's static porosity, and
// the four factor vectors (those of the step and those of the next step).
class MineralPorosityHost {
  public:
    virtual std::size_t porosityCells() const = 0;
    virtual void refreshCellProperties() = 0;
    virtual double cellUnknown(std::size_t cell, std::size_t index) const = 0;
    virtual double staticPorosity(std::size_t cell) const = 0;
    virtual GeomechanicsAddOn& porosityFactors() = 0;

  protected:
    ~MineralPorosityHost() = default;
};

class MineralPorosity {
  public:
    // When the runtime asks for the follow-up: the reference amounts of every cell (equilibrium
    // phases from the last equilibrium, then kinetic minerals from the state) and all four factors 1.
    // Without a runtime, or with the switch off, the follow-up stays off.
    void recordMineralReferences(MineralPorosityHost& host, const chem::GeochemRuntime* runtime);
    // After a saved step: the next step's factors from the volume change since the references; a
    // changed cell count records the references again.
    void updateMineralPorosity(MineralPorosityHost& host, const chem::GeochemRuntime* runtime);
    bool active() const { return mineralPorosity_; }

  private:
    std::vector<double> mineralAmounts(const MineralPorosityHost& host, const chem::GeochemRuntime& runtime,
                                       std::size_t cell) const;

    bool mineralPorosity_ = false;
    // Per cell the reference amounts of the equilibrium phases followed by those of the kinetic minerals.
    std::vector<std::vector<double>> mineralReference_;
};

}  // namespace zan
