// CMG decks: the input is a deck translated as zanimport and the simulator translate it. The first
// input byte picks the format (STARS, translated keyword by keyword, or IMEX / GEM, passed through
// with a keyword report); the rest is the deck. An error is expected for damaged decks; a crash, a
// sanitizer report, an unchecked allocation or any other exception is a finding.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "deck/keyword_sets.hpp"
#include "fuzz/fuzz_support.hpp"
#include "translate/cmg_translate.hpp"

namespace {

// The suite's STARS fixtures are collected by scripts/fuzz.sh (with the STARS format byte); the
// target adds a short IMEX deck.
void writeSeeds(const std::string& dir) {
    const std::string imex =
        "RESULTS SIMULATOR IMEX\n*GRID *CART 2 2 1\n*DI *CON 10\n*DJ *CON 10\n*DK *CON 5\n*DTOP 4*1000\n"
        "*POR *CON 0.2\n*PERMI *CON 100\n*MODEL *OILWATER\n*ROCKFLUID\n*SWT\n 0.2 0 1\n 0.8 1 0\n"
        "*INITIAL\n*USER_INPUT\n*PRES *CON 200\n*RUN\n*DATE 2020 1 1\n*STOP\n";
    std::vector<std::uint8_t> bytes{1};
    bytes.insert(bytes.end(), imex.begin(), imex.end());
    zan::fuzz::writeSeed(dir, "imex.dat", bytes);
}

}  // namespace

ZAN_FUZZ_SEEDS(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = zan::fuzz::scratchFolder() + "/case.dat";
    if (!zan::fuzz::writeAfterOptionByte(path, data, size)) return 0;
    const zan::deckimport::DeckFormat format =
        data[0] % 2 == 0 ? zan::deckimport::CmgStars : zan::deckimport::CmgImex;
    zan::fuzz::expectCheckedResult(format == zan::deckimport::CmgStars ? "stars" : "imex", path, [&] {
        (void)zan::deckimport::translateCmgDeck(path, format, zan::deckread::knownKeywords());
    });
    return 0;
}
