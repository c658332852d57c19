// VFP table files (VFPPROD / VFPINJ in ECLIPSE-format text), read as the native deck's *VFPTABLES
// reads them. The first input byte picks the unit system the tables default to; the rest is the
// file. An error is expected for damaged tables; a crash, a sanitizer report, an unchecked
// allocation or any other exception is a finding, and so is a stored table that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/vfp_table.hpp"
#include "fuzz/fuzz_support.hpp"
#include "geo/schedule_model.hpp"

namespace {

void writeSeeds(const std::string& dir) {
    const std::string prod =
        "VFPPROD\n 1 2000 LIQ WCT GOR THP '' METRIC BHP /\n 10 100 1000 /\n 20 40 /\n 0 0.5 /\n 100 /\n 0 /\n"
        " 1 1 1 1 150 160 170 /\n 1 2 1 1 155 165 175 /\n 2 1 1 1 160 170 180 /\n 2 2 1 1 165 175 185 /\n";
    const std::string inj = "VFPINJ\n 2 1500 WAT THP FIELD BHP /\n 1000 5000 /\n 100 /\n 1 3000 3500 /\n";
    const auto seed = [&](const char* name, char units, const std::string& text) {
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(units)};
        bytes.insert(bytes.end(), text.begin(), text.end());
        zan::fuzz::writeSeed(dir, name, bytes);
    };
    seed("vfpprod.vfp", 0, prod);
    seed("vfpinj.vfp", 1, inj);
    seed("both.vfp", 2, prod + inj);
}

}  // namespace

ZAN_FUZZ_SEEDS(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const systems[] = {"METRIC", "FIELD", "LAB", "PVT-M"};
    static const std::string path = zan::fuzz::scratchFolder() + "/tables.vfp";
    zan::fuzz::writeBytes(path, data + 1, size - 1);
    zan::fuzz::expectCheckedResult("vfp", path, [&] {
        for (const zan::VfpTable& t : zan::geo::readVfpTables(path, systems[data[0] % 4])) {
            for (const std::vector<double>* axis : {&t.flo, &t.thp, &t.wfr, &t.gfr, &t.alq, &t.bhp})
                for (const double v : *axis)
                    if (!std::isfinite(v)) zan::fuzz::finding("a stored VFP value is not finite");
        }
    });
    return 0;
}
