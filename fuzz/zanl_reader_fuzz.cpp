// ZANL study reader: the input is a study file in a private folder, translated as zansim's case
// loader does, and a study that translates is read back through the native deck reader. A study may
// be refused with an error; a crash or a sanitizer report is a finding. At exit the target prints
// how the inputs ended: translated and read, refused on a study line, refused without a line, and
// translated although the native reader then refuses the deck (a damaged study accepted).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "load/case_loader.hpp"
#include "zanl/translator.hpp"

namespace {

struct Counts {
    std::uint64_t inputs = 0, read = 0, located = 0, unlocated = 0, otherErrors = 0, damagedAccepted = 0;
};

Counts& counts() {
    static Counts c;
    return c;
}

// The first few messages of each kind, to show what the counts stand for.
void sample(const char* kind, std::uint64_t count, const std::string& message) {
    if (count > 3) return;
    std::fprintf(stderr, "zanl_reader %s: %.300s\n", kind, message.c_str());
}

void report() {
    const Counts& c = counts();
    std::fprintf(stderr,
                 "zanl_reader: %llu inputs: %llu translated and read, %llu located errors, %llu unlocated "
                 "study errors, %llu other errors, %llu accepted though the deck reader refuses them\n",
                 static_cast<unsigned long long>(c.inputs), static_cast<unsigned long long>(c.read),
                 static_cast<unsigned long long>(c.located), static_cast<unsigned long long>(c.unlocated),
                 static_cast<unsigned long long>(c.otherErrors),
                 static_cast<unsigned long long>(c.damagedAccepted));
}

// Short studies that open every statement family, beside the suite's .zanl files that
// scripts/fuzz.sh collects.
void writeSeeds(const std::string& dir) {
    const std::string study =
        "zanl 1.0\nunits field\ngeology\n  grid 2 x 1 x 1, cells 100 x 100 x 10 ft top 5000 ft\n"
        "  porosity by layer 0.2\n  permeability 100 md uncertain K x 0.5 .. 2 log\nend\nfluids\n"
        "  fluid oil-water\n  oil formation volume factor 1.1 viscosity 2 cp density 50 lb/ft3\n"
        "  table pvt\n    14.7 0 1.1 1 2 0.01\n    5000 0 1.1 1 2 0.01\n  end\nend\nrock-fluid\n"
        "  table water-oil\n    sw krw krow\n    0.2 0 1\n    0.8 1 0\n  end\nend\n"
        "wells\n  well P1 produces oil 100 stb/day at 2,1,1\nend\nplan\n  run 30 days\nend\n";
    zan::fuzz::writeSeed(dir, "families.zanl", std::vector<std::uint8_t>(study.begin(), study.end()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Relative table files and includes resolve against this folder, so they find at most this study.
    static const std::string path = zan::fuzz::scratchFolder() + "/study.zanl";
    zan::fuzz::writeBytes(path, data, size);
    Counts& c = counts();
    ++c.inputs;
    try {
        (void)zan::zanl::translateStudy(path, nullptr, "study_template.dat");
    } catch (const zan::zanl::Error& e) {
        const std::string message = e.what();
        if (message.rfind("line ", 0) == 0) {
            ++c.located;
        } else {
            sample("unlocated", ++c.unlocated, message);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        zan::fuzz::finding("bad_alloc while translating a study");
    } catch (const std::exception& e) {
        sample("other error", ++c.otherErrors, e.what());
        return 0;
    }
    try {
        (void)zan::deckread::readDeck(path);
        ++c.read;
    } catch (const std::exception& e) {
        sample("accepted though damaged", ++c.damagedAccepted, e.what());
    }
    return 0;
}
