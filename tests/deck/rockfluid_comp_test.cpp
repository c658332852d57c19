// *SIGMA of the rock-fluid section: the interfacial-tension scaling of compositional cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace {

TEST(RockFluidSigma, ValuesDefaultsAndChecks) {
    struct Case {
        std::string deck;
        zan::ModelFamily modelKind;
        std::size_t parachors;
        std::vector<double> expected;  // eksig, epsig, sigma0
        std::string error;
    };
    const zan::ModelFamily comp = zan::ModelFamily::Compositional;
    const std::vector<Case> cases = {
        {"*SIGMA", comp, 2, {0.1, 1.0, 0.01}, ""},
        {"*SIGMA 0.2", comp, 2, {0.2, 1.0, 0.01}, ""},
        {"*SIGMA 0.2 0.5 3", comp, 2, {0.2, 0.5, 3.0}, ""},
        // Numbers on the next line belong to something else.
        {"*SIGMA 0.2\n0.5", comp, 2, {0.2, 1.0, 0.01}, ""},
        {"*SIGMA 0.2 -1", comp, 2, {}, "case.dat:1: *SIGMA: eksig, epsig and sigma0 must be > 0"},
        {"*SIGMA 0.2",
         comp,
         1,
         {},
         "case.dat:1: *SIGMA needs the parachors *PCHOR of all components (component section)"},
        {"*SIGMA 0.2",
         zan::ModelFamily::BlackOil,
         2,
         {},
         "case.dat:1: *SIGMA (interfacial tension relative permeability) needs *MODEL *PR/*SRK "
         "(compositional)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = zan::testing::readerFor(c.deck, 2, 1, 1);
        r->caseSpec.fluid.modelKind = c.modelKind;
        r->caseSpec.fluid.eos.components.resize(2);
        r->caseSpec.fluid.eos.parachors.assign(c.parachors, 70.0);
        const std::string keyword = zan::deckread::keywordOf(r->next());
        const std::string error = zan::testing::deckErrorOf([&] { r->readRockFluidKeyword(keyword); });
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(error, "no error");
        const zan::EosSpec& eos = r->caseSpec.fluid.eos;
        EXPECT_EQ((std::vector<double>{eos.eksig, eos.epsig, eos.sigma0}), c.expected);
    }
}

}  // namespace
