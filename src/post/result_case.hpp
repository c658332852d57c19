#pragma once
// A simulation result opened for post-processing: the corner-point grid, report steps, summary,
// wells and the cell properties, whose values are read or computed on demand and kept in a
// byte-bounded cache. A case is made only by ResultCase::open and always shared.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace post {

// ASCII upper-case copy; bytes outside a-z are unchanged.
std::string toUpper(const std::string& text);
// The extension of the path's file name with its dot, upper-cased; empty when there is none.
std::string upperExtension(const std::string& path);

struct PropertyInfo {
    std::string name;
    std::string unit;
    std::int32_t kind = 0;  // 0 static, 1 dynamic, 2 calculated
    std::string source;     // formula of a calculated property, "@geom" for geometry properties
};

struct Well {
    std::string name;
    std::string type;
    std::vector<std::array<double, 3>> path;
    std::vector<std::int32_t> cells;
};

struct Summary {
    std::vector<double> times;
    std::vector<std::string> names;
    std::vector<std::string> units;
    std::vector<double> data;  // row-major, one row per time

    int indexOf(const std::string& name) const;
    std::vector<double> series(const std::string& name) const;
    std::vector<double> column(int index) const;
    // Names matching a pattern ('*' any run, '?' one character, everything else literal, letter
    // case ignored), in summary order.
    std::vector<std::string> match(const std::string& pattern) const;
};

// The areal outline of one I-J column: x0, y0, ..., x3, y3.
struct ColumnQuad {
    std::array<double, 8> xy{};
    // True when (x, y) lies inside; u and v are its bilinear coordinates.
    bool invertBilinear(double x, double y, double& u, double& v) const;
};

struct ResultCase;

class Reader {
  public:
    virtual ~Reader() = default;
    virtual void load(ResultCase& rc) = 0;
    virtual std::vector<double> readArray(const std::string& name, bool isStatic, int step) = 0;
    virtual bool refresh(ResultCase& rc) = 0;
    virtual std::vector<double> readLgrArray(const PropertyInfo& info, bool isStatic, int step);
    // The files read beside the case's own path (the EGRID, INIT, ... of an ECLIPSE case).
    virtual std::vector<std::string> files() const { return {}; }
};

using CacheKey = std::pair<std::string, int>;
using Values = std::shared_ptr<const std::vector<double>>;

struct ResultCase {
    std::string name;
    std::string path;
    std::string title;
    std::string simulator;
    std::string format;
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::vector<double> points;
    std::vector<std::int32_t> cells;
    std::vector<std::int32_t> ijk;
    std::vector<std::int32_t> actnum;
    std::vector<double> lgrPoints;
    std::vector<std::int32_t> lgrCells;
    std::vector<std::int32_t> lgrParent;
    std::vector<std::uint8_t> isLgrParent;
    std::vector<std::array<double, 3>> cellCenters;
    std::vector<double> cellVolumes;
    double xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;
    std::int32_t layersPerContinuum = 0;
    std::string lengthUnit = "m";
    std::vector<double> stepTimes;
    // A run's results file that its run did not finish (killed, a full disk, an error): the last
    // time it holds, in days.
    bool runIncomplete = false;
    double runEndDay = 0.0;
    // A run holds the file's output prefix (its lock, "PREFIX.lock"): it is still being written.
    bool runActive = false;
    Summary summary;
    std::vector<Well> wells;
    std::unique_ptr<Reader> reader;
    std::vector<PropertyInfo> properties;
    std::map<CacheKey, Values> cache;
    std::vector<CacheKey> cacheOrder;
    std::uint64_t cacheLimit = 2147483648ULL;
    std::uint64_t cacheBytes = 0;
    mutable std::recursive_mutex mutex;
    std::vector<ColumnQuad> columnQuads;
    std::vector<std::vector<std::int32_t>> columnBins;
    double binX0 = 0, binY0 = 0, binDx = 1, binDy = 1;
    std::int32_t binNx = 0, binNy = 0;

    // Opens a results file; the name defaults to the file stem without ".sres".
    static std::shared_ptr<ResultCase> open(const std::string& path, const std::string& name = "");

    std::size_t cellCount() const { return static_cast<std::size_t>(nx) * ny * nz; }
    int stepCount() const { return static_cast<int>(stepTimes.size()); }
    // "running (at day D)" for a file its run is still writing (D: the last report it holds),
    // "incomplete run (ended at day N)" for a run's file that its run did not finish; else empty.
    std::string runNote() const;
    // Every file the case is read from: its path and the reader's files.
    std::vector<std::string> inputFiles() const;

    const PropertyInfo* findProperty(const std::string& name) const;
    bool hasProperty(const std::string& name) const { return findProperty(name) != nullptr; }
    bool isStaticProperty(const std::string& name) const;
    std::string propertyUnit(const std::string& name) const;
    std::vector<PropertyInfo> propertyList() const;
    void removeProperty(const std::string& name);
    const Well* findWell(const std::string& name) const;
    int nearestStep(double timeDays) const;
    int clampStep(int step) const;
    int activeCellCount() const;
    void clearCache();

    Values values(const std::string& name, int step);
    std::vector<double> lgrValues(const std::string& name, int step);
    std::vector<double> cellSeries(const std::string& name, int cell);
    void addDerived(const std::string& name, const std::string& expression, const std::string& unit);
    bool refresh();

    void computeGeometry();
    double cellTopZ(int cell) const;
    double cellBottomZ(int cell) const;
    double meanColumnThickness() const;
    double autoZScale() const;
    // The areal index is built once, on first use, also when several threads ask at once.
    void columnIndex();
    void buildColumnIndex();
    int findColumn(double x, double y);
    int findCell(double x, double y, double z);
    void fillWellPathsFromCells();
    // The areal outline of a column: the upper face of its cell in layer K = 1.
    ColumnQuad topFaceQuad(std::size_t column) const;
    // Corner k (0..7) of a cell: x, y, z.
    const double* corner(std::size_t cell, int k) const {
        return &points[3 * static_cast<std::size_t>(cells[8 * cell + k])];
    }

  private:
    void eraseCached(const CacheKey& key);
    std::once_flag indexOnce_;
    std::vector<std::string> evaluating_;  // calculated properties being evaluated, outermost first
};

}  // namespace post
