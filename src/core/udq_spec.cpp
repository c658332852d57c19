#include "core/udq_spec.hpp"

#include <algorithm>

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
            if (udq::matchesPattern(a.selector, v.entities[i].name)) {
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
