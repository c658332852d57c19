// ECLIPSE-format deck readers: the input is a .DATA deck in a private folder, read as zanimport and
// the simulator read it: the static model (readDataDeck), the schedule (readEclipseSchedule on the
// model's grid) and the translation into a native deck. A reader may refuse the deck with an error;
// a crash, a sanitizer report, an unchecked allocation or any other exception is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "geo/data_deck_reader.hpp"
#include "geo/schedule_model.hpp"
#include "translate/ecl_translate.hpp"

namespace {

// The suite's own ECLIPSE fixtures are collected by scripts/fuzz.sh; the target adds a small deck
// that reaches every section, the schedule keywords and a VFP table.
void writeSeeds(const std::string& dir) {
    const std::string deck =
        "RUNSPEC\nDIMENS\n 2 1 2 /\nOIL\nWATER\nMETRIC\nSTART\n 1 JAN 2020 /\n"
        "GRID\nDX\n 4*10 /\nDY\n 4*10 /\nDZ\n 4*5 /\nTOPS\n 2*1000 /\nPORO\n 4*0.2 /\n"
        "PERMX\n 4*100 /\nCOPY\n PERMX PERMY /\n PERMX PERMZ /\n/\nMULTIPLY\n PERMZ 0.1 /\n/\n"
        "FAULTS\n F1 1 1 1 1 1 2 X /\n/\nMULTFLT\n F1 0.5 /\n/\n"
        "PROPS\nSWOF\n 0.2 0 1 0\n 0.8 1 0 0 /\nPVTW\n 250 1.0 4e-5 0.5 0 /\nDENSITY\n 800 1000 1 /\n"
        "ROCK\n 250 4e-5 /\nSOLUTION\nEQUIL\n 1000 250 1100 0 /\n"
        "SCHEDULE\nVFPPROD\n 1 1000 LIQ WCT GOR THP '' METRIC BHP /\n 10 100 /\n 20 /\n 0 /\n 0 /\n 0 /\n"
        " 1 1 1 1 150 160 /\nWELSPECS\n 'P1' 'G' 1 1 1000 OIL /\n 'I1' 'G' 2 1 1000 WATER /\n/\n"
        "COMPDAT\n 'P1' 2* 1 2 OPEN 2* 0.2 /\n 'I1' 2* 1 2 OPEN 2* 0.2 /\n/\n"
        "WCONPROD\n 'P1' OPEN ORAT 100 4* 100 /\n/\nWCONINJE\n 'I1' WATER OPEN RATE 100 1* 400 /\n/\n"
        "TSTEP\n 2*10 /\nDATES\n 1 MAR 2020 /\n/\nEND\n";
    zan::fuzz::writeSeed(dir, "sections.DATA", std::vector<std::uint8_t>(deck.begin(), deck.end()));
}

}  // namespace

ZAN_FUZZ_SEEDS(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Relative INCLUDE names resolve against this folder, so they find at most this input's own deck.
    static const std::string path = zan::fuzz::scratchFolder() + "/CASE.DATA";
    zan::fuzz::writeBytes(path, data, size);
    zan::geo::GeoModel model;
    bool haveModel = false;
    zan::fuzz::expectCheckedResult("static", path, [&] {
        zan::geo::readDataDeck(path, model);
        haveModel = true;
    });
    zan::fuzz::expectCheckedResult("schedule", path, [&] {
        (void)zan::geo::readEclipseSchedule(path, haveModel ? model.ni : 0, haveModel ? model.nj : 0,
                                            haveModel ? model.nk : 0, zan::geo::CornerProvider(),
                                            haveModel ? &model : nullptr);
    });
    zan::fuzz::expectCheckedResult("translate", path,
                                   [&] { (void)zan::deckimport::translateEclipseDeck(path); });
    return 0;
}
