#pragma once
// Add-ons of the cell model: objects that own the arrays of one process (heat loss, the chemical-flood
// and microbial histories, aquifers, geomechanics, ...) and take part in the model's steps through
// the hooks below. The model keeps them in a fixed order (the order of their restart records) and
// calls each hook once per step or assembly, never per cell: an add-on loops over its own cells, so
// the model's per-cell loops carry no add-on calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zan {

// The restart code's side of the records an add-on writes (model/ must not see the file format).
class RestartRecordWriter {
  public:
    virtual ~RestartRecordWriter() = default;
    virtual void doubles(const std::string& name, const std::vector<double>& values) = 0;
    // A record of fixed-size elements: `bytes` holds the elements one after the other.
    virtual void elements(const std::string& name, std::uint64_t elementSize,
                          const std::vector<std::uint8_t>& bytes) = 0;
};

// The restart code's side of the records an add-on reads. Every look-up of a missing or malformed
// record fails with the file's located message.
class RestartRecordReader {
  public:
    virtual ~RestartRecordReader() = default;
    virtual bool has(const std::string& name) const = 0;
    virtual std::vector<double> doubles(const std::string& name) const = 0;
    virtual double real(const std::string& name) const = 0;
    // Replaces `values` by the record when present and of the same size (the file's own rule).
    virtual void doublesInto(const std::string& name, std::vector<double>& values) const = 0;
    // The bytes of the whole elements of a record of elements of size elementSize; a different
    // element size fails.
    virtual std::vector<std::uint8_t> elements(const std::string& name, std::uint64_t elementSize) const = 0;
    [[noreturn]] virtual void fail(const std::string& message) const = 0;
};

// Cell values an add-on reads from the evaluated cells.
enum class CellQuantity : std::int32_t {
    Temperature,         // K
    AdsorbedPolymer,     // polymer adsorption
    AdsorbedSurfactant,  // surfactant adsorption
    MeorProduct,         // MEOR product value
    Adsorbed,            // adsorption of STARS-type adsorbing component `index`
    Unknown,             // primary variable `index` of the cell
    SourceMass,          // source rate of equation `index` times the cell's pore volume (per second)
};

// The cell model as its add-ons see it.
class AddOnContext {
  public:
    virtual ~AddOnContext() = default;
    virtual std::size_t cellCount() const = 0;  // evaluated cells
    virtual int unknowns() const = 0;           // N
    virtual int energyEquation() const = 0;     // -1 without
    // One cell's value (std::out_of_range for a cell outside the evaluated cells).
    virtual double cellValue(CellQuantity quantity, int index, std::size_t cell) const = 0;
    // The value of every evaluated cell.
    virtual void gather(CellQuantity quantity, int index, std::vector<double>& out) const = 0;
    // A run over ranks: the evaluated cells below ownedCells() are this rank's own (all of them on a
    // run of one rank); a total over the own cells is added over the ranks, element by element.
    virtual std::size_t ownedCells() const { return cellCount(); }
    virtual void sumOverRanks(std::vector<double>& /*values*/) const {}
};

// Where cell terms go during an assembly: the residual and the diagonal block of the cell.
class CellTermSink {
  public:
    virtual ~CellTermSink() = default;
    // The cell temperature; `derivatives` receives its N derivatives by the cell's unknowns.
    virtual double temperature(std::size_t cell, double* derivatives) const = 0;
    // Adds `value` to the residual of `equation` of `cell`, and its N derivatives to the row of that
    // equation in the cell's diagonal block.
    virtual void add(std::size_t cell, int equation, double value, const double* derivatives) = 0;
};

// Values an add-on gives the summary and mass tables.
struct AddOnReport {
    std::string name;
    double value = 0.0;
};

class ModelAddOn {
  public:
    virtual ~ModelAddOn();
    // Whether addCellTerms has work; asked at every assembly.
    virtual bool hasCellTerms() const { return false; }
    // Adds the add-on's terms to the cells' equations in an assembly of a step of length dt.
    virtual void addCellTerms(const AddOnContext& /*model*/, double /*dt*/, CellTermSink& /*sink*/) const {}
    // The model saves its time level: histories grow from the evaluated cells.
    virtual void saveTimeLevel(const AddOnContext& /*model*/) {}
    // A step of length dt starts.
    virtual void beginStep(const AddOnContext& /*model*/, double /*dt*/) {}
    // A step of length dt was accepted; the cells are evaluated at its end.
    virtual void acceptStep(const AddOnContext& /*model*/, double /*dt*/) {}
    // The add-on's restart records, in their fixed order.
    virtual void writeRestart(RestartRecordWriter& /*out*/) const {}
    virtual void readRestart(const RestartRecordReader& /*in*/) {}
    // Values for the summary and mass tables.
    virtual void report(std::vector<AddOnReport>& /*values*/) const {}
};

}  // namespace zan
