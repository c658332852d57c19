#pragma once
// The SCHEDULE section of an ECLIPSE / OPM Flow deck as report steps: at each DATES or TSTEP entry a
// full snapshot of the wells (connections, controls, segments), the groups and the dissolution
// limits, plus the WELTRAJ paths, the VFP tables and notes on what was approximated. All SI.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/action_spec.hpp"
#include "core/case_spec.hpp"
#include "core/trajectory_file.hpp"
#include "core/udq_spec.hpp"
#include "core/vec3.hpp"
#include "core/vfp_table.hpp"
#include "core/well_spec.hpp"
#include "geo/deck_input.hpp"
#include "geo/geo_model.hpp"

namespace zan::geo {

struct EclKeywordRow;

constexpr double kScheduleNaN = std::numeric_limits<double>::quiet_NaN();

// One grid-block connection of an imported well.
struct ScheduleConnection {
    std::int32_t i = 0;  // 0-based cell
    std::int32_t j = 0;
    std::int32_t k = 0;
    bool open = true;
    std::int32_t direction = 2;  // 0 X, 1 Y, 2 Z
    double radius = 0.1524;      // m
    double skin = 0.0;
    double connectionFactor = -1.0;  // SI; -1 to be computed
    double kh = -1.0;                // m3; -1 to be computed
    double r0 = -1.0;                // m; -1 default
    bool fromTrajectory = false;     // COMPTRAJ
    double lengthX = 0.0;            // m, path inside the cell along each axis
    double lengthY = 0.0;
    double lengthZ = 0.0;
    double mdIn = 0.0;  // m
    double mdOut = 0.0;
    std::int32_t segment = 0;     // COMPSEGS; 0 none
    double segmentSpan = 0.0;     // m, COMPSEGS end minus start: the connection's completed length
    double depth = kScheduleNaN;  // m (COMPSEGS)
    double multiplier = 1.0;      // WPIMULT product since the connection's last COMPDAT
    std::int32_t completion = 0;  // COMPLUMP completion number; 0: the connection's position, from 1
};

using ScheduleSegment = SegmentSpec;
// The last segment numbered `number` of a well's segments (WELSEGS may give a number again), or null.
const ScheduleSegment* lastSegment(const std::vector<ScheduleSegment>& segments, std::int32_t number);
ScheduleSegment* lastSegment(std::vector<ScheduleSegment>& segments, std::int32_t number);

// One imported well; rates are positive magnitudes, -1 when not given, pressures NaN when not given.
struct ScheduleWell {
    std::string name;
    std::string group;  // empty: FIELD
    std::string preferredPhase;
    std::int32_t headI = -1;  // 0-based well head
    std::int32_t headJ = -1;
    double refDepth = kScheduleNaN;  // m
    bool hasControl = false;
    bool injector = false;
    bool open = true;
    bool historyMode = false;  // the last control came from WCONHIST / WCONINJH
    std::vector<ScheduleConnection> connections;
    bool inputOrder = false;  // COMPORD INPUT: the connections stand in the order given
    std::string controlMode;
    double oilRate = -1.0;  // m3/s at surface
    double waterRate = -1.0;
    double gasRate = -1.0;
    double liquidRate = -1.0;
    double reservoirRate = -1.0;  // m3/s at reservoir conditions
    double bhpLimit = kScheduleNaN;
    std::string injectorType;
    double injectionRate = -1.0;
    double injectionReservoirRate = -1.0;
    std::vector<double> injectionComposition;
    double polymerConcentration = 0.0;  // kg/m3
    double surfactantConcentration = 0.0;
    double injectionTemperature = kScheduleNaN;  // K (WTEMP); NaN: the model's default
    std::int32_t vfpTable = 0;
    double liftQuantity = 0.0;
    bool groupControlled = false;
    bool availableForGroup = true;
    double guideRate = -1.0;
    std::string guidePhase;
    std::vector<ScheduleSegment> segments;
    bool crossflow = true;
    std::string pressureDropModel = "HFA";
    double thpLimit = kScheduleNaN;
    double observedOilRate = kScheduleNaN;  // WCONHIST
    double observedWaterRate = kScheduleNaN;
    double observedGasRate = kScheduleNaN;
    double observedBhp = kScheduleNaN;
    double observedInjectionRate = kScheduleNaN;  // WCONINJH
    // Economic limits and reopening (WECON, WTEST): the native monitors and retest of the well.
    std::vector<WellMonitor> economicLimits;
    WellRetest retest;
    InjectivityMultiplier injectivity;  // WINJMULT
    double efficiency = 1.0;            // WEFAC: the weight of its rates in its groups'
    WellUdaNames uda;                   // user quantities in place of the control numbers
};

// The wells of one report step in WELSPECS order, read-only. A well that did not change since the
// previous step shares that step's state, and a step without any change shares its whole list, so
// that a long schedule does not copy every well at every step.
class StepWells {
  public:
    using List = std::vector<std::shared_ptr<const ScheduleWell>>;

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ScheduleWell;
        using difference_type = std::ptrdiff_t;
        using pointer = const ScheduleWell*;
        using reference = const ScheduleWell&;

        const_iterator() = default;
        explicit const_iterator(List::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

      private:
        List::const_iterator at_{};
    };

    StepWells() = default;
    explicit StepWells(std::shared_ptr<const List> list) : list_(std::move(list)) {}

    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const ScheduleWell& operator[](std::size_t index) const { return *(*list_)[index]; }
    const_iterator begin() const { return list_ ? const_iterator(list_->begin()) : const_iterator(); }
    const_iterator end() const { return list_ ? const_iterator(list_->end()) : const_iterator(); }
    // The shared list itself (null for a step without wells).
    const std::shared_ptr<const List>& list() const { return list_; }

  private:
    std::shared_ptr<const List> list_;
};

// One report step: the state of the interval that ends at `time`.
struct ScheduleStep {
    double time = 0.0;  // s after 00:00 of the START day
    StepWells wells;
    std::vector<GroupSpec> groups;
    std::int32_t nupcol = 3;
    double drsdtMax = std::numeric_limits<double>::infinity();  // 1/s
    double drvdtMax = std::numeric_limits<double>::infinity();
    bool drsdtFreeOnly = false;
    std::vector<RegionDrsdt> regionDrsdt;  // DRSDTR, by PVT region; empty: drsdtMax everywhere
    UdqSpec udq;                           // the user quantities in force, with this step's assignments
    std::vector<ActionSpec> actions;       // the actions defined so far (ACTIONX)
    double stepHint = -1.0;                // NEXTSTEP: the step's first time-step length, s; -1 none
};

// One TUNING keyword: the items that have a native run control (SI; NaN or -1 when defaulted) and
// the names of the given items that have none.
struct ScheduleTuning {
    double time = 0.0;                       // s after 00:00 of the START day
    double firstStep = kScheduleNaN;         // TSINIT, s
    double maxStep = kScheduleNaN;           // TSMAXZ, s
    double minStep = kScheduleNaN;           // TSMINZ, s
    double cnvTolerance = kScheduleNaN;      // TRGCNV
    double balanceTolerance = kScheduleNaN;  // TRGMBE
    double linearTolerance = kScheduleNaN;   // TRGLCV
    std::int32_t maxNewton = -1;             // NEWTMX
    std::int32_t minNewton = -1;             // NEWTMN
    std::vector<std::string> unused;         // given items without a native control, by name
};

struct ScheduleModel {
    std::string unitSystem = "METRIC";
    std::int32_t startYear = 0;  // 0: no START
    std::int32_t startMonth = 1;
    std::int32_t startDay = 1;
    std::vector<ScheduleStep> steps;
    std::map<std::string, WellTrajectory> trajectories;  // COMPTRAJ paths in grid coordinates
    std::vector<VfpTable> vfpTables;
    std::vector<ScheduleTuning> tunings;  // in deck order
    std::vector<std::string> notes;

    // The WCONHIST / WCONINJH observations as a table in the output units: liquid and gas rates
    // divided by the given factors (SI per output unit), pressures by the pressure factor.
    ObservedHistoryTable observedHistory(double liquidRateFactor, double gasRateFactor,
                                         double pressureFactor) const;
    // Writes that table to `path` (see writeObservedHistoryTable); returns the number of series.
    std::size_t writeObservedHistory(const std::string& path, double liquidRateFactor, double gasRateFactor,
                                     double pressureFactor) const;
};

// The grid's cell corners, asked for only when COMPTRAJ needs them.
using CornerProvider = std::function<const std::vector<CellCorners>&()>;

// Reads the SCHEDULE section of the deck at `path` (and its RUNSPEC units, START and includes).
// `model` (may be null) gives the MAPAXES of WELTRAJ points. Throws std::runtime_error
// "<file>:<line>: <message>" on the first fatal problem.
ScheduleModel readEclipseSchedule(const std::string& path, std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                  CornerProvider cornerProvider, const GeoModel* model);

// The VFPPROD / VFPINJ tables of an ECLIPSE-format file; tables without their own unit item are
// read in `unitSystem`. Throws "<path>: no VFPPROD / VFPINJ table" when there is none.
std::vector<VfpTable> readVfpTables(const std::string& path, const std::string& unitSystem);

// The working state of one import.
class ScheduleImporter {
  public:
    using Record = std::vector<RecordItem>;

    ScheduleImporter(const std::string& path, std::int32_t ni, std::int32_t nj, std::int32_t nk,
                     CornerProvider cornerProvider, const GeoModel* model);

    // The deck scan: sections, INCLUDE, PATHS, RUNSPEC units and START, SCHEDULE keywords.
    ScheduleModel readDeck();

    // Record reader, clock and errors.
    bool readRecord(const std::string& keyword, Record& items);  // true for an empty record
    void advanceTo(double t);
    // Fails at the input position when `added` more steps would pass the report-step limit.
    void checkStepCount(const std::string& keyword, double added) const;
    [[noreturn]] void fail(const std::string& message) const;
    // fail at the last token read: the input ended inside a record.
    [[noreturn]] void failAtEnd(const std::string& message) const;
    void note(const std::string& text) { result.notes.push_back(text); }

    // Item readers: the fallback for a missing or defaulted item.
    std::string itemText(const Record& items, std::size_t index, const std::string& fallback) const;
    double itemNumber(const Record& items, std::size_t index, double fallback) const;
    std::int32_t itemInt(const Record& items, std::size_t index, std::int32_t fallback) const;
    static bool given(const Record& items, std::size_t index) {
        return index < items.size() && !items[index].defaulted;
    }
    // Item readers over the keyword's row of the ECLIPSE keyword table: item n (from 1, as the ECLIPSE
    // manual numbers them) takes the row's default when missing or defaulted; `whenNone` stands for an
    // item that has none.
    double rowNumber(const Record& items, const EclKeywordRow& row, std::size_t n) const;
    double rowNumber(const Record& items, const EclKeywordRow& row, std::size_t n, double whenNone) const;
    std::int32_t rowInt(const Record& items, const EclKeywordRow& row, std::size_t n) const;
    std::string rowText(const Record& items, const EclKeywordRow& row, std::size_t n) const;

    // Wells.
    ScheduleWell& findWell(const std::string& name);
    std::vector<std::string> matchWells(const std::string& pattern, const std::string& keyword);
    GroupSpec& findOrAddGroup(const std::string& name);

    // Keyword handlers.
    void readKeyword(const std::string& keyword);
    void readDates();
    void readTstep();
    void readWeltraj(const Record& items);
    void readComptraj(const Record& items);
    void readGruptree(const Record& items);
    void readWgrupcon(const Record& items);
    void readDissolutionLimit(const std::string& keyword);
    void readTuning();
    void readWelspecs(const Record& items);
    void readWelopen(const std::string& keyword);
    void readCompdat(const Record& items);
    void readProductionControls(const std::string& keyword);
    void readProductionControl(const std::string& keyword, bool history, const Record& items);
    void readInjectionControl(const std::string& keyword, bool history, const Record& items);
    void readWeltarg(const Record& items);
    void readWpimult(const Record& items);
    // Economic limits, reopening tests, completion lumping and injectivity (schedule_econ.cpp).
    void readWecon(const Record& items);
    void readWtest(const Record& items);
    void readComplump(const Record& items);
    void readWinjmult(const Record& items);
    void readWellConcentration(const std::string& keyword);
    void readWtemp(const Record& items);
    void readWellstre(const std::string& keyword);
    void readWinjgas(const Record& items);
    void readGconprod(const Record& items);
    void readGconinje(const Record& items);
    void readWelsegs(const std::string& keyword);
    void readCompsegs(const std::string& keyword);
    // Segment devices (schedule_devices.cpp).
    void readWsegvalv(const Record& items);
    void readWsegsicd(const Record& items);
    void readWsegaicd(const Record& items);
    void readVfpTable(const std::string& keyword);
    // COMPORD (schedule_compord.cpp), and its check at a production control: an INPUT-ordered
    // producer whose connections are not given from the top down is refused.
    void readCompord(const Record& items);
    void checkConnectionOrder(const ScheduleWell& well) const;
    std::vector<double> readTableRow(double factor, const std::string& name);

    // Group rules: efficiency factors (GEFAC, WEFAC).
    void readGefac(const Record& items);
    void readGuiderat(const std::string& keyword);
    void readWefac(const Record& items);
    // DRSDTR: one record per PVT region (TABDIMS item 2 of RUNSPEC).
    void readDrsdtr(const std::string& keyword);
    std::int32_t pvtTableCount = 1;
    std::vector<RegionDrsdt> regionDrsdt;
    // User quantities (schedule_udq.cpp): UDQ, read line by line, and UDQPARAM of RUNSPEC.
    void readUdq(const std::string& keyword);
    void readUdqRecord(const std::string& record, const std::string& place);
    void readUdqparam();
    // True for a name of a user quantity (FU*, GU*, WU*, CU*, SU*: letters, digits and _).
    static bool isUdqName(const std::string& word);
    // The user quantity item `index` names in place of a number (UDA), checked to be known and of
    // the field or of `kind` (W wells, G groups); empty when the item is not such a name.
    std::string udaName(const Record& items, std::size_t index, char kind) const;
    UdqSpec udq;
    std::set<std::string> udqAssigned;  // every quantity an ASSIGN has named so far
    // Actions (schedule_action.cpp): ACTIONX blocks, and the run's firings (firingsToApply) read
    // in when the clock reaches their time.
    void readActionx(const std::string& keyword);
    void applyFirings(double t);
    std::vector<ActionSpec> actions;
    std::size_t nextFiring = 0;
    // Well lists (WLIST): '*NAME' to its wells in list order; a pattern naming one stands for them.
    void readWlist(const Record& items);
    std::map<std::string, std::vector<std::string>> wellLists;
    // NEXTSTEP (schedule_nextstep.cpp): the first time-step length of the next report step, and of
    // every later one when `nextStepEvery`; one read at a firing starts the report step after the
    // firing's (`nextStepFromFiring`), the firing's own having begun.
    void readNextstep(const std::string& keyword);
    double nextStepHint = -1.0;  // s; -1 none
    bool nextStepEvery = false;
    bool nextStepFromFiring = false;
    bool applyingFiring = false;

    // Every record up to the empty one, handed to `handler`.
    template <class F>
    void forEachRecord(const std::string& keyword, F&& handler) {
        Record items;
        while (!readRecord(keyword, items)) handler(items);
    }

    std::string deckPath;
    std::int32_t ni = 0;
    std::int32_t nj = 0;
    std::int32_t nk = 0;
    CornerProvider cornerProvider;
    const GeoModel* model = nullptr;
    DeckInput input;
    ScheduleModel result;
    ScheduleUnits units;
    std::map<std::string, std::vector<double>> streams;
    double drsdtMax = std::numeric_limits<double>::infinity();
    double drvdtMax = std::numeric_limits<double>::infinity();
    bool drsdtFreeOnly = false;
    std::int32_t section = 0;  // 0 none, 1 RUNSPEC, 2 SCHEDULE, 3 other
    std::vector<std::string> wellOrder;
    std::map<std::string, ScheduleWell> wells;
    // The state each well had at the last report step, and the wells changed since then (findWell
    // and WELSPECS mark them): only those are copied at the next step.
    std::map<std::string, std::shared_ptr<const ScheduleWell>> wellSnapshots;
    std::set<std::string> changedWells;
    std::vector<GroupSpec> groups;
    std::int32_t nupcol = 3;
    double currentTime = 0.0;
    std::set<std::string> keywordsNotUsed;
    // A token the scan looked at after a word it does not know, to tell a keyword (alone on its
    // line) from the first word of a data line (a well name under WELPI or WINJMULT).
    std::optional<DeckToken> pendingToken;
    // The token put back (pendingToken), else the input's next.
    DeckToken takeToken();
    std::map<std::string, std::string> pathAliases;
    std::map<std::string, std::vector<TrajectoryPoint>> trajectoryPoints;
    bool vfpOnly = false;
    // COMPORD INPUT wells and the place of their COMPORD record.
    std::map<std::string, std::string> inputOrderedWells;

    // Quoted texts read without their trailing blanks, each noted once.
    std::set<std::string> trimmedTexts;

  private:
    void readInclude();
};

// Handlers for the rows of the ECLIPSE keyword table (ecl_keywords.hpp): one that hands each record of
// the keyword to `member`, one that hands the keyword to `member`.
template <void (ScheduleImporter::*member)(const ScheduleImporter::Record&)>
void eachRecord(ScheduleImporter& im, const std::string& keyword) {
    im.forEachRecord(keyword, [&](const ScheduleImporter::Record& items) { (im.*member)(items); });
}
template <void (ScheduleImporter::*member)(const std::string&)>
void byKeyword(ScheduleImporter& im, const std::string& keyword) {
    (im.*member)(keyword);
}

// Rounds to the nearest integer, halves away from zero, clamped to the 32-bit range.
std::int32_t roundItem(double v);

// True when `name` matches `pattern` as a whole: "*" any run, "?" any one character, letters
// compared case-insensitively.
bool wellNameMatches(const std::string& pattern, const std::string& name);

}  // namespace zan::geo
