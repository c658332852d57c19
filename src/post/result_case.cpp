/*
 * Opens a results file as a case and serves its cell arrays by property name and step. values() is
 * the central path: it resolves the name, tries the cache, and on a miss reads the array through
 * the reader, takes it from the geometry or evaluates a formula. Formulas call back into values()
 * for their operands, which is why the mutex is recursive. The cache map, its order list and its
 * byte count describe the same entries and have to change together.
 */
#include "post/result_case.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "output/output_lock.hpp"
#include "post/calculator.hpp"
#include "post/ecl_reader.hpp"
#include "post/sres_reader.hpp"

namespace post {

std::string toUpper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string upperExtension(const std::string& path) {
    const std::string file = std::filesystem::path(path).filename().string();
    if (file == "." || file == "..") return "";
    const std::size_t dot = file.rfind('.');
    // A dot at position 0 starts a hidden file's name, so ".h5" has no extension while "a.h5"
    // gives ".H5".
    if (dot == std::string::npos || dot == 0) return "";
    return toUpper(file.substr(dot));
}

namespace {

// Whether a run holds the output prefix of the results file `path` (PREFIX.sres.h5): zansim keeps
// an exclusive lock on PREFIX.lock for the whole run. Looked at without creating or taking it.
bool writerHoldsPrefix(const std::string& path) {
    const std::string ending = ".sres.h5";
    // The ending is compared case-sensitively and something must precede it: "RUN.sres.h5" asks
    // about the prefix "RUN".
    if (path.size() <= ending.size() || path.compare(path.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    return zan::outputPrefixInUse(path.substr(0, path.size() - ending.size()));
}

}  // namespace

// Default for readers without refined-grid arrays: the empty result fails the size check in
// lgrValues(), which then uses the parent cells' values.
std::vector<double> Reader::readLgrArray(const PropertyInfo&, bool, int) {
    return {};
}

// An exact spelling wins over one that differs only in letter case; among equals the first is
// taken, and -1 means not found.
int Summary::indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    const std::string up = toUpper(name);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (toUpper(names[i]) == up) return static_cast<int>(i);
    return -1;
}

std::vector<double> Summary::column(int index) const {
    std::vector<double> out;
    if (index < 0 || names.empty()) return out;
    const std::size_t c = names.size();
    // The second condition stops at a last row that is cut short: with 3 names, 7 data values and
    // index 1, positions 1 and 4 are read and 7 ends the loop.
    for (std::size_t r = 0; r < times.size() && r * c + index < data.size(); ++r)
        out.push_back(data[r * c + index]);
    return out;
}

std::vector<double> Summary::series(const std::string& name) const {
    const int index = indexOf(name);
    if (index < 0) throw std::runtime_error("summary vector '" + name + "' not found");
    return column(index);
}

namespace {

// Glob match of upper-cased texts: '*' any run, '?' one character.
bool globMatch(const std::string& pattern, const std::string& text) {
    // star is the position of the last '*' met and mark the text position where its run currently
    // ends. On a mismatch the run grows by one character and matching resumes after the star.
    // "W*PR" on "WOPPR" first lets the star take "O", fails at the second P, then takes "OP" and
    // matches.
    std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Text is used up here, so leftover pattern is acceptable only if it was all stars, which
    // match nothing.
    return p == pattern.size();
}

}  // namespace

std::vector<std::string> Summary::match(const std::string& pattern) const {
    std::vector<std::string> out;
    const std::string up = toUpper(pattern);
    for (const std::string& n : names)
        if (globMatch(up, toUpper(n))) out.push_back(n);
    return out;
}

std::shared_ptr<ResultCase> ResultCase::open(const std::string& path, const std::string& name) {
    auto rc = std::make_shared<ResultCase>();
    rc->path = path;
    rc->name = name.empty() ? std::filesystem::path(path).stem().string() : name;
    // "RUN.sres.h5" has the stem "RUN.sres", cut here to "RUN". A name passed by the caller is cut
    // the same way.
    const std::string tail = ".sres";
    if (rc->name.size() > tail.size() &&
        rc->name.compare(rc->name.size() - tail.size(), tail.size(), tail) == 0)
        rc->name.resize(rc->name.size() - tail.size());
    const std::string ext = upperExtension(path);
    if (ext == ".H5" || ext == ".HDF5" || ext == ".SRES") {
        rc->reader = std::make_unique<SresReader>(path);
    } else {
        rc->reader = ecl::makeEclReader(path);
    }
    // Loading comes first because the steps below only fill in what the reader left empty and need
    // its grid dimensions.
    rc->reader->load(*rc);
    rc->runActive = writerHoldsPrefix(path);
    if (rc->title.empty()) rc->title = rc->name;
    // Without activity flags every cell counts as active.
    if (rc->actnum.empty()) rc->actnum.assign(rc->cellCount(), 1);
    rc->computeGeometry();
    if (const PropertyInfo* depth = rc->findProperty("DEPTH")) {
        // Other unit texts leave lengthUnit as it was. This has to precede the loop below, which
        // builds the geometry units from it.
        if (depth->unit == "ft" || depth->unit == "m" || depth->unit == "cm") rc->lengthUnit = depth->unit;
    }
    for (const char* g : {"I", "J", "K", "X", "Y", "Z", "CELLVOL"}) {
        const std::string n = g;
        const std::string unit = n == "I" || n == "J" || n == "K" ? "-"
                                 : n == "CELLVOL"                 ? rc->lengthUnit + "3"
                                                                  : rc->lengthUnit;
        // Appended after the reader's properties, so findProperty() meets a file's own property of
        // the same name first.
        rc->properties.push_back({n, unit, 0, "@geom"});
    }
    return rc;
}

// The pointer refers into properties, so adding or removing a property can invalidate it.
const PropertyInfo* ResultCase::findProperty(const std::string& name) const {
    for (const PropertyInfo& p : properties)
        if (p.name == name) return &p;
    const std::string up = toUpper(name);
    for (const PropertyInfo& p : properties)
        if (toUpper(p.name) == up) return &p;
    return nullptr;
}

bool ResultCase::isStaticProperty(const std::string& name) const {
    const PropertyInfo* p = findProperty(name);
    return p && p->kind == 0;
}

std::string ResultCase::propertyUnit(const std::string& name) const {
    const PropertyInfo* p = findProperty(name);
    return p ? p->unit : std::string();
}

std::vector<PropertyInfo> ResultCase::propertyList() const {
    return properties;
}

// The callers hold the mutex. Each value counts 8 bytes, so dropping an array of 1000 cells lowers
// cacheBytes by 8000. Callers still holding the array keep it alive.
void ResultCase::eraseCached(const CacheKey& key) {
    const auto it = cache.find(key);
    if (it == cache.end()) return;
    cacheBytes -= 8 * it->second->size();
    cache.erase(it);
    const auto o = std::find(cacheOrder.begin(), cacheOrder.end(), key);
    if (o != cacheOrder.end()) cacheOrder.erase(o);
}

void ResultCase::removeProperty(const std::string& name) {
    std::lock_guard lock(mutex);
    std::erase_if(properties, [&](const PropertyInfo& p) { return p.kind == 2 && p.name == name; });
    // Keys are collected first because eraseCached() changes the map being walked.
    std::vector<CacheKey> drop;
    for (const auto& [key, v] : cache) {
        const PropertyInfo* p = findProperty(key.first);
        // Every calculated array goes, not just the named one, since its formula may refer to the
        // removed property.
        if (!p || p->kind == 2 || key.first == name) drop.push_back(key);
    }
    for (const CacheKey& key : drop) eraseCached(key);
}

const Well* ResultCase::findWell(const std::string& name) const {
    const std::string up = toUpper(name);
    for (const Well& w : wells)
        if (toUpper(w.name) == up) return &w;
    return nullptr;
}

std::string ResultCase::runNote() const {
    if (!runIncomplete && !runActive) return {};
    char day[32];
    // A run still being written takes precedence over an incomplete one; its day is the last
    // report step, or runEndDay when there is none yet.
    if (runActive) {
        std::snprintf(day, sizeof day, "%g", stepTimes.empty() ? runEndDay : stepTimes.back());
        return std::string("running (at day ") + day + ")";
    }
    std::snprintf(day, sizeof day, "%g", runEndDay);
    return std::string("incomplete run (ended at day ") + day + ")";
}

std::vector<std::string> ResultCase::inputFiles() const {
    std::vector<std::string> files = {path};
    if (reader)
        for (const std::string& f : reader->files()) files.push_back(f);
    return files;
}

int ResultCase::nearestStep(double timeDays) const {
    int best = -1;
    // The strict comparison keeps the earlier step on a tie: for steps at 0, 10 and 20 days, day
    // 15 gives index 1. Without steps the result is -1.
    for (std::size_t i = 0; i < stepTimes.size(); ++i)
        if (best < 0 || std::abs(stepTimes[i] - timeDays) < std::abs(stepTimes[best] - timeDays))
            best = static_cast<int>(i);
    return best;
}

int ResultCase::clampStep(int step) const {
    const int n = stepCount();
    if (n == 0) return 0;
    // Negative steps count from the end: of 10 steps, -1 is 9, while -12 becomes -2 and is clamped
    // to 0.
    if (step < 0) step += n;
    return std::clamp(step, 0, n - 1);
}

int ResultCase::activeCellCount() const {
    return static_cast<int>(
        std::count_if(actnum.begin(), actnum.end(), [](std::int32_t a) { return a != 0; }));
}

void ResultCase::clearCache() {
    std::lock_guard lock(mutex);
    cache.clear();
    cacheOrder.clear();
    cacheBytes = 0;
}

Values ResultCase::values(const std::string& name, int step) {
    std::lock_guard lock(mutex);
    const PropertyInfo* entry = findProperty(name);
    if (!entry) throw std::runtime_error("unknown property '" + name + "' in case " + this->name);
    const PropertyInfo info = *entry;
    // Static properties use step -1, so a single cached array serves whatever step is requested.
    int keyStep = -1;
    if (info.kind != 0) {
        // Only dynamic properties need report steps; a calculated one is evaluated at step 0 when
        // there are none.
        if (info.kind == 1 && stepTimes.empty())
            throw std::runtime_error("no report steps in case " + this->name);
        keyStep = clampStep(step);
    }
    // Uses the stored spelling, so requests that differ only in letter case share one entry.
    const CacheKey key{info.name, keyStep};
    if (const auto hit = cache.find(key); hit != cache.end()) return hit->second;

    const std::size_t n = cellCount();
    std::vector<double> array;
    if (info.kind == 2) {
        // A calculated property met again while it is being computed refers to itself.
        if (std::find(evaluating_.begin(), evaluating_.end(), info.name) != evaluating_.end())
            throw std::runtime_error("calculator: property '" + info.name + "' refers to itself");
        if (evaluating_.size() >= static_cast<std::size_t>(kMaxFormulaDepth))
            throw std::runtime_error("calculator: calculated properties nested too deeply at '" + info.name +
                                     "'");
        evaluating_.push_back(info.name);
        // Removes the name also when evaluation throws; otherwise a later request would be
        // mistaken for a self-reference.
        struct Pop {
            std::vector<std::string>& v;
            ~Pop() { v.pop_back(); }
        } pop{evaluating_};
        const Expression expr(info.source);
        // Operands come back through values() and are cached too. Their shared pointers keep them
        // valid even if a later operand evicts them from the cache.
        const PropertyLookup lookup = [this](const std::string& prop, std::int32_t s) -> Values {
            if (!findProperty(prop)) return nullptr;
            return values(prop, s);
        };
        array = expr.evaluate(n, keyStep, std::max(1, stepCount()), lookup, &actnum);
    } else if (info.source == "@geom") {
        array.resize(n);
        const std::string& g = info.name;
        // When both column numbers are -1 the property is the cell volume.
        const int ijkColumn = g == "I" ? 0 : g == "J" ? 1 : g == "K" ? 2 : -1;
        const int xyzColumn = g == "X" ? 0 : g == "Y" ? 1 : g == "Z" ? 2 : -1;
        for (std::size_t c = 0; c < n; ++c) {
            if (ijkColumn >= 0) {
                array[c] = ijk[3 * c + ijkColumn];
            } else if (xyzColumn >= 0) {
                array[c] = cellCenters[c][xyzColumn];
            } else {
                array[c] = cellVolumes[c];
            }
        }
    } else {
        array = reader->readArray(info.name, info.kind == 0, keyStep);
        // Callers index the array by cell number, so a reader's array must have one value per
        // cell.
        if (array.size() != n) throw std::runtime_error("property " + info.name + ": size mismatch");
    }
    auto shared = std::make_shared<const std::vector<double>>(std::move(array));
    // An entry already under this key must leave first, or its bytes and its place in the order
    // would be counted twice.
    eraseCached(key);
    cache[key] = shared;
    cacheOrder.push_back(key);
    cacheBytes += 8 * shared->size();
    // Eviction follows insertion order; a cache hit does not renew an entry. The newest array
    // stays even if it alone exceeds the limit. At the default limit, arrays of 10 million cells
    // take 80,000,000 bytes each, so 26 fit and the 27th pushes out the oldest.
    while (cacheBytes > cacheLimit && cacheOrder.size() > 1) {
        const CacheKey oldest = cacheOrder.front();
        cacheOrder.erase(cacheOrder.begin());
        if (const auto it = cache.find(oldest); it != cache.end()) {
            cacheBytes -= 8 * it->second->size();
            cache.erase(it);
        }
    }
    return shared;
}

std::vector<double> ResultCase::lgrValues(const std::string& name, int step) {
    std::lock_guard lock(mutex);
    const std::size_t m = lgrParent.size();
    if (m == 0) return {};
    const PropertyInfo* entry = findProperty(name);
    // Calculated and geometry properties have a non-empty source and go straight to the parent
    // values.
    if (entry && (entry->kind == 0 || entry->kind == 1) && entry->source.empty() && reader) {
        const PropertyInfo info = *entry;
        std::vector<double> v =
            reader->readLgrArray(info, info.kind == 0, info.kind == 0 ? -1 : clampStep(step));
        if (v.size() == m) return v;
    }
    // Each refined cell takes its parent's value: parents 7, 7, 9 give v[7], v[7], v[9]. An
    // unknown name throws here.
    const Values v = values(name, step);
    std::vector<double> out(m);
    for (std::size_t i = 0; i < m; ++i) out[i] = (*v)[static_cast<std::size_t>(lgrParent[i])];
    return out;
}

std::vector<double> ResultCase::cellSeries(const std::string& name, int cell) {
    std::vector<double> out;
    // Loads the whole array for each step, so a long series can push other arrays out of the
    // cache. The cell must be below cellCount().
    for (int s = 0; s < stepCount(); ++s) out.push_back((*values(name, s))[static_cast<std::size_t>(cell)]);
    return out;
}

void ResultCase::addDerived(const std::string& name, const std::string& expression, const std::string& unit) {
    std::lock_guard lock(mutex);
    // Parsing and checking references come before any change, so a rejected formula leaves the
    // existing properties as they were.
    const Expression expr(expression);
    for (const std::string& ref : expr.propertyNames()) {
        // The property's own name passes here; values() throws if evaluation leads back to it.
        if (!findProperty(ref) && toUpper(ref) != toUpper(name))
            throw std::runtime_error("calculator: unknown property '" + ref + "' in " + expression);
    }
    // Replaces an earlier calculated property of this name and drops calculated arrays that may
    // have used it.
    removeProperty(name);
    properties.push_back({name, unit, 2, expression});
}

bool ResultCase::refresh() {
    std::lock_guard lock(mutex);
    const bool wasActive = runActive;
    runActive = writerHoldsPrefix(path);
    // The reader is asked first, so it runs even when the activity flag alone has changed; false
    // means neither changed.
    if (!reader->refresh(*this) && runActive == wasActive) return false;
    std::vector<CacheKey> drop;
    for (const auto& [key, v] : cache) {
        const PropertyInfo* p = findProperty(key.first);
        // Calculated arrays may rest on data or a step count that has since changed, so they are
        // computed again on demand.
        if (p && p->kind == 2) drop.push_back(key);
    }
    for (const CacheKey& key : drop) eraseCached(key);
    return true;
}

}  // namespace post
