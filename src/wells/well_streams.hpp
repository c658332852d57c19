#pragma once
// Injected streams of run-time wells (one mass fraction per conserved component of the cell model),
// the check that the injected fluid exists in the case's model, and the binding of a well to its VFP
// table.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zan {

struct CaseSpec;
struct Well;
struct WellSpec;
struct UnknownLayout;

// What the well builder reads of the geochemistry runtime: where the transported components sit in
// the cell model's component list, how many there are, and the total concentrations of an injected
// solution (one per transported component, in the runtime's order).
struct GeochemStreamSource {
    std::int32_t firstTransported = 0;  // position of the first transported component
    std::int32_t transportedCount = 0;
    std::int32_t kineticMinerals = 0;
    // Looks a *GCSOLUTION up by name; throws the runtime's own error for a name it does not hold.
    std::function<std::vector<double>(const std::string&)> solutionTotals;
};

// Fills `well.injection`, one entry per component of the layout (its transport equations): zeros for
// a producer, the injected mass fractions for an injector. Throws a runtime error naming the well when
// the injected fluid does not exist in the model or its composition does not fit.
void buildInjectionStream(Well& well, const WellSpec& spec, const CaseSpec& caseSpec,
                          const UnknownLayout& layout, const GeochemStreamSource* geochem);

// Sets `well.vfpTable` from the definition's *WELLVFP number (the last table of that number and of the
// well's kind), or rejects a THP constraint of a well without a table.
void bindVfpTable(Well& well, const WellSpec& spec, const CaseSpec& caseSpec);

}  // namespace zan
