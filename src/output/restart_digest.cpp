#include "output/restart_digest.hpp"

#include <array>
#include <stdexcept>

#include "core/case_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"

namespace zan {

namespace {

constexpr std::uint8_t kDoublePiece = 1;
constexpr std::uint8_t kIntPiece = 2;

std::uint64_t hashBytes(std::uint64_t h, const void* data, std::size_t size) {
    return restartHash(static_cast<const std::uint8_t*>(data), size, h);
}

// Lower-case hex digits of a 64-bit value, 16 of them.
std::string hex16(std::uint64_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return out;
}

bool parseHex16(std::string_view text, std::uint64_t& v) {
    if (text.size() != 16) return false;
    v = 0;
    for (const char ch : text) {
        int d = -1;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return true;
}

void addTable(CaseDigest& d, std::string_view section, const std::vector<double>& x,
              const std::vector<double>& y) {
    d.add(section, x);
    d.add(section, y);
}

void addRows(CaseDigest& d, std::string_view section, const std::vector<std::vector<double>>& rows) {
    d.add(section, static_cast<double>(rows.size()));
    for (const std::vector<double>& row : rows) d.add(section, row);
}

// Per active cell one member of the static records.
template <class Member>
std::vector<double> perCell(const std::vector<CellStatic>& cells, Member member) {
    std::vector<double> v;
    v.reserve(cells.size());
    for (const CellStatic& c : cells) v.push_back(static_cast<double>(c.*member));
    return v;
}

}  // namespace

void CaseDigest::addBytes(std::string_view name, std::uint8_t kind, const void* data, std::size_t count,
                          std::size_t elementSize) {
    DigestSection* s = nullptr;
    for (DigestSection& existing : sections_)
        if (existing.name == name) s = &existing;
    if (!s) {
        sections_.push_back({std::string(name), kRestartHashStart});
        s = &sections_.back();
    }
    const auto n = static_cast<std::uint64_t>(count);
    s->hash = hashBytes(s->hash, &kind, 1);
    s->hash = hashBytes(s->hash, &n, sizeof n);
    if (count > 0) s->hash = hashBytes(s->hash, data, count * elementSize);
}

void CaseDigest::add(std::string_view name, const std::vector<double>& values) {
    addBytes(name, kDoublePiece, values.data(), values.size(), sizeof(double));
}

void CaseDigest::add(std::string_view name, const std::vector<std::int32_t>& values) {
    addBytes(name, kIntPiece, values.data(), values.size(), sizeof(std::int32_t));
}

void CaseDigest::add(std::string_view name, double value) {
    addBytes(name, kDoublePiece, &value, 1, sizeof value);
}

void CaseDigest::setSection(std::string name, std::uint64_t hash) {
    if (name.find_first_of("\t\n") != std::string::npos)
        throw std::invalid_argument("digest section name with a tab or line break");
    if (find(name)) throw std::invalid_argument("digest section " + name + " given twice");
    sections_.push_back({std::move(name), hash});
}

const DigestSection* CaseDigest::find(std::string_view name) const {
    for (const DigestSection& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

CaseDigest caseDigest(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells) {
    CaseDigest d;
    const GridSpec& g = caseSpec.grid;
    d.add("grid", std::vector<std::int32_t>{grid.nx, grid.ny, grid.nz});
    d.add("grid", grid.activeCells);
    d.add("grid", grid.bulkVolume);
    d.add("grid", perCell(cells, &CellStatic::depth));

    d.add("permeability", g.permI);
    d.add("permeability", g.permJ);
    d.add("permeability", g.permK);
    d.add("permeability", perCell(cells, &CellStatic::meanPermeability));

    std::vector<std::int32_t> pairs;
    std::vector<double> trans;
    pairs.reserve(3 * grid.connections.size());
    trans.reserve(grid.connections.size());
    for (const CellConnection& c : grid.connections) {
        pairs.insert(pairs.end(), {c.cell1, c.cell2, static_cast<std::int32_t>(c.kind)});
        trans.push_back(c.trans);
    }
    d.add("transmissibilities", pairs);
    d.add("transmissibilities", trans);

    d.add("porosity", g.porosity);
    d.add("porosity", perCell(cells, &CellStatic::porosity));
    d.add("pore volume", perCell(cells, &CellStatic::poreVolume));
    d.add("pore volume", perCell(cells, &CellStatic::bulkToPore));
    d.add("rock compressibility", perCell(cells, &CellStatic::rockCompressibility));
    d.add("rock compressibility", perCell(cells, &CellStatic::referencePressure));

    std::vector<std::int32_t> regions;
    regions.reserve(3 * cells.size());
    for (const CellStatic& c : cells)
        regions.insert(regions.end(), {c.rockType, c.pvtRegion, c.surfactantRegion});
    d.add("regions", regions);

    const FluidSpec& f = caseSpec.fluid;
    d.add("PVT tables", std::vector<std::int32_t>{static_cast<std::int32_t>(f.modelKind)});
    for (const PvtRegion& r : f.pvtRegions) {
        d.add("densities", std::vector<double>{r.oilDensity, r.waterDensity, r.gasDensity});
        d.add("PVT tables", r.oil.rs);
        addRows(d, "PVT tables", r.oil.pressure);
        addRows(d, "PVT tables", r.oil.invB);
        addRows(d, "PVT tables", r.oil.invBMu);
        addTable(d, "PVT tables", r.oil.rsSat.x, r.oil.rsSat.y);
        d.add("PVT tables", r.oil.dead ? 1.0 : 0.0);
        addTable(d, "PVT tables", r.gas.invB.x, r.gas.invB.y);
        addTable(d, "PVT tables", r.gas.invBMu.x, r.gas.invBMu.y);
        d.add("PVT tables", r.wetGas.pressure);
        d.add("PVT tables", r.wetGas.rvSat);
        addRows(d, "PVT tables", r.wetGas.rv);
        addRows(d, "PVT tables", r.wetGas.invB);
        addRows(d, "PVT tables", r.wetGas.invBMu);
        const WaterPvt& w = r.water;
        d.add("PVT tables", std::vector<double>{w.refPressure, w.bwRef, w.compressibility, w.viscosityRef,
                                                w.viscosibility});
    }
    const EosSpec& eos = f.eos;
    d.add("densities", std::vector<double>{eos.waterDensity});
    for (const Co2BrineRegion& r : f.co2Regions)
        d.add("densities", std::vector<double>{r.brineDensitySc, r.co2DensitySc});
    d.add("PVT tables", std::vector<std::int32_t>{static_cast<std::int32_t>(eos.kind)});
    for (const EosComponent& c : eos.components)
        d.add("PVT tables", std::vector<double>{c.tc, c.pc, c.acentric, c.molarMass, c.vc, c.volumeShift,
                                                c.omegaA, c.omegaB});
    d.add("PVT tables", eos.bic);
    d.add("PVT tables", std::vector<double>{eos.waterRefPressure, eos.waterFvf, eos.waterCompressibility,
                                            eos.waterViscosity, eos.waterViscosibility});

    for (const SatTable& t : caseSpec.satTables)
        for (const Table* table : {&t.krw, &t.krow, &t.pcow, &t.krg, &t.krog, &t.pcog})
            addTable(d, "saturation tables", table->x, table->y);
    // Sections that a case leaves empty are still present, so every deck has the same list.
    for (const char* name : {"densities", "saturation tables"})
        if (!d.find(name)) d.add(name, std::vector<double>{});
    return d;
}

void appendCaseDigest(RestartBuffer& buffer, const CaseDigest& digest) {
    std::string text;
    for (const DigestSection& s : digest.sections()) text += s.name + '\t' + hex16(s.hash) + '\n';
    appendRestartText(buffer, kCaseDigestRecord, text);
}

std::optional<CaseDigest> readCaseDigest(const RestartFile& file) {
    const std::string record(kCaseDigestRecord);
    if (!file.has(record)) return std::nullopt;
    CaseDigest digest;
    for (const std::string& line : splitLines(file.getString(record))) {
        const std::size_t tab = line.find('\t');
        std::uint64_t hash = 0;
        if (tab == std::string::npos || tab == 0 ||
            !parseHex16(std::string_view(line).substr(tab + 1), hash) || digest.find(line.substr(0, tab)))
            file.fail("corrupt record '" + record + "'");
        digest.setSection(line.substr(0, tab), hash);
    }
    return digest;
}

std::vector<std::string> digestDifferences(const CaseDigest& stored, const CaseDigest& current) {
    std::vector<std::string> names;
    for (const DigestSection& s : current.sections()) {
        const DigestSection* old = stored.find(s.name);
        if (!old || old->hash != s.hash) names.push_back(s.name);
    }
    for (const DigestSection& s : stored.sections())
        if (!current.find(s.name)) names.push_back(s.name);
    return names;
}

void checkCaseDigest(const RestartFile& file, const CaseDigest& current) {
    const std::optional<CaseDigest> stored = readCaseDigest(file);
    if (!stored) return;
    const std::vector<std::string> names = digestDifferences(*stored, current);
    if (names.empty()) return;
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    throw std::runtime_error("restart file " + file.path() + " was written for another deck: " + list);
}

}  // namespace zan
