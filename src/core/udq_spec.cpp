#include "core/udq_spec.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/number_text.hpp"
#include "core/unit_factors.hpp"

namespace zan {

namespace {

// The run's vectors with the user quantities known so far on top.
class LayeredSource : public udq::VectorSource {
  public:
    LayeredSource(const udq::VectorSource& run, const UdqValues& values) : run_(run), values_(values) {}
    std::vector<udq::Entity> entities(udq::Category category) const override {
        return run_.entities(category);
    }
    bool value(std::string_view vector, const udq::Entity& entity, double& out) const override {
        if (vector.size() > 1 && vector[1] == 'U') return values_.find(vector, entity, out);
        return run_.value(vector, entity, out);
    }

  private:
    const udq::VectorSource& run_;
    const UdqValues& values_;
};

std::string categoryName(udq::Category c) {
    switch (c) {
        case udq::Category::scalar:
        case udq::Category::field:
            return "a scalar";
        case udq::Category::group:
            return "a group set";
        case udq::Category::well:
            return "a well set";
        case udq::Category::connection:
            return "a connection set";
        case udq::Category::segment:
            return "a segment set";
    }
    return "a value";
}

}  // namespace

std::vector<std::string> UdqSpec::names() const {
    std::vector<std::string> out;
    auto add = [&](const std::string& n) {
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    };
    for (const UdqDefinition& d : definitions) add(d.name);
    for (const UdqAssignment& a : assignments) add(a.name);
    return out;
}

bool udqRunVector(std::string_view name) {
    if (name == "TIME" || name == "FPR" || name == "WBHP") return true;
    static const char* const tails[] = {"OPR", "WPR", "GPR", "LPR", "OPT", "WPT", "GPT",
                                        "LPT", "WIR", "GIR", "WIT", "GIT", "WCT", "GOR"};
    if (name.size() != 4 || (name[0] != 'F' && name[0] != 'G' && name[0] != 'W')) return false;
    for (const char* t : tails)
        if (name.substr(1) == t) return true;
    return false;
}

bool udqWellPartVector(std::string_view name) {
    static const char* const names[] = {"COPR", "CWPR", "CGPR", "CLPR", "CWIR", "CGIR",
                                        "CPR",  "SOFR", "SWFR", "SGFR", "SPR"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

udq::Category udqCategory(const std::string& name) {
    if (name.size() < 3 || name[1] != 'U')
        throw udq::UdqError("user quantity " + quotedExcerpt(name, 40) +
                                " must be named with U as its second letter (FU*, GU*, WU*, CU*, SU*)",
                            0);
    const udq::Category c = udq::categoryOf(name);
    if (c == udq::Category::scalar)
        throw udq::UdqError("user quantity " + quotedExcerpt(name, 40) + " is not supported yet", 0);
    return c;
}

void UdqValues::store(const std::string& name, const udq::Value& v, const udq::VectorSource& run) {
    const udq::Category target = udqCategory(name);
    if (target == udq::Category::field) {
        if (!v.isScalar())
            throw udq::UdqError(name + ": the expression gives " + categoryName(v.category) +
                                    "; a field quantity takes a scalar (use SUM, MAX, AVEA, ...)",
                                0);
        values_[name] = v;
        return;
    }
    if (!v.isScalar() && v.category != target)
        throw udq::UdqError(name + ": the expression gives " + categoryName(v.category) + "; " + name +
                                " takes " + categoryName(target) + " or a scalar",
                            0);
    udq::Value out;
    out.category = target;
    out.entities = run.entities(target);
    out.values.assign(out.entities.size(), 0.0);
    out.defined.assign(out.entities.size(), 0);
    for (std::size_t i = 0; i < out.entities.size(); ++i) {
        if (v.isScalar()) {
            out.values[i] = v.values[0];
            out.defined[i] = v.defined[0];
            continue;
        }
        const auto it = std::find(v.entities.begin(), v.entities.end(), out.entities[i]);
        if (it != v.entities.end()) {
            const std::size_t k = static_cast<std::size_t>(it - v.entities.begin());
            out.values[i] = v.values[k];
            out.defined[i] = v.defined[k];
        }
    }
    values_[name] = std::move(out);
}

void UdqValues::startStep(const UdqSpec& spec, const udq::VectorSource& run) {
    dueOnce_.clear();
    for (const UdqDefinition& d : spec.definitions)
        if (d.update == UdqUpdate::next) dueOnce_.push_back(d.name);
    for (const UdqAssignment& a : spec.assignments) {
        const udq::Category target = udqCategory(a.name);
        if (target == udq::Category::field || a.selector.empty()) {
            store(a.name, udq::Value::scalar(a.value), run);
            continue;
        }
        // Only the named wells or groups take the value; the others keep theirs.
        auto it = values_.find(a.name);
        if (it == values_.end()) {
            udq::Value none = udq::Value::undefinedScalar();
            store(a.name, none, run);
            it = values_.find(a.name);
        }
        udq::Value& v = it->second;
        for (std::size_t i = 0; i < v.entities.size(); ++i)
            if (udq::matchesPattern(a.selector, v.entities[i].name) &&
                (a.index.empty() || v.entities[i].index == a.index)) {
                v.values[i] = a.value;
                v.defined[i] = 1;
            }
    }
}

void UdqValues::evaluate(const UdqSpec& spec, const udq::VectorSource& run, udq::RandomStream& random) {
    const LayeredSource source(run, *this);
    for (const UdqDefinition& d : spec.definitions) {
        if (d.update == UdqUpdate::off) continue;
        if (d.update == UdqUpdate::next) {
            const auto due = std::find(dueOnce_.begin(), dueOnce_.end(), d.name);
            if (due == dueOnce_.end()) continue;
            dueOnce_.erase(due);
        }
        store(d.name, udq::evaluate(d.tree, source, spec.parameters, random), run);
    }
}

bool UdqValues::find(std::string_view name, const udq::Entity& entity, double& out) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return false;
    const udq::Value& v = it->second;
    if (v.isScalar()) {
        out = v.values[0];
        return v.defined[0] != 0;
    }
    const auto e = std::find(v.entities.begin(), v.entities.end(), entity);
    if (e == v.entities.end()) return false;
    const std::size_t k = static_cast<std::size_t>(e - v.entities.begin());
    out = v.values[k];
    return v.defined[k] != 0;
}

double UdqValues::output(std::string_view name, const udq::Entity& entity, double undefinedValue) const {
    double v = 0.0;
    return find(name, entity, v) ? v : undefinedValue;
}

namespace {

// A name of the layout text: its length, a colon and its bytes, so that any byte may stand in it.
void putName(std::string& out, const std::string& name) {
    out += std::to_string(name.size()) + ":" + name;
}

// Reads the layout text written by UdqValues::save.
class LayoutReader {
  public:
    explicit LayoutReader(const std::string& text) : text_(text) {}
    std::size_t count(std::size_t limit) {
        skipBlanks();
        std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        if (pos_ == start || pos_ - start > 12) fail("a count");
        const std::size_t n = std::stoull(text_.substr(start, pos_ - start));
        if (n > limit) fail("a count");
        return n;
    }
    std::string name() {
        const std::size_t n = count(std::size_t{999999999999});
        if (pos_ >= text_.size() || text_[pos_] != ':' || text_.size() - pos_ - 1 < n) fail("a name");
        std::string out = text_.substr(pos_ + 1, n);
        pos_ += n + 1;
        return out;
    }
    void word(std::string_view expected) {
        skipBlanks();
        if (text_.compare(pos_, expected.size(), expected) != 0) fail(std::string(expected));
        pos_ += expected.size();
    }
    void end() {
        skipBlanks();
        if (pos_ != text_.size()) fail("the end");
    }

  private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n')) ++pos_;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("the user quantities' restart record: expected " + what + " at byte " +
                                 std::to_string(pos_ + 1));
    }
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

void UdqValues::save(std::string& layout, std::vector<double>& numbers) const {
    layout = "udq 1\ndue " + std::to_string(dueOnce_.size());
    for (const std::string& d : dueOnce_) {
        layout += " ";
        putName(layout, d);
    }
    layout += "\nquantities " + std::to_string(values_.size()) + "\n";
    numbers.clear();
    for (const auto& [name, v] : values_) {
        putName(layout, name);
        layout += " " + std::to_string(static_cast<int>(v.category)) + " " + std::to_string(v.values.size());
        for (std::size_t i = 0; i < v.values.size(); ++i) {
            layout += "\n ";
            const udq::Entity none;
            const udq::Entity& e = i < v.entities.size() ? v.entities[i] : none;
            putName(layout, e.name);
            layout += " " + std::to_string(e.index.size());
            for (int k : e.index) layout += " " + std::to_string(k);
            layout += i < v.defined.size() && v.defined[i] != 0 ? " 1" : " 0";
            numbers.push_back(v.values[i]);
        }
        layout += "\n";
    }
}

void UdqValues::restore(const std::string& layout, const std::vector<double>& numbers) {
    LayoutReader in(layout);
    in.word("udq");
    if (in.count(999) != 1)
        throw std::runtime_error("the user quantities' restart record has another version");
    in.word("due");
    std::vector<std::string> due(in.count(layout.size()));
    for (std::string& d : due) d = in.name();
    in.word("quantities");
    const std::size_t quantities = in.count(layout.size());
    std::map<std::string, udq::Value, std::less<>> values;
    std::size_t next = 0;
    for (std::size_t q = 0; q < quantities; ++q) {
        const std::string name = in.name();
        udq::Value v;
        const std::size_t category = in.count(static_cast<std::size_t>(udq::Category::segment));
        v.category = static_cast<udq::Category>(category);
        const std::size_t n = in.count(numbers.size() - next);
        for (std::size_t i = 0; i < n; ++i) {
            udq::Entity e;
            e.name = in.name();
            e.index.resize(in.count(3));
            for (int& k : e.index) k = static_cast<int>(in.count(2147483647));
            v.defined.push_back(static_cast<char>(in.count(1)));
            v.values.push_back(numbers[next++]);
            if (!v.isScalar()) v.entities.push_back(std::move(e));
        }
        if (v.isScalar() && n != 1)
            throw std::runtime_error("the user quantities' restart record: " + quotedExcerpt(name, 40) +
                                     " is a scalar of " + std::to_string(n) + " values");
        values[name] = std::move(v);
    }
    in.end();
    if (next != numbers.size())
        throw std::runtime_error("the user quantities' restart record holds " +
                                 std::to_string(numbers.size()) + " values for " + std::to_string(next) +
                                 " elements");
    values_ = std::move(values);
    dueOnce_ = std::move(due);
}

UnitSystem udqUnits(const UnitSystem& deck, const UdqSpec& spec) {
    UnitSystem u = deck;
    if (!spec.eclipseUnits) return u;
    if (u.kind == UnitSystem::Field) u.gasVolume *= 1000.0;
    if (u.kind == UnitSystem::Lab) {
        u.time = kSecondsPerHour;
        u.pressure = kStandardAtmosphere;
    }
    return u;
}

double udqTimeUnit(const UnitSystem& units) {
    return units.kind == UnitSystem::Lab && units.time == kSecondsPerHour ? kSecondsPerHour : kSecondsPerDay;
}

}  // namespace zan
