#pragma once
// Unformatted big-endian ECLIPSE-format binary files (EGRID, INIT): a keyword index with typed
// reads, the corner-point grid of an EGRID file, and the geological model or comparison reference
// of an EGRID/INIT pair.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/unit_factors.hpp"
#include "geo/geo_model.hpp"

namespace zan::geo {

// One indexed keyword: its header and where its first data record starts.
struct EclKeyword {
    std::string name;             // trimmed 8-character name
    std::string type;             // the 4 type characters as stored
    std::int64_t count = 0;       // element count of the header
    std::int64_t dataOffset = 0;  // file offset of the first data record's leading marker
};

// The keyword index of one file. Every read opens the file anew; nothing stays open.
struct EclFile {
    std::string path;
    std::vector<EclKeyword> keywords;  // complete keywords in file order, repeated names kept
    std::int64_t scanned = 0;          // file offset where the next scan resumes
    // What the last scan left unread at the end of the file ("" when it read to the end): a cut or
    // damaged record, named with the file and its offset (see scanEclKeywords).
    std::string cut;

    // Indexes the file. Throws "cannot open <path>" or "<path> is not an unformatted ECLIPSE file
    // (formatted files are not supported)".
    explicit EclFile(const std::string& path);

    // Indexes the keywords completed since the previous scan (a file still being written grows);
    // returns the number of entries.
    int scan();
    // Position of the occurrence-th keyword called `name`, or -1.
    int find(const std::string& name, int occurrence = 0) const;
    // Items of a character keyword, trimmed; empty when absent or without items.
    std::vector<std::string> readStrings(const std::string& name, int occurrence = 0) const;
    // Elements as doubles; empty when absent. Throws "<path>: keyword <name> ..." when the count is
    // negative or the data cannot be read whole.
    std::vector<double> readDoubles(const std::string& name, int occurrence = 0) const;
    // readDoubles truncated toward zero (saturating at the int range, NaN as 0).
    std::vector<std::int32_t> readInts(const std::string& name, int occurrence = 0) const;
};

// Appends to `found` the complete keywords of `path` from file offset `from` on and returns the
// offset where the scan stopped (at a header not yet whole, a keyword whose data is not all there,
// or a damaged header). Throws "cannot open <path>", or "<path> is not an unformatted ECLIPSE file
// (formatted files are not supported)" when the header at offset 0 is damaged.
// When `cut` is given it receives what stopped the scan before the end of the file, "" when the scan
// read every byte: "<path>: keyword <name> at offset <n> is cut short: <have> of its <need> bytes
// (file truncated)", "<path>: the file ends inside the keyword header at offset <n> (file
// truncated)" or "<path>: no keyword header at offset <n> (damaged file); the <m> bytes from there on
// are not read". A file still being written shows the first two until it is complete.
std::int64_t scanEclKeywords(const std::string& path, std::int64_t from, std::vector<EclKeyword>& found,
                             std::string* cut = nullptr);
// Throws the file's `cut` text when the last scan did not read the whole file: a model file (EGRID,
// INIT) must be complete to be used.
void requireWholeEclFile(const EclFile& file);

// Calls take(data, n, size) for each data record of `k` in `path`, one record in memory at a time.
// Each record's leading marker must give its payload length. Throws "cannot open <path>" or
// "<path>: keyword <name> has a negative count / is cut short (file truncated) / is cut short or
// damaged".
void readEclRecords(const std::string& path, const EclKeyword& k,
                    const std::function<void(const char* data, std::int64_t n, std::int64_t size)>& take);
// All elements of `k` as doubles (REAL, DOUB, integers; 0 for other types); errors as readEclRecords.
std::vector<double> readEclDoubles(const std::string& path, const EclKeyword& k);
// All items of `k`, trimmed; errors as readEclRecords.
std::vector<std::string> readEclStrings(const std::string& path, const EclKeyword& k);

// Big-endian element decoding at `p`.
std::int32_t eclInt32(const char* p);
double eclReal(const char* p);
double eclDouble(const char* p);
// A value truncated toward zero, saturating at the int32 range; NaN gives 0.
std::int32_t eclTruncatedInt(double value);
// Elements per data record: 105 for character types, 1000 otherwise.
std::int64_t eclBlockSize(const std::string& type);

// Bytes per element of a 4-character type ("INTE" 4, "DOUB" 8, "CHAR" 8, "C0nn" nn, "MESS" 0 ...).
int eclElementSize(const std::string& type);
// Removes trailing blanks and NULs, then leading blanks.
std::string trimEclText(const std::string& text);

// Corner-point grid data of an EGRID file, in the file's units.
struct EgridData {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::vector<double> coord;
    std::vector<double> zcorn;
    std::vector<double> mapAxes;       // 6 values when present
    std::vector<std::int32_t> actnum;  // as read; all ones when the file has none
    std::vector<std::int32_t> nnc1;    // 1-based global cell numbers of the file
    std::vector<std::int32_t> nnc2;
    std::string gridUnit;  // first GRIDUNIT item
};

EgridData readEgrid(const std::string& path);

// Factors from an ECLIPSE unit system to SI.
struct UnitFactors {
    double length = 1.0;
    double volume = 1.0;
    double permeability = kSquareMetresPerMilliDarcy;
    double transmissibility = kPascalSecondsPerCentipoise / kSecondsPerDay / kPascalsPerBar;
};

// "METRIC" (and any other name), "FIELD", "PVT-M" or "LAB", matched exactly.
UnitFactors unitFactors(const std::string& unitSystem);
double transmissibilityFactor(const std::string& unitSystem);

// The file next to `path` with the given extension (as given, then in lower case); empty when none.
// A trailing .EGRID, .INIT or .DATA of `path` (any case) is replaced.
std::string siblingFile(const std::string& path, const std::string& extension);

// Scatters active-cell values over the full grid; a full-grid array is returned unchanged.
std::vector<double> expandToGrid(const std::vector<double>& values, const std::vector<std::int32_t>& actnum,
                                 double fill);

// Fills `model` from the EGRID file of `path` and the INIT file next to it, in SI units.
void loadEgridInit(const std::string& path, GeoModel& model);

// What an EGRID/INIT pair says about the model, for comparisons (SI, full grid, 0-based cells).
struct ReferenceModel {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::string unitSystem;
    std::vector<std::int32_t> actnum;
    std::vector<double> porv;
    std::vector<double> tranX;
    std::vector<double> tranY;
    std::vector<double> tranZ;
    std::vector<std::int32_t> nnc1;
    std::vector<std::int32_t> nnc2;
    std::vector<double> tranNnc;
};

ReferenceModel readReferenceModel(const std::string& path);

// Picks the importer by the file's extension and returns the filled model.
GeoModel loadGeoModel(const std::string& path);

}  // namespace zan::geo
