#include "core/trajectory_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/number_text.hpp"

namespace zan {

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 28;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text with tabs, blanks and quotes removed from both ends.
std::string stripped(const std::string& s) {
    const char* junk = " \t\"'";
    const std::size_t b = s.find_first_not_of(junk);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(junk) - b + 1);
}

// Tokens separated by white space, ',' and ';'; quotes group separators into a token and are dropped.
std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (c == '"' || c == '\'') {
            quoted = !quoted;
        } else if (!quoted && (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';')) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// A word that is meant as a number: it reads as one (finite or not) or starts like one ("1.#QNAN",
// "0x10", "-.5e"). Such a word must be a finite number written whole.
bool looksNumeric(const std::string& word) {
    double ignored = 0.0;
    if (readNumberText(word, ignored) != NumberText::notNumber) return true;
    std::size_t p = word[0] == '+' || word[0] == '-' ? 1 : 0;
    if (p < word.size() && word[p] == '.') ++p;
    return p < word.size() && std::isdigit(static_cast<unsigned char>(word[p]));
}

struct TableRow {
    std::int64_t line = 0;
    std::vector<double> values;
};

// Column of the first synonym found in the header; -1 when none is.
std::int64_t column(const std::vector<std::string>& header, std::initializer_list<const char*> synonyms) {
    for (const char* s : synonyms) {
        const auto it = std::find(header.begin(), header.end(), s);
        if (it != header.end()) return it - header.begin();
    }
    return -1;
}

// One trajectory from the table rows, in the position layout or as a survey.
Trajectory tableTrajectory(const std::string& path, const std::vector<std::string>& header, bool hasHeader,
                           const std::vector<TableRow>& rows, const TrajectoryFileOptions& o) {
    std::int64_t md = 3, x = 0, y = 1, tvdss = 2, z = -1, tvd = -1, incl = -1, azim = -1;
    if (hasHeader) {
        md = column(header, {"MD", "MDEPTH", "MEASURED_DEPTH", "DEPTH_MD"});
        x = column(header, {"X", "EASTING", "EAST", "X-COORD", "XCOORD"});
        y = column(header, {"Y", "NORTHING", "NORTH", "Y-COORD", "YCOORD"});
        z = column(header, {"Z", "ELEVATION"});
        tvd = column(header, {"TVD"});
        tvdss = column(header, {"TVDSS", "DEPTH", "TVD_SS"});
        incl = column(header, {"INCL", "INC", "INCLINATION", "DEVI", "DEV"});
        azim = column(header, {"AZIM", "AZI", "AZIMUTH", "AZIM_GN", "AZIM_TN"});
    }
    const bool positions = md >= 0 && x >= 0 && y >= 0 && (tvdss >= 0 || z >= 0 || tvd >= 0);
    const bool survey = !positions && md >= 0 && incl >= 0 && azim >= 0;
    if (!positions && !survey)
        throw std::runtime_error(
            path + ": cannot identify the columns (need MD + X + Y + Z/TVDSS/TVD, or MD + INCL + AZIM)");
    const std::int64_t depthColumn = tvdss >= 0 ? tvdss : (z >= 0 ? z : tvd);
    const std::int64_t needed =
        1 + (positions ? std::max({md, x, y, depthColumn}) : std::max({md, incl, azim}));
    // A row that stops before one of the columns in use has no value there.
    for (const TableRow& row : rows)
        if (static_cast<std::int64_t>(row.values.size()) < needed)
            throw std::runtime_error(path + ":" + std::to_string(row.line) + ": row has " +
                                     std::to_string(row.values.size()) + " values, the columns need " +
                                     std::to_string(needed));
    if (survey && !o.headGiven)
        throw std::runtime_error(path +
                                 ": a survey (MD INCL AZIM) needs the well head (*HEAD x y datum-depth)");
    const double f = o.unitFactor;
    const auto at = [](const TableRow& row, std::int64_t c) {
        return row.values[static_cast<std::size_t>(c)];
    };
    Trajectory t;
    if (positions) {
        const double datum = o.headGiven ? o.headDatum : 0.0;
        for (const TableRow& row : rows) {
            double depth = 0.0;
            if (tvdss >= 0)
                depth = f * at(row, tvdss);
            else if (z >= 0)
                depth = -f * at(row, z);
            else
                depth = f * (at(row, tvd) + datum);
            t.push_back({f * at(row, x), f * at(row, y), depth, f * at(row, md)});
        }
        return t;
    }
    TrajectoryPoint p{f * o.headX, f * o.headY, f * o.headDatum, f * at(rows.front(), md)};
    t.push_back(p);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const double i1 = at(rows[i], incl) * kDegree, i2 = at(rows[i + 1], incl) * kDegree;
        const double a1 = at(rows[i], azim) * kDegree, a2 = at(rows[i + 1], azim) * kDegree;
        const double md2 = f * at(rows[i + 1], md);
        const double cosDogleg = std::clamp(
            std::cos(i2 - i1) - std::sin(i1) * std::sin(i2) * (1.0 - std::cos(a2 - a1)), -1.0, 1.0);
        const double dogleg = std::acos(cosDogleg);
        const double rf = dogleg > 1e-9 ? 2.0 / dogleg * std::tan(dogleg / 2.0) : 1.0;
        const double h = (md2 - p.md) / 2.0;
        p.x += rf * h * (std::sin(i1) * std::sin(a1) + std::sin(i2) * std::sin(a2));
        p.y += rf * h * (std::sin(i1) * std::cos(a1) + std::sin(i2) * std::cos(a2));
        p.z += rf * h * (std::cos(i1) + std::cos(i2));
        p.md = md2;
        t.push_back(p);
    }
    const double md0 = t.front().md;
    if (md0 != 0.0) {
        const double shift = md0 * std::cos(at(rows.front(), incl) * kDegree);
        for (TrajectoryPoint& q : t) q.z += shift;
    }
    return t;
}

}  // namespace

void MapAxes::toGrid(double& x, double& y) const {
    if (!given) return;
    const double X1 = values[0], Y1 = values[1], X0 = values[2], Y0 = values[3], X2 = values[4],
                 Y2 = values[5];
    const double lx = std::hypot(X2 - X0, Y2 - Y0), ly = std::hypot(X1 - X0, Y1 - Y0);
    if (!(lx > 0.0) || !(ly > 0.0)) return;
    const double exx = (X2 - X0) / lx, exy = (Y2 - Y0) / lx, eyx = (X1 - X0) / ly, eyy = (Y1 - Y0) / ly;
    const double D = exx * eyy - eyx * exy;
    if (std::fabs(D) < 1e-12) return;
    const double dx = x - X0, dy = y - Y0;
    x = (eyy * dx - eyx * dy) / D;
    y = (exx * dy - exy * dx) / D;
}

std::vector<WellTrajectory> readTrajectoryFile(const std::string& path, const std::string& wellName,
                                               const TrajectoryFileOptions& options, const MapAxes* mapAxes) {
    // A device or pipe (/dev/zero) could be read without end, and a file larger than any survey is
    // not a trajectory file: both are refused before reading.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw std::runtime_error("cannot open trajectory file " + path + " (not a regular file)");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxFileBytes)
        throw std::runtime_error("trajectory file " + path + " is larger than " +
                                 std::to_string(kMaxFileBytes) + " bytes");
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open trajectory file " + path);
    std::vector<WellTrajectory> out;
    std::string defaultName = wellName;
    bool blockMode = false;
    WellTrajectory block;
    std::vector<std::string> header;
    bool hasHeader = false;
    std::vector<TableRow> rows;
    const auto finishWell = [&] {
        if (!block.points.empty()) {
            if (block.name.empty()) block.name = defaultName;
            out.push_back(block);
        }
        block.name.clear();
        block.points.clear();
    };

    std::string line;
    std::int64_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const std::string up = upper(line);
        if (line[first] == '#' || up.compare(first, 2, "--") == 0) {
            const std::size_t at = up.find("WELL NAME:");
            if (at != std::string::npos) defaultName = stripped(line.substr(at + 10));
            continue;
        }
        if (up.compare(first, 9, "WELLNAME:") == 0) {
            finishWell();
            blockMode = true;
            block.name = stripped(line.substr(line.find(':') + 1));
            continue;
        }
        const std::vector<std::string> words = tokens(line);
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        // A line of words that are all meant as numbers is a data line, and each must be a finite
        // number; any other line is text (a header or a label).
        bool numeric = true;
        for (const std::string& w : words) numeric = numeric && looksNumeric(w);
        std::vector<double> values;
        for (std::size_t n = 0; numeric && n < words.size(); ++n) {
            double v = 0.0;
            const NumberText read = readNumberText(words[n], v);
            if (read == NumberText::notFinite)
                throw std::runtime_error(where + "value " + std::to_string(n + 1) + " " +
                                         quotedExcerpt(words[n]) + " is not finite");
            if (read != NumberText::number)
                throw std::runtime_error(where + "value " + std::to_string(n + 1) + " " +
                                         quotedExcerpt(words[n]) + " is not a number");
            values.push_back(v);
        }
        if (blockMode) {
            if (!numeric) continue;
            if (values.size() == 1 && values[0] == -999.0) {
                finishWell();
            } else if (values.size() >= 4) {
                const double f = options.unitFactor;
                block.points.push_back({f * values[0], f * values[1], f * values[2], f * values[3]});
            } else {
                throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": expected X Y TVD MD");
            }
        } else if (numeric) {
            rows.push_back({lineNumber, std::move(values)});
        } else if (rows.empty()) {
            header.clear();
            for (const std::string& w : words) header.push_back(upper(w));
            hasHeader = true;
        }
    }
    if (in.bad()) throw std::runtime_error("cannot read trajectory file " + path);
    if (blockMode) {
        finishWell();
    } else {
        if (rows.empty()) throw std::runtime_error(path + ": no trajectory data");
        out.push_back({defaultName, tableTrajectory(path, header, hasHeader, rows, options)});
    }
    for (WellTrajectory& w : out) {
        if (w.points.size() < 2)
            throw std::runtime_error(path + ": trajectory " + quotedExcerpt(w.name) +
                                     " has fewer than 2 points");
        if (options.mapCoordinates && mapAxes != nullptr)
            for (TrajectoryPoint& p : w.points) mapAxes->toGrid(p.x, p.y);
        // Finite values can still overflow in the survey sums or the map transform: no position that
        // is not finite is kept.
        for (const TrajectoryPoint& p : w.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.md))
                throw std::runtime_error(path + ": trajectory " + quotedExcerpt(w.name) +
                                         " has positions that are not finite (values too large)");
        std::stable_sort(w.points.begin(), w.points.end(),
                         [](const TrajectoryPoint& a, const TrajectoryPoint& b) { return a.md < b.md; });
    }
    return out;
}

}  // namespace zan
