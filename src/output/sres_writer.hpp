#pragma once
// The HDF5 results file (".sres.h5"): grid geometry, static cell arrays, the display cells of hybrid
// refinement, one track per well, the cell arrays of every report step and the summary table.
// The first image (geometry and static arrays) is built in memory and stored whole under a
// temporary name that is then renamed to the file's name, so the name never holds a half-written
// file. Every later operation reserves the disk space it may need, opens the file, writes, flushes
// and closes it again, so the file on disk is complete after each call and other programs may read
// it while the run goes on. A failed write throws "cannot write <path>: <reason>" and leaves the
// file as the last complete operation left it.
// In background mode (setBackground) the first image of writeSresStatic and the writes to the
// stored file after it (steps, summary rows, wells and the final mark) are queued in call order to
// one writer thread of the writer, which runs the same updates, so the file's bytes are the same;
// the file on disk is then complete after each queued operation. The first failure of a queued
// write is thrown again by every later writing call and by markComplete, which waits for the queue;
// writes queued after a failure are not run. The writer's bookkeeping (step index, summary state)
// stays on the caller's side.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/cell_report_state.hpp"
#include "output/report_arrays.hpp"

namespace zan {

struct CaseSpec;
struct CellStatic;
struct Grid;
struct UnitSystem;

// One cell array of a report step as stored: float values per grid cell or per display cell.
struct StepArray {
    std::string name;
    std::string unit;
    std::vector<float> values;
};

// One static array of the results file: its values per grid cell and, for a grid with display
// cells, its values per display cell (empty otherwise).
struct StaticArray {
    std::string name;
    std::string unit;
    std::vector<double> values;
    std::vector<double> display;
};

// The first image of a results file as writeSresStatic gathers it: the grid's arrays as create takes
// them, the display cells as writeLgrGrid takes them (none when lgrParent is empty) and the static
// arrays, owned so that the writer thread may store them after the call that hands them over.
struct SresFirstImage {
    std::string title;
    std::string simulator;
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::vector<double> points;
    std::vector<std::int32_t> cells, ijk, actnum;
    std::vector<double> lgrPoints;
    std::vector<std::int32_t> lgrCells, lgrParent;
    std::vector<StaticArray> statics;
};

// A well as the results file shows it: its name, its kind and the active cell of each perforation
// in the well's order.
struct SresWell {
    std::string name;
    bool injector = false;
    std::vector<std::int32_t> perforationCells;  // active indices
};

// The results file of the run that a resumed run continues, open for reading from before the
// resumed run stores its own first image (which may replace it under the same name) until the
// reports are carried over.
class SresBaseFile {
  public:
    // Opens `path` read-only; a file whose writer was killed inside an update is read from a copy
    // in memory with its write flags cleared. Check isOpen(); fault() then says why not.
    explicit SresBaseFile(const std::string& path);
    ~SresBaseFile();
    SresBaseFile(const SresBaseFile&) = delete;
    SresBaseFile& operator=(const SresBaseFile&) = delete;

    bool isOpen() const { return id_ >= 0; }
    std::int64_t id() const { return id_; }
    const std::string& path() const { return path_; }
    const std::string& fault() const { return fault_; }

  private:
    std::string path_;
    std::string fault_;
    std::int64_t id_ = -1;
};

// What carryReports took over from the base file: steps, summary rows and well tracks, and why a
// part was left out (empty when none was).
struct SresCarry {
    std::size_t steps = 0;
    std::size_t rows = 0;
    double lastStepDay = 0.0;  // the time of the last step carried
    std::vector<std::string> wells;
    std::string note;
};

class SresWriter {
  public:
    SresWriter();
    // Waits for the queued writes (errors are not thrown here) and drops a first image that was
    // never stored.
    ~SresWriter();
    SresWriter(const SresWriter&) = delete;
    SresWriter& operator=(const SresWriter&) = delete;

    // Sets the path and starts a new file in memory: the root attributes, the grid datasets and the
    // empty groups static, wells, steps (with steps/time) and summary. The static writes that follow
    // go into the same image until finishImage stores it (an existing file is then replaced).
    // points: three per point, eight points per grid cell; cells: eight point indices per cell;
    // ijk: three 1-based indices per cell; actnum: one flag per cell.
    void create(const std::string& path, const std::string& title, const std::string& simulator,
                std::int32_t nx, std::int32_t ny, std::int32_t nz, const std::vector<double>& points,
                const std::vector<std::int32_t>& cells, const std::vector<std::int32_t>& ijk,
                const std::vector<std::int32_t>& actnum);

    // Stores the image begun by create at the path: written under a unique temporary name in the
    // same folder, synced and renamed over the path. Nothing when no image is pending. Throws
    // "cannot create results file <path>" when the temporary file cannot be made and "cannot write
    // <path>: <reason>" when it cannot be written; the path is then cleared and no file is left.
    // writeSresStatic calls it; the first well, step or summary write calls it when still pending.
    void finishImage();
    // An image begun by create and not yet stored (false for the first image the writer thread
    // stores in background mode).
    bool imagePending() const { return image_ >= 0; }

    // static/NAME: one value per grid cell.
    void writeStatic(const std::string& name, const std::string& unit, const std::vector<double>& values);
    // writeStatic and writeLgrStatic of each array in turn, every array's chunks packed beforehand in
    // one pass on the thread team.
    void writeStatics(const std::vector<StaticArray>& arrays);
    // Group lgr with the display cells' points (three per point, eight per cell), their point
    // indices and the grid cell each one shows; nothing when `parent` is empty.
    void writeLgrGrid(const std::vector<double>& points, const std::vector<std::int32_t>& cells,
                      const std::vector<std::int32_t>& parent);
    // lgr/static/NAME: one value per display cell; nothing when `values` is empty.
    void writeLgrStatic(const std::string& name, const std::string& unit, const std::vector<double>& values);

    // Group wells/WELL with its "type" attribute, its track (three per point) and perforated cells.
    void writeWells(const std::string& well, const std::string& type, const std::vector<double>& path,
                    const std::vector<std::int32_t>& cells);
    // The track of one well: a head point above the first perforation, then the centre of every
    // perforated cell. Nothing for a well without perforations.
    void writeWellTracks(const SresWell& well, const Grid& grid, const UnitSystem& units);

    // One report step from the model state: its report arrays followed by `extra`, mapped to grid
    // cells and display cells.
    void writeStep(double timeDays, const Grid& grid, const CellReportState& state, const UnitSystem& units,
                   const std::vector<ReportArray>& extra);
    // One report step of the arrays of a ReportArrayList, in their order.
    void writeStep(double timeDays, const Grid& grid, const std::vector<ReportArray>& arrays);
    // Group steps/NNNNNN with its "time" attribute, one dataset per array (and the lgr subgroup
    // when there are display-cell arrays), and one more entry in steps/time.
    void writeStepArrays(double timeDays, const std::vector<StepArray>& gridArrays,
                         const std::vector<StepArray>& displayArrays);

    // The summary columns (without the time column); ignored once the summary exists in the file.
    // Throws std::runtime_error when rows are queued and the column count changes.
    void setSummaryColumns(const std::vector<std::string>& names, const std::vector<std::string>& units);
    // Queues one summary row of one value per column; throws "summary row size mismatch" otherwise.
    void appendSummaryRow(double timeDays, const std::vector<double>& values);
    // Writes the queued rows, creating the summary datasets at the first call.
    void flushSummary();

    // A resumed run's file continues the file of the run it resumes: the base's report steps and
    // summary rows up to `untilDay` (the restart time, with the tolerance of the carried table
    // rows; the first later one ends the carry) and its well tracks, in their order, before any
    // step or row of its own. Called after the first image and the summary columns, before any
    // other write. Steps are carried only from a base of the same grid dimensions, rows only from
    // a base of the same summary columns.
    SresCarry carryReports(const SresBaseFile& base, double untilDay);

    // A run's file: create marks it "running" until markComplete. Off by default (deck previews).
    void setRunFile(bool runFile) { runFile_ = runFile; }
    // Marks the file of a run that has ended: "complete" with the last time written (days). Readers
    // call a run's file without the mark incomplete. Nothing without a file.
    // In background mode it also waits for every queued write and throws the first failure.
    void markComplete();
    // Replaces the run's event lines (attribute "log" of the root) with `text`. Nothing without a file.
    void writeLog(const std::string& text);

    // Off by default. On: the later writes of the stored file go to the writer thread (one thread,
    // chunks packed on it without the thread team), and so does the first image of writeSresStatic:
    // built, packed and stored there while the caller goes on (its sizes are checked and its
    // temporary file made before the call returns; a later failure is the queue's). Off: waits for
    // the queue and ends the thread, throwing a failure of the queue.
    void setBackground(bool background);
    bool background() const { return queue_ != nullptr; }
    // Waits until every queued write is in the stored file and throws the queue's failure; nothing
    // outside background mode. A restart file written after it never runs ahead of the results file.
    void waitForQueue() const { settle(); }

    // Opens the stored file for reading and writing (HDF5 file locking off, up to 50 attempts),
    // after the queued writes.
    std::int64_t openFile() const;

    const std::string& path() const { return path_; }
    std::int32_t cellCount() const { return cellCount_; }
    std::uint32_t stepIndex() const { return stepIndex_; }
    bool summaryStarted() const { return summaryStarted_; }
    // For each display cell the active cell whose values it shows.
    const std::vector<std::int32_t>& lgrCells() const { return lgrCells_; }

  private:
    friend void writeSresStatic(SresWriter& writer, const std::string& path, const CaseSpec& caseSpec,
                                const Grid& grid, const std::vector<CellStatic>& cells);

    // Runs `body` on the open file: the pending image, or the stored file after reserving `bytes`
    // of disk space; then flushes and closes the stored file. Failures throw with the path named.
    void update(std::uint64_t bytes, const std::function<void(std::int64_t file)>& body);
    // Closes the pending image without storing it and forgets the path.
    void dropImage();
    // The start of every new file: a failure of the last file's queue is thrown once, the sizes of
    // the grid's arrays are checked against the dimensions and the file's bookkeeping is reset.
    // Returns the grid's cell count.
    std::size_t startFile(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::size_t points,
                          std::size_t cells, std::size_t ijk, std::size_t actnum);
    // The first image of writeSresStatic: create, writeLgrGrid, writeStatics and finishImage in
    // turn, or in background mode the same image built and stored by the writer thread.
    void storeFirstImage(const std::string& path, SresFirstImage&& image);
    struct ImageJob;
    // Opens the stored file as openFile does, without waiting for the queue (the writer thread's own).
    std::int64_t openStored() const;

    // Before a write to the stored file: a failure of the queue is thrown, and a pending image is
    // stored once the queue is empty.
    void beginWrite();
    // Background mode: waits until the queue is empty and throws its failure. Nothing otherwise.
    void settle() const;
    // Background mode: queues `write` after the earlier writes; a step (`large`) waits while two
    // steps are queued. Throws a failure of the queue instead of queueing.
    void enqueue(bool large, std::function<void()> write);
    // writeStepArrays of arrays the writer may keep.
    void writeOwnedStep(double timeDays, std::vector<StepArray>&& gridArrays,
                        std::vector<StepArray>&& displayArrays);

    // The updates of the stored file behind the writing calls; `team` packs chunks on the thread team.
    void storeWell(const std::string& well, const std::string& type, const std::vector<double>& path,
                   const std::vector<std::int32_t>& cells);
    void storeStep(const std::string& name, double timeDays, const std::vector<StepArray>& gridArrays,
                   const std::vector<StepArray>& displayArrays, bool team);
    void storeSummary(bool start, const std::vector<std::string>& names,
                      const std::vector<std::string>& units, std::size_t columns,
                      const std::vector<double>& times, const std::vector<double>& rows);
    void storeComplete(double endDays);
    void storeLog(const std::string& text);

    struct Queue;
    std::unique_ptr<Queue> queue_;  // the writer thread and its queue in background mode

    std::string path_;
    std::int64_t image_ = -1;  // the in-memory first image until finishImage
    bool broken_ = false;      // HDF5 could not close the file after a failed write
    std::int32_t cellCount_ = 0;
    std::uint32_t stepIndex_ = 0;
    std::vector<std::string> summaryNames_;
    std::vector<std::string> summaryUnits_;
    std::vector<double> pendingTimes_;
    std::vector<double> pendingRows_;
    bool summaryStarted_ = false;
    bool runFile_ = false;
    double lastTime_ = 0.0;  // the latest step or summary time written (days)
    std::vector<std::int32_t> lgrCells_;
};

// Creates the results file at `path` with the grid geometry, the display cells of hybrid refinement
// and the static arrays (DEPTH, PORV, PORO, BULKVOL, SATNUM, PVTNUM, PERMX/Y/Z).
void writeSresStatic(SresWriter& writer, const std::string& path, const CaseSpec& caseSpec, const Grid& grid,
                     const std::vector<CellStatic>& cells);

// Adds the static array of `spec` to an open results file from one value per active cell, in the
// deck's units (an array the run computes after the file was made, such as PCW). Nothing without a
// file; a size other than the active cells' is an error.
void writeSresActiveStatic(SresWriter& writer, const ReportArraySpec& spec, const UnitSystem& units,
                           const Grid& grid, const std::vector<double>& values);

// Per grid cell values of a per-active-cell array: the active cell's value, or the bulk-volume
// weighted mean over the cells of a hybrid-refined block; 0 for grid cells without an active cell.
std::vector<double> activeToGridValues(const Grid& grid, const std::vector<double>& values);

// The checksum of an HDF5 superblock of version 2 or 3 made again for the bytes as they stand.
void resealSresSuperblock(std::vector<unsigned char>& bytes);
// Clears the "open for writing" flags that a writer killed inside an update leaves in a version 3
// superblock (libhdf5 then refuses the file) and reseals it; false when none was set.
bool clearSresWriteFlags(std::vector<unsigned char>& bytes);

// Splits a line at every comma; newline and carriage-return characters are dropped, and the text
// after the last comma is always a field.
std::vector<std::string> splitCommaFields(const std::string& text);

// The values of a summary CSV row after its time column; an empty or unreadable field gives 0.
std::vector<double> summaryRowValues(const std::string& row);

}  // namespace zan
