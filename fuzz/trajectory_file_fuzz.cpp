// Well-trajectory files (WELLNAME blocks, position tables, directional surveys), read as the native
// deck's *TRAJECTORY reads them. The first input byte picks the options (map or grid coordinates,
// metres or feet, a well head, map axes); the rest is the file. An error is expected for damaged
// files; a crash, a sanitizer report, an unchecked allocation or any other exception is a finding,
// and so is a returned position that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/trajectory_file.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

void writeSeeds(const std::string& dir) {
    const auto seed = [&](const char* name, std::uint8_t options, const std::string& text) {
        std::vector<std::uint8_t> bytes{options};
        bytes.insert(bytes.end(), text.begin(), text.end());
        zan::fuzz::writeSeed(dir, name, bytes);
    };
    seed("blocks.traj", 0,
         "WELLNAME: P1\n100 200 1000 0\n100 200 1100 100\n-999\nWELLNAME: I1\n5 5 900 0\n5 5 1200 300\n");
    seed("table.traj", 1, "# WELL NAME: P2\nMD X Y TVDSS\n0 10 10 1000\n150 12 10 1150\n300 40 10 1250\n");
    seed("survey.traj", 4 | 8, "MD INCL AZIM\n0 0 0\n500 10 45\n1000 30 45\n1500 60 90\n");
    seed("plain.traj", 2, "10 10 1000 0\n10 10 1100 100\n");
}

}  // namespace

ZAN_FUZZ_SEEDS(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = zan::fuzz::scratchFolder() + "/well.traj";
    if (!zan::fuzz::writeAfterOptionByte(path, data, size)) return 0;
    const std::uint8_t flags = data[0];
    zan::TrajectoryFileOptions options;
    options.mapCoordinates = (flags & 1) == 0;
    options.unitFactor = (flags & 2) ? 0.3048 : 1.0;
    options.headGiven = (flags & 4) != 0;
    options.headX = 100.0;
    options.headY = 200.0;
    options.headDatum = 50.0;
    zan::MapAxes axes;
    axes.given = (flags & 8) != 0;
    axes.values = {0.0, 1000.0, 0.0, 0.0, 1000.0, 0.0};
    zan::fuzz::expectCheckedResult("trajectory", path, [&] {
        for (const zan::WellTrajectory& w : zan::readTrajectoryFile(path, "W", options, &axes))
            for (const zan::TrajectoryPoint& p : w.points)
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.md))
                    zan::fuzz::finding("a returned trajectory position is not finite");
    });
    return 0;
}
