#pragma once
// Shared helpers of the output tests: a scratch folder, file reading, and small model states.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/cell_report_state.hpp"

namespace zan::testing {

// A fresh folder under the system's temporary folder, removed with its content at the end.
class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zan_output_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // Names of the entries of the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out(1);
    for (const char ch : line) {
        if (ch == sep) {
            out.emplace_back();
        } else {
            out.back() += ch;
        }
    }
    return out;
}

// A black-oil state of n cells (WATER, OIL, GAS; no molar masses; N = 3) with distinct values.
inline CellReportState blackOilState(std::size_t n) {
    CellReportState s;
    s.components = {{"WATER", 0.0}, {"OIL", 0.0}, {"GAS", 0.0}};
    s.waterComponent = 0;
    s.variablesPerCell = 3;
    s.x.assign(3 * n, 0.0);
    s.poreVolume.assign(n, 0.0);
    s.cells.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        ReportCellValues& v = s.cells[c];
        v.pressure = 2.0e7 + 1.0e5 * static_cast<double>(c);
        v.waterSaturation = 0.2 + 0.01 * static_cast<double>(c);
        v.gasSaturation = 0.1;
        v.oilSaturation = 1.0 - v.waterSaturation - v.gasSaturation;
        v.dissolvedGasOilRatio = 50.0 + static_cast<double>(c);
        v.temperature = 350.0;
        v.waterPresent = v.oilPresent = true;
        v.gasPresent = c % 2 == 0;
        v.waterDensity = 1000.0;
        v.oilDensity = 800.0;
        v.gasDensity = 150.0;
        v.waterViscosity = 5e-4;
        v.oilViscosity = 2e-3;
        v.gasViscosity = 2e-5;
        s.x[3 * c] = v.pressure;
        s.poreVolume[c] = 100.0 + static_cast<double>(c);
    }
    return s;
}

}  // namespace zan::testing
