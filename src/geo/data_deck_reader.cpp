// The static deck reader's main loop, keyword dispatch and record services.
#include "geo/data_deck_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "geo/ecl_keywords.hpp"

namespace zan::geo {

namespace {

using Names = std::unordered_set<std::string_view>;

// The names of the rows of the keyword table that have a bit of `sections` and pass `keep`.
template <class Keep>
Names rowNames(std::uint8_t sections, Keep keep) {
    Names names;
    for (const EclKeywordRow& row : eclKeywords())
        if ((row.sections & sections) != 0 && keep(row)) names.insert(row.name);
    return names;
}

// The cell arrays of GRID and EDIT (the end-point arrays also in PROPS).
const Names& cellArrays() {
    static const Names names = rowNames(
        kEclGrid | kEclEdit, [](const EclKeywordRow& row) { return row.shape == EclShape::CellArray; });
    return names;
}

const Names& endPointArrays() {
    static const Names names =
        rowNames(kEclProps, [](const EclKeywordRow& row) { return row.shape == EclShape::CellArray; });
    return names;
}

// Output and message options: they do not change the model and are passed over without a note.
const Names& outputOptions() {
    static const Names names =
        rowNames(kEclGrid, [](const EclKeywordRow& row) { return row.status == EclStatus::Ignored; });
    return names;
}

// Keywords passed over without a note: the output options and schedule words met in a scan.
bool isSilentKeyword(const std::string& k) {
    static const Names names = {"ACTION", "NEXTSTEP", "NEXT", "IMPLICIT", "DATES"};
    return outputOptions().count(k) != 0 || names.count(k) != 0;
}

// Refused multi-record keywords and the aquifer connections the translator reads: their records
// are read and dropped.
const Names& droppedRecordKeywords() {
    static const Names names = rowNames(kEclGrid, [](const EclKeywordRow& row) {
        return (row.status == EclStatus::Refused || row.name == "AQUANCON") &&
               row.shape == EclShape::RecordList;
    });
    return names;
}

bool isBoxEdit(const std::string& k) {
    return k == "EQUALS" || k == "MULTIPLY" || k == "ADD" || k == "MINVALUE" || k == "MAXVALUE";
}

bool isRegionEdit(const std::string& k) {
    return k == "EQUALREG" || k == "MULTIREG" || k == "ADDREG" || k == "COPYREG";
}

// Section names: 1 to 5 are read, -1 ends the read, 0 is no section.
int sectionOf(const std::string& k) {
    static const std::map<std::string_view, int> sections = {
        {"RUNSPEC", 1},   {"GRID", 2},     {"EDIT", 3},      {"PROPS", 4},    {"REGIONS", 5},
        {"SOLUTION", -1}, {"SUMMARY", -1}, {"SCHEDULE", -1}, {"OPTIMIZE", -1}};
    const auto it = sections.find(k);
    return it == sections.end() ? 0 : it->second;
}

// Rounds half away from zero into the int range; out-of-range values saturate so that they fail
// the range checks of their users instead of overflowing.
int roundToInt(double v) {
    const double r = std::round(v);
    constexpr double lo = std::numeric_limits<int>::min() + 2.0;
    constexpr double hi = std::numeric_limits<int>::max() - 2.0;
    return static_cast<int>(std::clamp(r, lo, hi));
}

}  // namespace

bool hasKeywordShape(const std::string& t) {
    if (t.empty() || t.size() > 8) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(t[0])) return false;
    for (char c : t)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '_') return false;
    return true;
}

bool isCellArray(const std::string& name) {
    return cellArrays().count(name) != 0;
}
bool isEndPointArray(const std::string& name) {
    return endPointArrays().count(name) != 0;
}
bool isReportRecordKeyword(const std::string& name) {
    static const Names names =
        rowNames(0xff, [](const EclKeywordRow& row) { return row.shape == EclShape::ReportRecord; });
    return names.count(name) != 0;
}
bool isSectionKeyword(const std::string& name) {
    static const Names names = {"RUNSPEC", "GRID",     "EDIT",    "PROPS",
                                "REGIONS", "SOLUTION", "SUMMARY", "SCHEDULE"};
    return names.count(name) != 0;
}

void readDataDeck(const std::string& path, GeoModel& model) {
    DataDeckReader reader(model, path);
    reader.read();
    model.source = path;
}

DataDeckReader::DataDeckReader(GeoModel& m, const std::string& p) : model(m), path(p) {
    input.open(path);
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    section = hasExt && upper(path.substr(dot)) == ".DATA" ? 0 : 2;
}

void DataDeckReader::read() {
    for (;;) {
        const DeckToken tok = next();
        if (tok.endOfInput) break;
        if (tok.quoted || tok.slash) continue;
        // A line that starts with "*" and a letter is a native (or CMG) deck's keyword: read as
        // ECLIPSE text, its numbers would end in a misleading error far from the cause.
        if (tok.lineStart && tok.text.size() >= 2 && tok.text[0] == '*' &&
            std::isalpha(static_cast<unsigned char>(tok.text[1])) != 0)
            fail(quotedExcerpt(tok.text) +
                 " is a keyword of a native Zan Suite (or CMG) deck, which is not an ECLIPSE-format "
                 "model: give a .DATA deck or a grid include file, an EGRID/INIT pair or a RESQML package");
        const std::string kw = upper(tok.text);
        if (!hasKeywordShape(kw)) continue;
        if (const int s = sectionOf(kw); s != 0) {
            if (!tok.lineStart) continue;
            boxActive = false;
            if (s < 0) break;
            section = s;
            continue;
        }
        if (kw == "INCLUDE" || kw == "IMPORT") {
            includeKeyword(kw);
            continue;
        }
        if (kw == "PATHS") {
            pathsKeyword();
            continue;
        }
        if (!tok.lineStart) continue;
        if (kw == "TITLE") {
            // The title is free text on the next line: read raw, so that an apostrophe in it
            // ("Bob's field") does not open a string.
            input.skipTitle();
            if (section == 2 || section == 3 || section == 5) keywordsNotUsed.insert(kw);
            continue;
        }
        if (isReportRecordKeyword(kw)) {
            reportRecord(kw);
            continue;
        }
        if (section <= 1)
            runspecKeyword(kw);
        else if (section == 4)
            propsKeyword(kw);
        else
            gridKeyword(kw);
    }
    finishModel();
}

DeckToken DataDeckReader::next() {
    if (hasPendingToken) {
        hasPendingToken = false;
        return std::move(pendingToken);
    }
    return input.nextToken();
}

void DataDeckReader::fail(const std::string& message) {
    throw std::runtime_error(input.where() + ": " + message);
}

void DataDeckReader::failAtEnd(const std::string& message) {
    throw std::runtime_error(input.lastPlace() + ": " + message);
}

std::size_t DataDeckReader::cellCount() const {
    return static_cast<std::size_t>(model.ni) * static_cast<std::size_t>(model.nj) *
           static_cast<std::size_t>(model.nk);
}

CellBox DataDeckReader::wholeGrid() const {
    return {0, model.ni - 1, 0, model.nj - 1, 0, model.nk - 1};
}

std::vector<double> DataDeckReader::readNumbers(const std::string& keyword, std::size_t expected,
                                                std::size_t limit) {
    // Values past `limit` (the expected count unless given) are counted but not stored: the count
    // is wrong anyway, and a huge repeat count must not exhaust memory.
    if (limit == 0) limit = expected;
    std::vector<double> values;
    values.reserve(std::min<std::size_t>(limit, std::size_t(1) << 24));
    std::size_t count = 0;
    const auto append = [&](double v, double times) {
        const std::size_t n = times < 1e18 ? static_cast<std::size_t>(times) : std::size_t(1e18);
        const std::size_t room = limit > values.size() ? limit - values.size() : 0;
        values.insert(values.end(), std::min(n, room), v);
        count += n;
    };
    for (;;) {
        const DeckToken tok = next();
        if (tok.endOfInput) failAtEnd(keyword + ": unexpected end of input (missing '/')");
        if (tok.slash) {
            if (expected != 0 && count != expected)
                fail(keyword + ": " + std::to_string(count) + " values given, " + std::to_string(expected) +
                     " expected");
            numbersGiven = count;
            return values;
        }
        if (tok.quoted) fail(keyword + ": unexpected string " + quotedExcerpt(tok.text) + " in numeric data");
        const std::size_t star = tok.text.find('*');
        double v = 0.0;
        if (star != std::string::npos) {
            double n = 0.0;
            if (!parseFortranNumber(std::string_view(tok.text).substr(0, star), n) || !(n >= 1.0) ||
                n != std::floor(n))
                fail(keyword + ": bad repeat count " + quotedExcerpt(tok.text));
            if (star + 1 == tok.text.size())
                fail(keyword + ": defaulted values (" + tok.text + ") are not allowed in a cell array");
            const NumberText read = readFortranNumber(std::string_view(tok.text).substr(star + 1), v);
            if (read == NumberText::notFinite)
                fail(keyword + ": " + quotedExcerpt(tok.text) + " is not finite");
            if (read != NumberText::number) fail(keyword + ": bad number " + quotedExcerpt(tok.text));
            append(v, n);
            continue;
        }
        const NumberText read = readFortranNumber(tok.text, v);
        if (read == NumberText::notFinite) fail(keyword + ": " + quotedExcerpt(tok.text) + " is not finite");
        if (read != NumberText::number) {
            const std::string u = upper(tok.text);
            if (hasKeywordShape(u))
                fail(keyword + ": missing '/' before " + u + " (read " + std::to_string(count) + " of " +
                     std::to_string(expected) + " values)");
            fail(keyword + ": bad number " + quotedExcerpt(tok.text));
        }
        append(v, 1.0);
    }
}

bool DataDeckReader::readRecord(const std::string& keyword, std::vector<RecordItem>& items) {
    items.clear();
    for (;;) {
        const DeckToken tok = next();
        if (tok.endOfInput) failAtEnd(keyword + ": unexpected end of input (missing '/')");
        if (tok.slash) return items.empty();
        try {
            appendRecordItems(tok, items);
        } catch (const std::runtime_error& e) {
            fail(keyword + ": " + e.what());
        }
    }
}

void DataDeckReader::reportRecord(const std::string& keyword) {
    for (;;) {
        const DeckToken tok = next();
        if (tok.endOfInput) failAtEnd(keyword + ": unexpected end of input (missing '/')");
        if (tok.slash) return;
        // A section name is no mnemonic: the record's slash is missing.
        if (tok.lineStart && !tok.quoted && isSectionKeyword(upper(tok.text)))
            fail(keyword + ": missing '/' before " + upper(tok.text));
    }
}

void DataDeckReader::recordLoop(const std::string& keyword,
                                const std::function<void(const std::vector<RecordItem>&)>& handler) {
    std::vector<RecordItem> items;
    while (!readRecord(keyword, items)) handler(items);
    recordBoxActive = false;
}

double DataDeckReader::itemNumber(const std::vector<RecordItem>& items, std::size_t index, double fallback,
                                  const std::string& keyword) {
    if (index >= items.size() || items[index].defaulted) return fallback;
    double v = 0.0;
    if (!parseFortranNumber(items[index].text, v))
        fail(keyword + ": item " + std::to_string(index + 1) + " " + quotedExcerpt(items[index].text) +
             " is not a number");
    return v;
}

int DataDeckReader::itemInt(const std::vector<RecordItem>& items, std::size_t index, int fallback,
                            const std::string& keyword) {
    const double v = itemNumber(items, index, std::numeric_limits<double>::quiet_NaN(), keyword);
    return std::isnan(v) ? fallback : roundToInt(v);
}

void DataDeckReader::checkBox(const CellBox& b, const std::string& keyword) {
    if (0 <= b.i1 && b.i1 <= b.i2 && b.i2 < model.ni && 0 <= b.j1 && b.j1 <= b.j2 && b.j2 < model.nj &&
        0 <= b.k1 && b.k1 <= b.k2 && b.k2 < model.nk)
        return;
    const auto one = [](std::int32_t v) { return std::to_string(std::int64_t(v) + 1); };
    fail(keyword + ": box " + one(b.i1) + "-" + one(b.i2) + ", " + one(b.j1) + "-" + one(b.j2) + ", " +
         one(b.k1) + "-" + one(b.k2) + " is outside the grid " + std::to_string(model.ni) + " x " +
         std::to_string(model.nj) + " x " + std::to_string(model.nk));
}

CellBox DataDeckReader::takeRecordBox(const std::vector<RecordItem>& items, std::size_t first,
                                      const std::string& keyword) {
    CellBox b = recordBoxActive ? recordBox : boxActive ? box : wholeGrid();
    std::int32_t* bounds[6] = {&b.i1, &b.i2, &b.j1, &b.j2, &b.k1, &b.k2};
    for (std::size_t n = 0; n < 6; ++n) {
        const double v = itemNumber(items, first + n, std::numeric_limits<double>::quiet_NaN(), keyword);
        if (!std::isnan(v)) *bounds[n] = roundToInt(v) - 1;
    }
    checkBox(b, keyword);
    recordBox = b;
    recordBoxActive = true;
    return b;
}

void DataDeckReader::requireDimensions(const std::string& keyword) {
    if (model.ni <= 0) fail(keyword + " before the grid dimensions (SPECGRID / DIMENS)");
}

void DataDeckReader::setDimensions(int ni, int nj, int nk) {
    if (ni <= 0 || nj <= 0 || nk <= 0) fail("grid dimensions must be positive");
    const auto dims = [](int a, int b, int c) {
        return std::to_string(a) + " x " + std::to_string(b) + " x " + std::to_string(c);
    };
    if (model.ni > 0 && (ni != model.ni || nj != model.nj || nk != model.nk))
        fail("grid dimensions " + dims(ni, nj, nk) + " differ from DIMENS " +
             dims(model.ni, model.nj, model.nk));
    // Cell indices are 32-bit: a larger grid is refused before any array is sized from it.
    if (double(ni) * double(nj) * double(nk) > double(std::numeric_limits<std::int32_t>::max()) ||
        (double(ni) + 1) * (double(nj) + 1) > double(std::numeric_limits<std::int32_t>::max()))
        fail("grid dimensions " + dims(ni, nj, nk) + " are too large");
    // So is a grid that this machine's memory cannot hold: every cell array takes 8 bytes a cell.
    if (double(ni) * double(nj) * double(nk) > double(maxGridCells()))
        fail("grid dimensions " + dims(ni, nj, nk) + " need more memory than this machine has (at most " +
             std::to_string(maxGridCells()) + " cells)");
    model.ni = ni;
    model.nj = nj;
    model.nk = nk;
}

std::string DataDeckReader::arrayName(const std::string& text, const std::string& keyword) {
    const std::string u = upper(text);
    if (!hasKeywordShape(u)) fail(keyword + ": " + quotedExcerpt(text) + " is not an array name");
    return u;
}

void DataDeckReader::skipTo(const std::string& name) {
    for (;;) {
        const DeckToken tok = next();
        if (tok.endOfInput) failAtEnd("missing " + name);
        if (!tok.quoted && upper(tok.text) == name) return;
    }
}

namespace {

// New working arrays of these names start at 1; all others start undefined.
bool startsAtOne(const std::string& name) {
    static const Names names = rowNames(kEclGrid | kEclEdit, [](const EclKeywordRow& row) {
        return row.shape == EclShape::CellArray && !row.items.empty() && row.items[0].defaultValue == 1.0;
    });
    return names.count(name) != 0;
}

}  // namespace

std::vector<double>& DataDeckReader::workingArray(const std::string& name) {
    auto it = arrays.find(name);
    if (it == arrays.end()) {
        const double start = startsAtOne(name) ? 1.0 : std::numeric_limits<double>::quiet_NaN();
        it = arrays.emplace(name, std::vector<double>(cellCount(), start)).first;
    }
    return it->second;
}

void DataDeckReader::runspecKeyword(const std::string& keyword) {
    if (keyword == "DIMENS") {
        std::vector<RecordItem> items;
        readRecord(keyword, items);
        setDimensions(itemInt(items, 0, 0, keyword), itemInt(items, 1, 0, keyword),
                      itemInt(items, 2, 0, keyword));
    } else if (keyword == "GRIDOPTS") {
        // Item 2, the count of MULTNUM regions, decides the region set of a region edit that
        // defaults it.
        std::vector<RecordItem> items;
        readRecord(keyword, items);
        multRegionCount = itemInt(items, 1, 0, keyword);
    } else if (keyword == "TABDIMS") {
        // Items 1 and 2: an EDITNNC table item naming table 1 of one is the cells' own.
        std::vector<RecordItem> items;
        readRecord(keyword, items);
        oneTableEach = itemInt(items, 0, 1, keyword) == 1 && itemInt(items, 1, 1, keyword) == 1;
    } else if (keyword == "NONNC") {
        model.connectivity.noNonNeighbours = true;
    } else if (keyword == "METRIC" || keyword == "FIELD" || keyword == "LAB" || keyword == "PVT-M") {
        unitSystem = keyword;
    }
}

void DataDeckReader::includeKeyword(const std::string& keyword) {
    std::vector<RecordItem> items;
    readRecord(keyword, items);
    if (items.empty() || items[0].defaulted) fail(keyword + " needs a file name");
    if (keyword == "IMPORT")
        fail("IMPORT (binary GRID include) is not supported; convert it to text or import the EGRID");
    const IncludeLookup found = lookupInclude(items[0].text, pathAliases, input.currentFile(), path);
    if (found.unknownAlias) fail("INCLUDE: unknown PATHS alias $" + found.alias);
    if (!found.found) fail("INCLUDE file not found: " + found.name);
    try {
        input.open(found.path);
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
}

void DataDeckReader::pathsKeyword() {
    recordLoop("PATHS", [&](const std::vector<RecordItem>& items) {
        if (items.size() >= 2) pathAliases[upper(items[0].text)] = items[1].text;
    });
}

void DataDeckReader::propsKeyword(const std::string& keyword) {
    // Only the saturation end-point arrays are taken from PROPS, with the boxes and box edits that
    // name them; every other PROPS keyword is passed over.
    if (keyword == "BOX" || keyword == "ENDBOX" || isEndPointArray(keyword) || isBoxEdit(keyword) ||
        isRegionEdit(keyword))
        gridKeyword(keyword);
}

void DataDeckReader::gridKeyword(const std::string& kw) {
    std::vector<RecordItem> items;
    const auto dropRecords = [&] {
        recordLoop(kw, [](const std::vector<RecordItem>&) {});
        keywordsNotUsed.insert(kw);
    };
    if (kw == "SPECGRID") {
        readRecord(kw, items);
        const int ni = itemInt(items, 0, 0, kw), nj = itemInt(items, 1, 0, kw), nk = itemInt(items, 2, 0, kw);
        setDimensions(ni, nj, nk);
        if (itemInt(items, 3, 1, kw) != 1)
            model.notes.push_back(
                "SPECGRID: more than one reservoir (COORDSYS) is not supported; the grid is read as one");
        if (upper(itemText(items, 4, "F")) == "T")
            fail("SPECGRID: radial corner-point grids are not supported");
    } else if (kw == "DIMENS") {
        runspecKeyword(kw);
    } else if (kw == "COORD") {
        requireDimensions(kw);
        model.coord = readNumbers(kw, 6 * (std::size_t(model.ni) + 1) * (std::size_t(model.nj) + 1));
        model.isCornerPoint = true;
    } else if (kw == "ZCORN") {
        requireDimensions(kw);
        model.zcorn = readNumbers(kw, 8 * cellCount());
    } else if (kw == "DXV" || kw == "DYV" || kw == "DZV") {
        requireDimensions(kw);
        std::vector<double>& v = kw == "DXV" ? dxv : kw == "DYV" ? dyv : dzv;
        v = readNumbers(kw, std::size_t(kw == "DXV" ? model.ni : kw == "DYV" ? model.nj : model.nk));
    } else if (kw == "BOX") {
        requireDimensions(kw);
        boxActive = false;
        readRecord(kw, items);
        const CellBox b{itemInt(items, 0, 1, kw) - 1, itemInt(items, 1, model.ni, kw) - 1,
                        itemInt(items, 2, 1, kw) - 1, itemInt(items, 3, model.nj, kw) - 1,
                        itemInt(items, 4, 1, kw) - 1, itemInt(items, 5, model.nk, kw) - 1};
        checkBox(b, kw);
        box = b;
        boxActive = true;
    } else if (kw == "ENDBOX") {
        boxActive = false;
    } else if (isCellArray(kw)) {
        readArray(kw);
    } else if (isBoxEdit(kw)) {
        requireDimensions(kw);
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { boxEdit(kw, r); });
    } else if (isRegionEdit(kw)) {
        requireDimensions(kw);
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { regionEdit(kw, r); });
    } else if (kw == "OPERATER") {
        // Left out, it would leave the arrays it was meant to change as they are.
        fail("OPERATER (OPERATE over a region) is not supported yet: write it as OPERATE records with boxes");
    } else if (kw == "COPY" || kw == "OPERATE") {
        requireDimensions(kw);
        recordLoop(
            kw, [&](const std::vector<RecordItem>& r) { kw == "COPY" ? copyRecord(r) : operateRecord(r); });
    } else if (kw == "FAULTS") {
        requireDimensions(kw);
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { faultsRecord(r); });
    } else if (kw == "MULTFLT") {
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { multfltRecord(r); });
    } else if (kw == "MULTREGT") {
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { multregtRecord(r); });
    } else if (kw == "NNC") {
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { nncRecord(r); });
    } else if (kw == "EDITNNC" && section == 3) {
        requireDimensions(kw);
        recordLoop(kw, [&](const std::vector<RecordItem>& r) { editnncRecord(r); });
    } else if (kw == "PINCH") {
        readRecord(kw, items);
        Connectivity& c = model.connectivity;
        c.pinchOn = true;
        pinchThresholdDefaulted = items.empty() || items[0].defaulted;
        pinchThreshold = itemNumber(items, 0, 0.001, kw);
        c.pinchGap = upper(itemText(items, 1, "GAP")) != "NOGAP";
        pinchMaxGap = itemNumber(items, 2, 1e20, kw);
        c.pinchAll = upper(itemText(items, 3, "TOPBOT")) == "ALL";
        c.pinchMultzAll = upper(itemText(items, 4, "TOP")) == "ALL";
    } else if (kw == "MINPV" || kw == "MINPORV") {
        readRecord(kw, items);
        minPoreVolume = itemNumber(items, 0, 1e-6, kw);
    } else if (kw == "NEWTRAN") {
        model.connectivity.newTran = true;
    } else if (kw == "OLDTRAN" || kw == "OLDTRANR") {
        model.connectivity.newTran = false;
    } else if (kw == "MAPAXES") {
        const std::vector<double> v = readNumbers(kw, 6);
        std::copy(v.begin(), v.end(), model.mapAxes.begin());
        model.mapAxesGiven = true;
    } else if (kw == "GRIDUNIT") {
        readRecord(kw, items);
        const std::string unit = upper(itemText(items, 0, "METRES"));
        const bool feet = unit.size() >= 4 && unit.compare(0, 4, "FEET") == 0;
        if (feet != (unitSystem == "FIELD"))
            model.notes.push_back("GRIDUNIT " + unit + " differs from the deck unit system " + unitSystem +
                                  "; grid data are read in deck units (as ECLIPSE)");
    } else if (kw == "TRANX" || kw == "TRANY" || kw == "TRANZ" || kw == "PINCHNUM") {
        // Per-cell arrays that the import does not use: one numeric record over the box.
        const CellBox b = boxActive ? box : wholeGrid();
        const std::size_t n = model.ni > 0 ? std::size_t(b.i2 - b.i1 + 1) * std::size_t(b.j2 - b.j1 + 1) *
                                                 std::size_t(b.k2 - b.k1 + 1)
                                           : 0;
        readNumbers(kw, n);
        keywordsNotUsed.insert(kw);
    } else if (kw == "JFUNC") {
        // The J-function scaling belongs to the rock-fluid description, which the deck translator
        // applies: no grid data, and no note that it was left out.
        readRecord(kw, items);
    } else if (kw == "COORDSYS" || kw == "PINCHREG") {
        readRecord(kw, items);
        keywordsNotUsed.insert(kw);
    } else if (kw == "CARFIN") {
        skipTo("ENDFIN");
        keywordsNotUsed.insert(kw);
    } else if (droppedRecordKeywords().count(kw) != 0) {
        dropRecords();
    } else if (!isSilentKeyword(kw)) {
        keywordsNotUsed.insert(kw);
    }
}

}  // namespace zan::geo
