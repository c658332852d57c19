#pragma once
// Result cases from ECLIPSE or OPM Flow output (unformatted, unified files sharing one base path):
// the corner-point grid of the EGRID file, INIT arrays as static and restart arrays as dynamic
// properties, the summary and the restart wells. A run still writing is followed by `refresh`.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "post/ecl_file.hpp"
#include "post/ecl_units.hpp"
#include "post/result_case.hpp"

namespace post::ecl {

// Restart keywords that are never cell properties.
bool isHeaderKeyword(const std::string& name);
// base + extension when that exists, else base + the extension in lower case, else empty.
std::string findCaseFile(const std::string& base, const std::string& extension);
// The EGRID file beside a case path; throws "EGRID not found for PATH".
std::string findEgridFile(const std::string& path);

class EclReader : public Reader {
  public:
    std::string base;
    std::string egridPath;
    std::string initPath, unrstPath, smspecPath, unsmryPath;
    std::unique_ptr<EclFile> initFile, unrstFile, unsmryFile;
    std::vector<std::map<std::string, int>> steps;
    std::vector<std::int32_t> active;
    std::int32_t cellCount = 0;
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::vector<std::string> vectorNames, vectorUnits;
    std::vector<std::int32_t> vectorColumns;
    std::int32_t timeColumn = -1;
    double timeFactor = 1.0;  // days per unit of the TIME vector (a LAB run's is in hours)
    std::int32_t vectorCount = 0;
    UnitCode units = UnitCode::Metric;  // from INTEHEAD item 2
    std::set<std::string> misfits;      // solution arrays already reported as not fitting the grid

    explicit EclReader(const std::string& path);
    void load(ResultCase& rc) override;
    std::vector<double> readArray(const std::string& name, bool isStatic, int step) override;
    bool refresh(ResultCase& rc) override;

    void indexRestart(ResultCase& rc);
    void readSmspec();
    void loadSummary(ResultCase& rc);
    void loadWells(ResultCase& rc, int step);
};

std::unique_ptr<Reader> makeEclReader(const std::string& path);

}  // namespace post::ecl

namespace post {

class EclReaderAdapter : public Reader {
  public:
    explicit EclReaderAdapter(const std::string& path) : path_(path), reader_(path) {}
    void load(ResultCase& rc) override;
    std::vector<double> readArray(const std::string& name, bool isStatic, int step) override {
        return reader_.readArray(name, isStatic, step);
    }
    bool refresh(ResultCase& rc) override { return reader_.refresh(rc); }
    // The case's EGRID, INIT, UNRST, SMSPEC and UNSMRY files and the run's DATA deck, where present.
    std::vector<std::string> files() const override;

  private:
    std::string path_;
    ecl::EclReader reader_;
};

}  // namespace post
