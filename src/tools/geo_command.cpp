// The zangeo entry point: the dispatch of its commands, the info and cells commands and the one
// error guard ("zangeo: <message>", exit code 2).
#include "tools/geo_command.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "grid/geo_model_grid.hpp"
#include "tools/input_files.hpp"
#include "tools/text_file.hpp"

namespace zangeo {

namespace {

namespace geo = zan::geo;

constexpr const char* kUsage =
    "zangeo - Zan Suite geology import engine\n"
    "  zangeo info    MODEL                 import and summarise a static model\n"
    "  zangeo compare MODEL REF [--csv F]   compare with an ECLIPSE/OPM EGRID+INIT (REF = base name)\n"
    "  zangeo diff    A B [--trans]         compare two models cell by cell (geometry, properties, "
    "transmissibilities)\n"
    "  zangeo cells   MODEL CELLS.csv [CONN.csv]  active cells (i j k, bulk volume, centre; SI) and "
    "connections\n"
    "                                        (cells, direction, transmissibility in the model's ECLIPSE "
    "units)\n"
    "MODEL: ECLIPSE/OPM deck (.DATA), GRDECL/include file, .EGRID (+ .INIT) or RESQML .epc (+ .h5).\n";

double secondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / 1e9;
}

int info(const std::string& modelPath) {
    const auto t0 = std::chrono::steady_clock::now();
    const geo::GeoModel model = geo::loadGeoModel(modelPath);
    const auto t1 = std::chrono::steady_clock::now();
    zan::Grid grid;
    const geo::GridImportStats stats = geo::buildGridFromModel(model, grid);
    const auto t2 = std::chrono::steady_clock::now();
    std::fputs(geo::importSummary(model, stats).c_str(), stdout);
    std::printf("Timing        : import %.2f s, grid %.2f s\n", secondsBetween(t0, t1),
                secondsBetween(t1, t2));
    return 0;
}

// "%.15g": shortest of fixed and exponent notation, no trailing zeros.
std::string number15(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

int cells(const std::string& modelPath, const std::string& cellsPath, const std::string& connPath) {
    const geo::GeoModel model = geo::loadGeoModel(modelPath);
    for (const std::string& note : model.notes) std::printf("note: %s\n", note.c_str());
    zan::Grid grid;
    geo::buildGridFromModel(model, grid);

    const std::int64_t ni = model.ni, nj = model.nj;
    zan::tools::OutputFile cellsFile(cellsPath);
    std::ostream& c = cellsFile.stream();
    c << "i,j,k,volume,cx,cy,cz\n";
    for (std::size_t a = 0; a < grid.activeCells.size(); ++a) {
        const std::int64_t g = grid.activeCells[a];
        c << (g % ni) + 1 << ',' << ((g / ni) % nj) + 1 << ',' << g / (ni * nj) + 1 << ','
          << number15(grid.bulkVolume[a]) << ',' << number15(grid.centres[a][0]) << ','
          << number15(grid.centres[a][1]) << ',' << number15(grid.centres[a][2]) << '\n';
    }
    cellsFile.close();

    if (!connPath.empty()) {
        const double perUnit = 1.0 / geo::transmissibilityFactor(model.unitSystem);
        zan::tools::OutputFile connFile(connPath);
        std::ostream& out = connFile.stream();
        out << "a,b,dir,trans\n";
        for (const zan::CellConnection& k : grid.connections) {
            if (k.kind == zan::ConnectionKind::MatrixFracture) continue;
            out << grid.activeCells[k.cell1] << ',' << grid.activeCells[k.cell2] << ','
                << static_cast<int>(k.kind) << ',' << number15(k.trans * perUnit) << '\n';
        }
        connFile.close();
    }
    std::printf("%s: %d active cells written to %s\n", modelPath.c_str(), int(grid.activeCells.size()),
                cellsPath.c_str());
    return 0;
}

// The value after `name` among args[from..], the last one winning; empty when none.
std::string optionValue(const std::vector<std::string>& args, std::size_t from, const std::string& name) {
    std::string value;
    for (std::size_t a = from; a + 1 < args.size(); ++a)
        if (args[a] == name) value = args[a + 1];
    return value;
}

// What `compare` reads: the model's files and the reference's EGRID and INIT.
std::vector<std::string> compareInputs(const std::string& modelPath, const std::string& ref) {
    std::vector<std::string> inputs = zan::tools::geoModelFiles(modelPath);
    inputs.push_back(ref);
    for (const char* extension : {".EGRID", ".INIT"})
        if (const std::string file = geo::siblingFile(ref, extension); !file.empty()) inputs.push_back(file);
    return inputs;
}

int dispatch(const std::vector<std::string>& args) {
    // args[0] is the command; the arguments after it follow. Outputs are checked against the
    // command's inputs before the work starts.
    const std::string& command = args[0];
    const std::size_t after = args.size() - 1;
    if (command == "info") return info(args[1]);
    if (command == "diff" && after >= 2)
        return geo::diffModels(args[1], args[2], after >= 3 && args[3] == "--trans");
    if (command == "cells" && after >= 2) {
        const std::string connPath = after >= 3 ? args[3] : std::string();
        zan::tools::refuseOutputsOverInputs({args[2], connPath}, zan::tools::geoModelFiles(args[1]));
        return cells(args[1], args[2], connPath);
    }
    if (command == "wells") {
        const std::string csvPath = optionValue(args, 2, "--csv");
        const std::string historyPath = optionValue(args, 2, "--history");
        zan::tools::refuseOutputsOverInputs({csvPath, historyPath}, zan::tools::geoModelFiles(args[1]));
        geo::exportWellConnections(args[1], csvPath, historyPath);
        return 0;
    }
    if (command == "compare" && after >= 2) {
        const std::string csvPath = optionValue(args, 3, "--csv");
        zan::tools::refuseOutputsOverInputs({csvPath}, compareInputs(args[1], args[2]));
        return geo::compareWithReference(args[1], args[2], csvPath);
    }
    std::fputs(kUsage, stdout);
    return 1;
}

}  // namespace

namespace {

// Standard output is a result like any file: a report lost to a full disk or a closed pipe is an
// error, not a success.
int withCheckedOutput(int code) {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return code;
    const int err = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "zangeo: cannot write standard output: %s\n", std::strerror(err));
    return 2;
}

bool isHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // "zangeo --help" and "zangeo COMMAND --help" ask for the usage: no error.
    if ((argc >= 2 && isHelp(argv[1])) || (argc >= 3 && isHelp(argv[2]))) {
        std::fputs(kUsage, stdout);
        return withCheckedOutput(0);
    }
    if (argc < 3) {
        std::fputs(kUsage, stdout);
        return withCheckedOutput(1);
    }
    try {
        return withCheckedOutput(dispatch(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "zangeo: %s\n", e.what());
        return 2;
    }
}

}  // namespace zangeo
