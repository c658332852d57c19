// The cell-term add-ons of the process families as the shared flux code sees them: the components a
// family owns keep out of the molecular diffusion, while a plain tracer in the same water diffuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "model/assembly_states.hpp"
#include "model/cell_terms_impl.hpp"
#include "model/model_fixture.hpp"

namespace zan {
namespace cell_terms_test {

using modeltest::CaseOptions;
using modeltest::ModelFixture;

// Oil-water with `chemicals` components after water and oil, water diffusing at 1e-9 m2/s.
template <int N>
struct DiffusingModel {
    ModelOptions options;
    std::unique_ptr<ModelFixture<N>> f;

    explicit DiffusingModel(const ChemFloodSetup& record) {
        CaseOptions o;
        o.gas = false;
        o.chemicals = N - 2;
        options = modeltest::driverOptions(modeltest::smallCase(o));
        options.diffusion = {1e-9, 0.0, 0.0};
        f = std::make_unique<ModelFixture<N>>(o, nullptr, &options);
        for (CellStatic& c : f->model->cells) c.surfactantRegion = 0;
        f->model->setChemFlood(record);
        // Distinct concentrations of every component after water and oil in every cell.
        modeltest::setMixedStates(*f);
        f->model->updateCellProperties();
    }
};

// The diffusion rows of the first connection whose cells hold different water compositions: the
// family's own components (bits of `own`) carry nothing, value and derivatives; the others move.
template <int N>
void expectOwnComponentsKeepOutOfDiffusion(const std::string& what, const ChemFloodSetup& record,
                                           std::uint64_t own) {
    SCOPED_TRACE(what);
    DiffusingModel<N> m(record);
    const Model<N>& model = *m.f->model;
    const CellConnection& connection = m.f->grid.connections.at(0);
    const CellProps<N>& a = model.props.at(static_cast<std::size_t>(connection.cell1));
    const CellProps<N>& b = model.props.at(static_cast<std::size_t>(connection.cell2));
    ConnectionFlux<N> flux;
    model.phaseDiffusionFlux(connection, a, b, flux);
    int ownThatWouldMove = 0;
    for (int c = 2; c < N; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        SCOPED_TRACE("component " + std::to_string(c));
        const bool differ = a.phaseProps.x[0][cc].value != b.phaseProps.x[0][cc].value;
        if ((own >> c & 1U) != 0) {
            EXPECT_TRUE(fluxdetail::exactlyZero(flux.rows[cc]));
            if (differ) ++ownThatWouldMove;  // it would diffuse without the exclusion
        } else {
            ASSERT_TRUE(differ);
            EXPECT_NE(flux.value(c), 0.0);
        }
    }
    if (own != 0) {
        EXPECT_GT(ownThatWouldMove, 0);
    }
}

TEST(CellTerms, OwnComponentsOfEveryFamilyKeepOutOfDiffusion) {
    ChemFloodSetup polymer;  // water, oil, polymer, tracer
    polymer.polymer = modeltest::validPolymer();
    polymer.polymerIndex = 2;
    expectOwnComponentsKeepOutOfDiffusion<4>("polymer", polymer, 0b0100);

    ChemFloodSetup flood = polymer;  // water, oil, tracer, polymer, surfactant
    flood.polymerIndex = 3;
    flood.surfactant = modeltest::validSurfactant();
    flood.surfactantIndex = 4;
    expectOwnComponentsKeepOutOfDiffusion<5>("polymer and surfactant", flood, 0b11000);

    ChemFloodSetup meor;  // water, oil, the six microbial components, tracer
    meor.meor.enabled = true;
    meor.meorIndex = 2;
    expectOwnComponentsKeepOutOfDiffusion<9>("MEOR", meor, 0b011111100);

    ChemFloodSetup none;  // every tracer diffuses
    expectOwnComponentsKeepOutOfDiffusion<4>("no family", none, 0);
}

}  // namespace cell_terms_test
}  // namespace zan
