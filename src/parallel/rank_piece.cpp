#include "parallel/rank_piece.hpp"

#include <mpi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "core/team_pages.hpp"

namespace zan::parallel {

namespace {

// The first bytes of a piece: a piece written by another layout of the records is refused.
constexpr std::uint64_t kPieceMark = 0x5a414e5049454345ull + sizeof(CellStatic) + sizeof(CellConnection);

// Every field of the cell record is written below; a record that grows must be written too.
static_assert(sizeof(CellStatic) == 96, "rank part: write the new fields of CellStatic");
static_assert(std::is_trivially_copyable_v<CellThermalRock>);
static_assert(std::is_trivially_copyable_v<CellConnection>);
static_assert(std::is_trivially_copyable_v<BoundaryFace>);
static_assert(std::is_trivially_copyable_v<CellCorners>);
static_assert(std::is_trivially_copyable_v<Grid::LocalIndex>);
static_assert(std::is_trivially_copyable_v<std::array<double, 4>>);
static_assert(std::is_trivially_copyable_v<AquiferFace>);

// Writes a piece in two passes: the first counts its bytes, the second copies them into one buffer
// of that size (a piece of a large grid is hundreds of megabytes, which growing a buffer would copy
// over and over).
class Writer {
  public:
    template <class T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        write(&value, sizeof(T));
    }
    template <class T>
    void putList(const std::vector<T>& values) {
        static_assert(std::is_trivially_copyable_v<T>);
        put(static_cast<std::uint64_t>(values.size()));
        write(values.data(), values.size() * sizeof(T));
    }
    void putText(const std::string& text) {
        put(static_cast<std::uint64_t>(text.size()));
        write(text.data(), text.size());
    }
    // Ends the counting pass: the buffer takes the bytes counted, and writing starts over.
    void startWriting() {
        reserveOnTeam(bytes_, at_);
        bytes_.resize(at_);
        at_ = 0;
        writing_ = true;
    }
    std::vector<std::uint8_t> take() {
        if (at_ != bytes_.size()) throw std::logic_error("rank part: the two passes of the writer differ");
        return std::move(bytes_);
    }

  private:
    void write(const void* from, std::size_t n) {
        if (writing_) {
            if (n > bytes_.size() - at_)
                throw std::logic_error("rank part: the two passes of the writer differ");
            if (n > 0) std::memcpy(bytes_.data() + at_, from, n);
        }
        at_ += n;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool writing_ = false;
};

[[noreturn]] void fault(const std::string& text) {
    throw std::runtime_error("rank part: " + text);
}

class Reader {
  public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    template <class T>
    T get(const char* what) {
        static_assert(std::is_trivially_copyable_v<T>);
        need(sizeof(T), what);
        T value;
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    template <class T>
    std::vector<T> getList(const char* what) {
        const auto count = get<std::uint64_t>(what);
        if (count > (bytes_.size() - at_) / sizeof(T))
            fault(std::string(what) + ": " + std::to_string(count) + " entries of " +
                  std::to_string(sizeof(T)) + " bytes in the " + std::to_string(bytes_.size() - at_) +
                  " bytes left");
        std::vector<T> values(static_cast<std::size_t>(count));
        if (count > 0) std::memcpy(values.data(), bytes_.data() + at_, values.size() * sizeof(T));
        at_ += values.size() * sizeof(T);
        return values;
    }
    std::string getText(const char* what) {
        const auto length = get<std::uint64_t>(what);
        need(length, what);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_),
                         static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return text;
    }
    void end() const {
        if (at_ != bytes_.size())
            fault(std::to_string(bytes_.size() - at_) + " bytes after the end of the piece");
    }

  private:
    void need(std::uint64_t n, const char* what) const {
        if (n > bytes_.size() - at_)
            fault(std::string(what) + ": the bytes end " + std::to_string(n - (bytes_.size() - at_)) +
                  " bytes early");
    }
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

void putCell(Writer& w, const CellStatic& c) {
    w.put(c.poreVolume);
    w.put(c.depth);
    w.put(c.rockCompressibility);
    w.put(c.referencePressure);
    w.put(c.temperature);
    w.put(c.rockType);
    w.put(c.pvtRegion);
    w.put(c.compactionRegion);
    w.put(c.bulkToPore);
    w.put(c.porosity);
    w.put(c.surfactantRegion);
    w.put(c.meanPermeability);
    w.put(static_cast<std::uint8_t>(c.thermalRock.holds()));
    if (c.thermalRock.holds()) w.put(c.thermal());
}

CellStatic getCell(Reader& r) {
    CellStatic c;
    c.poreVolume = r.get<double>("cell records");
    c.depth = r.get<double>("cell records");
    c.rockCompressibility = r.get<double>("cell records");
    c.referencePressure = r.get<double>("cell records");
    c.temperature = r.get<double>("cell records");
    c.rockType = r.get<std::int32_t>("cell records");
    c.pvtRegion = r.get<std::int32_t>("cell records");
    c.compactionRegion = r.get<std::int32_t>("cell records");
    c.bulkToPore = r.get<double>("cell records");
    c.porosity = r.get<double>("cell records");
    c.surfactantRegion = r.get<std::int32_t>("cell records");
    c.meanPermeability = r.get<double>("cell records");
    const auto thermal = r.get<std::uint8_t>("cell records");
    if (thermal > 1) fault("cell records: a thermal flag of " + std::to_string(thermal));
    if (thermal == 1) c.thermalToWrite() = r.get<CellThermalRock>("cell records");
    return c;
}

void checkLength(std::size_t length, std::size_t expected, const char* what) {
    if (length != expected)
        fault(std::string(what) + ": " + std::to_string(length) + " entries for " + std::to_string(expected));
}

// Every index of the local grid within the local cells, every list as long as the cells it describes.
void checkGrid(const Grid& g, std::int32_t owned) {
    const auto cells = static_cast<std::size_t>(g.activeCount());
    if (g.nx < 0 || g.ny < 0 || g.nz < 0 ||
        static_cast<std::int64_t>(g.nx) * g.ny * g.nz > static_cast<std::int64_t>(INT_MAX))
        fault("grid dimensions " + std::to_string(g.nx) + " x " + std::to_string(g.ny) + " x " +
              std::to_string(g.nz));
    for (const std::int32_t global : g.activeCells)
        if (global < 0 || global >= g.cellCount()) fault("a local cell outside the grid");
    checkLength(g.bulkVolume.size(), cells, "bulk volumes");
    checkLength(g.centres.size(), cells, "cell centres");
    checkLength(g.extents.size(), cells, "cell extents");
    if (!g.connectionCentres.empty())
        checkLength(g.connectionCentres.size(), g.connections.size(), "connection centres");
    if (!g.corners.empty()) checkLength(g.corners.size(), g.localIndex.size(), "corner points");
    if (!g.localRock.empty()) checkLength(g.localRock.size(), cells, "rock of the local cells");
    std::vector<bool> listed(cells, false);
    for (std::size_t i = 0; i < g.localIndex.size(); ++i) {
        const Grid::LocalIndex& e = g.localIndex[i];
        if (e.global < 0 || e.global >= g.cellCount() || (i > 0 && g.localIndex[i - 1].global >= e.global))
            fault("the lookup of the local cells is not in increasing order within the grid");
        if (e.active < -1 || e.active >= g.activeCount() ||
            (e.active >= 0 && g.activeCells[static_cast<std::size_t>(e.active)] != e.global))
            fault("the lookup of the local cells names a cell it does not hold");
        if (e.active >= 0) listed[static_cast<std::size_t>(e.active)] = true;
    }
    if (std::find(listed.begin(), listed.end(), false) != listed.end())
        fault("the lookup of the local cells misses a cell");
    std::int32_t nonNeighbour = 0;
    for (const CellConnection& c : g.connections) {
        if (c.cell1 < 0 || c.cell1 >= g.activeCount() || c.cell2 < 0 || c.cell2 >= g.activeCount())
            fault("a connection outside the local cells");
        const auto kind = static_cast<std::int32_t>(c.kind);
        if (kind < 0 || kind > static_cast<std::int32_t>(ConnectionKind::MatrixFracture))
            fault("a connection of kind " + std::to_string(kind));
        nonNeighbour += c.kind == ConnectionKind::NonNeighbour;
    }
    if (nonNeighbour != g.nonNeighbourCount) fault("the count of non-neighbour connections");
    for (const BoundaryFace& f : g.boundaryFaces)
        if (f.cell < 0 || f.cell >= owned || f.axis < 0 || f.axis > 2 || (f.side != -1 && f.side != 1))
            fault("a boundary face outside the own cells");
}

}  // namespace

namespace {

void writePiece(Writer& w, const RankPiece& piece) {
    w.put(kPieceMark);
    const Grid& g = piece.grid;
    for (const std::int32_t n : {g.nx, g.ny, g.nz, g.dualHalf, g.nonNeighbourCount}) w.put(n);
    w.putList(g.activeCells);
    w.putList(g.localIndex);
    w.putList(g.corners);
    w.putList(g.bulkVolume);
    w.putList(g.centres);
    w.putList(g.extents);
    w.putList(g.connections);
    w.putList(g.connectionCentres);
    w.putList(g.boundaryFaces);
    w.putList(g.localRock);
    w.putList(g.ringCentreRadius);
    w.putList(g.ringRadii);
    w.putList(g.sectorAngles);
    w.put(static_cast<std::uint64_t>(piece.cells.size()));
    for (const CellStatic& c : piece.cells) putCell(w, c);
    for (const std::int32_t n : {piece.owned, piece.wholeActiveCount, piece.wholeCellCount}) w.put(n);
    w.putList(piece.localToWhole);
    w.putList(piece.ghostOwner);
    w.putList(piece.ownedPerRank);
    w.put(static_cast<std::uint64_t>(piece.wells.size()));
    for (const std::string& name : piece.wells) w.putText(name);
    w.putText(piece.partitionLine);
    w.put(static_cast<std::uint64_t>(piece.caseReals.size()));
    for (const std::vector<double>& v : piece.caseReals) w.putList(v);
    w.put(static_cast<std::uint64_t>(piece.caseWholes.size()));
    for (const std::vector<std::int32_t>& v : piece.caseWholes) w.putList(v);
    w.putList(piece.caseValues);
    w.put(static_cast<std::uint64_t>(piece.aquiferFaces.size()));
    for (const std::vector<AquiferFace>& v : piece.aquiferFaces) w.putList(v);
}

}  // namespace

std::vector<std::uint8_t> packRankPiece(const RankPiece& piece) {
    const Grid& g = piece.grid;
    if (!g.hybridParents.empty() || !g.hybridRing.empty())
        throw std::invalid_argument("rank part: a grid with hybrid refinement cannot be sent");
    Writer w;
    writePiece(w, piece);
    w.startWriting();
    writePiece(w, piece);
    return w.take();
}

RankPiece unpackRankPiece(const std::vector<std::uint8_t>& bytes) {
    Reader r(bytes);
    if (r.get<std::uint64_t>("the mark") != kPieceMark) fault("the bytes are not a rank's part");
    RankPiece piece;
    Grid& g = piece.grid;
    g.nx = r.get<std::int32_t>("grid dimensions");
    g.ny = r.get<std::int32_t>("grid dimensions");
    g.nz = r.get<std::int32_t>("grid dimensions");
    g.dualHalf = r.get<std::int32_t>("grid dimensions");
    g.nonNeighbourCount = r.get<std::int32_t>("grid dimensions");
    g.activeCells = r.getList<std::int32_t>("local cells");
    g.localIndex = r.getList<Grid::LocalIndex>("lookup of the local cells");
    g.corners = r.getList<CellCorners>("corner points");
    g.bulkVolume = r.getList<double>("bulk volumes");
    g.centres = r.getList<Vec3>("cell centres");
    g.extents = r.getList<Vec3>("cell extents");
    g.connections = r.getList<CellConnection>("connections");
    g.connectionCentres = r.getList<Vec3>("connection centres");
    g.boundaryFaces = r.getList<BoundaryFace>("boundary faces");
    g.localRock = r.getList<std::array<double, 4>>("rock of the local cells");
    g.ringCentreRadius = r.getList<double>("ring radii");
    g.ringRadii = r.getList<double>("ring radii");
    g.sectorAngles = r.getList<double>("sector angles");
    const auto cells = r.get<std::uint64_t>("cell records");
    checkLength(static_cast<std::size_t>(std::min<std::uint64_t>(cells, SIZE_MAX)), g.activeCells.size(),
                "cell records");
    piece.cells.reserve(g.activeCells.size());
    for (std::size_t c = 0; c < g.activeCells.size(); ++c) piece.cells.push_back(getCell(r));
    piece.owned = r.get<std::int32_t>("own cells");
    piece.wholeActiveCount = r.get<std::int32_t>("whole grid counts");
    piece.wholeCellCount = r.get<std::int32_t>("whole grid counts");
    piece.localToWhole = r.getList<std::int32_t>("whole-grid indices");
    piece.ghostOwner = r.getList<std::int32_t>("ghost owners");
    piece.ownedPerRank = r.getList<std::int32_t>("own cells per rank");
    const auto wells = r.get<std::uint64_t>("wells");
    for (std::uint64_t w = 0; w < wells; ++w) piece.wells.push_back(r.getText("wells"));
    piece.partitionLine = r.getText("partition line");
    const auto reals = r.get<std::uint64_t>("case arrays");
    for (std::uint64_t n = 0; n < reals; ++n) piece.caseReals.push_back(r.getList<double>("case arrays"));
    const auto wholes = r.get<std::uint64_t>("case arrays");
    for (std::uint64_t n = 0; n < wholes; ++n)
        piece.caseWholes.push_back(r.getList<std::int32_t>("case arrays"));
    piece.caseValues = r.getList<double>("case values");
    const auto aquifers = r.get<std::uint64_t>("aquifer connections");
    for (std::uint64_t n = 0; n < aquifers; ++n)
        piece.aquiferFaces.push_back(r.getList<AquiferFace>("aquifer connections"));
    r.end();

    const auto local = static_cast<std::size_t>(g.activeCount());
    if (piece.owned < 0 || static_cast<std::size_t>(piece.owned) > local)
        fault(std::to_string(piece.owned) + " own cells of " + std::to_string(local));
    checkGrid(g, piece.owned);
    checkLength(piece.localToWhole.size(), local, "whole-grid indices");
    checkLength(piece.ghostOwner.size(), local - static_cast<std::size_t>(piece.owned), "ghost owners");
    if (piece.wholeCellCount != g.cellCount() || piece.wholeActiveCount < 0 ||
        piece.wholeActiveCount > piece.wholeCellCount)
        fault("whole grid counts");
    for (const std::int32_t c : piece.localToWhole)
        if (c < 0 || c >= piece.wholeActiveCount) fault("a whole-grid index outside the active cells");
    for (const std::vector<double>& v : piece.caseReals)
        if (!v.empty()) checkLength(v.size(), local, "case arrays");
    for (const std::vector<std::int32_t>& v : piece.caseWholes)
        if (!v.empty()) checkLength(v.size(), local, "case arrays");
    for (const std::int32_t owner : piece.ghostOwner)
        if (owner < 0 || static_cast<std::size_t>(owner) >= piece.ownedPerRank.size())
            fault("a ghost owner outside the ranks");
    for (const std::vector<AquiferFace>& faces : piece.aquiferFaces)
        for (const AquiferFace& f : faces)
            if (f.cell < 0 || f.cell >= piece.owned || f.axis < 0 || f.axis > 2 ||
                (f.side != -1 && f.side != 1))
                fault("an aquifer connection outside the own cells");
    g.indexConnections();
    return piece;
}

namespace {

constexpr int kPieceTag = 7301;
constexpr std::size_t kChunk = std::size_t(1) << 30;

void check(int status, const char* what) {
    if (status != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

}  // namespace

void sendBytes(const std::vector<std::uint8_t>& bytes, int to) {
    const auto length = static_cast<long long>(bytes.size());
    check(MPI_Send(&length, 1, MPI_LONG_LONG, to, kPieceTag, MPI_COMM_WORLD), "send");
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const auto n = static_cast<int>(std::min(kChunk, bytes.size() - at));
        check(MPI_Send(bytes.data() + at, n, MPI_BYTE, to, kPieceTag, MPI_COMM_WORLD), "send");
    }
}

std::vector<std::uint8_t> receiveBytes(int from) {
    long long length = 0;
    // The rank waits here while the sender builds the whole grid and partitions it: it looks for the
    // length between short naps instead of the library's busy wait, which would take a processor
    // from the sender on a machine the ranks share.
    MPI_Request request = MPI_REQUEST_NULL;
    check(MPI_Irecv(&length, 1, MPI_LONG_LONG, from, kPieceTag, MPI_COMM_WORLD, &request), "receive");
    for (int done = 0;;) {
        check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), "receive");
        if (done != 0) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (length < 0) fault("a length of " + std::to_string(length));
    std::vector<std::uint8_t> bytes;
    reserveOnTeam(bytes, static_cast<std::size_t>(length));
    bytes.resize(static_cast<std::size_t>(length));
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const auto n = static_cast<int>(std::min(kChunk, bytes.size() - at));
        check(MPI_Recv(bytes.data() + at, n, MPI_BYTE, from, kPieceTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
              "receive");
    }
    return bytes;
}

}  // namespace zan::parallel
