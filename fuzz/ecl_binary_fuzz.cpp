// ECLIPSE binary keyword files: the first input byte picks the form. Even: the remaining bytes are
// one keyword file (as an UNRST or UNSMRY would be), indexed and every keyword read whole. Odd: the
// next two bytes give where the remaining bytes split into an EGRID and its INIT, which are read as
// a geological model and as a comparison reference. Reads that succeed must give what the headers
// declare; the model must have one value per cell in every array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "geo/ecl_binary.hpp"
#include "geo/geo_model.hpp"
#include "tests/geo/ecl_writer.hpp"

namespace {

using zan::fuzz::expectSuccessOrError;
using zan::fuzz::finding;

void readEveryKeyword(const std::string& path) {
    const zan::geo::EclFile file(path);
    // The index stops exactly where the reading stopped, and says why when that is not the end.
    std::error_code ignored;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, ignored));
    if (file.cut.empty() != (file.scanned == size)) finding("cut text and scan end disagree");
    for (const zan::geo::EclKeyword& k : file.keywords) {
        const int bytes = zan::geo::eclElementSize(k.type);
        expectSuccessOrError([&] {
            const std::vector<double> values = zan::geo::readEclDoubles(path, k);
            if (bytes > 0 && k.count > 0 && std::int64_t(values.size()) != k.count)
                finding("keyword " + k.name + ": read count differs from its header");
        });
        if (!k.type.empty() && k.type[0] == 'C')
            expectSuccessOrError([&] { (void)zan::geo::readEclStrings(path, k); });
    }
}

void checkModel(const zan::geo::GeoModel& m) {
    const std::size_t cells = std::size_t(m.ni) * std::size_t(m.nj) * std::size_t(m.nk);
    if (m.zcorn.size() != 8 * cells) finding("ZCORN does not fit the grid");
    if (m.coord.size() != 6 * std::size_t(m.ni + 1) * std::size_t(m.nj + 1)) finding("COORD does not fit");
    for (const auto& [name, values] : m.arrays)
        if (values.size() != cells) finding("array " + name + " does not have one value per cell");
    for (const auto& [name, values] : m.intArrays)
        if (values.size() != cells) finding("array " + name + " does not have one value per cell");
    for (const auto& nnc : m.connectivity.sourceNncs)
        if (nnc.cell1 < 0 || nnc.cell2 < 0 || std::size_t(nnc.cell1) >= cells ||
            std::size_t(nnc.cell2) >= cells)
            finding("an NNC names a cell outside the grid");
}

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

void writeSeeds(const std::string& dir) {
    using zan::testing::EclWriter;
    EclWriter restart;
    restart.numbers("SEQNUM", "INTE", {1}).numbers("INTEHEAD", "INTE", std::vector<double>(40, 1.0));
    restart.numbers("DOUBHEAD", "DOUB", {31.0}).numbers("PRESSURE", "REAL", std::vector<double>(1200, 250.0));
    restart.strings("ZWEL", {"P1", "", "", "I1", "", ""}).header("MESSAGE", 0, "MESS");
    std::vector<std::uint8_t> one{0};
    const std::vector<std::uint8_t> body = bytesOf(restart.bytes);
    one.insert(one.end(), body.begin(), body.end());
    zan::fuzz::writeSeed(dir, "restart", one);

    const EclWriter egrid = zan::testing::egridOf(3, {1, 0, 1});
    EclWriter init;
    init.numbers("INTEHEAD", "INTE", {0, 0, 2}).numbers("PORV", "REAL", {100.0, 0.0, 300.0});
    init.numbers("PORO", "REAL", {0.25, 0.125}).numbers("PERMX", "REAL", {100.0, 50.0});
    init.numbers("SATNUM", "INTE", {2, 3}).numbers("TRANX", "REAL", {1.0, 2.0});
    init.numbers("TRANY", "REAL", {0.0, 0.0}).numbers("TRANZ", "REAL", {0.0, 0.0});
    init.numbers("TRANNNC", "REAL", {4.0});
    const std::size_t split = egrid.bytes.size();
    std::vector<std::uint8_t> pair{1, std::uint8_t(split >> 8), std::uint8_t(split & 0xff)};
    const std::vector<std::uint8_t> e = bytesOf(egrid.bytes), i = bytesOf(init.bytes);
    pair.insert(pair.end(), e.begin(), e.end());
    pair.insert(pair.end(), i.begin(), i.end());
    zan::fuzz::writeSeed(dir, "egrid_init", pair);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& dir = zan::fuzz::scratchFolder();
    if ((data[0] & 1) == 0) {
        const std::string path = dir + "/case.UNRST";
        zan::fuzz::writeBytes(path, data + 1, size - 1);
        zan::fuzz::expectCheckedResult("keywords", path, [&] { readEveryKeyword(path); });
        return 0;
    }
    if (size < 3) return 0;
    const std::size_t body = size - 3;
    const std::size_t split = std::min<std::size_t>((std::size_t(data[1]) << 8) | data[2], body);
    zan::fuzz::writeBytes(dir + "/case.EGRID", data + 3, split);
    zan::fuzz::writeBytes(dir + "/case.INIT", data + 3 + split, body - split);
    zan::fuzz::expectCheckedResult("egrid", dir + "/case.EGRID",
                                   [&] { checkModel(zan::geo::loadGeoModel(dir + "/case.EGRID")); });
    expectSuccessOrError([&] {
        const zan::geo::ReferenceModel r = zan::geo::readReferenceModel(dir + "/case");
        const std::size_t cells = std::size_t(r.nx) * std::size_t(r.ny) * std::size_t(r.nz);
        if (r.porv.size() != cells || r.tranX.size() != cells || r.actnum.size() != cells)
            finding("reference arrays do not fit the grid");
        if (r.tranNnc.size() != r.nnc1.size()) finding("reference NNC lists differ in length");
    });
    return 0;
}
