#include "designer/builder_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "designer/model_fields.hpp"
#include "designer/statements.hpp"
#include "designer/units.hpp"

namespace studio {

using nlohmann::json;
using nlohmann::ordered_json;

const char* sectionTitle(int section) {
    static const char* const titles[] = {"Case Setup",           "Grid & Rock",    "Fluids & Processes",
                                         "Saturation Functions", "Initialization", "Solver Controls",
                                         "Wells & Schedule"};
    return section >= 0 && section < 7 ? titles[section] : "?";
}

BuilderModel::BuilderModel() {
    grid.di.assign(grid.nx, 10.0);
    grid.dj.assign(grid.ny, 10.0);
    grid.dk.assign(grid.nz, 2.0);
    Well inj;
    inj.name = "INJ";
    inj.type = WellType::Injector;
    inj.perfs = {Perforation{1, 1, 1, grid.nz, 1.0}};
    Well prod;
    prod.name = "PROD";
    prod.perfs = {Perforation{grid.nx, 1, 1, grid.nz, 1.0}};
    schedule.wells = {inj, prod};
    schedule.periods = {Period{}};
    syncControls();
    // The injector may not push the pressure beyond 300 bar, the producer draws down to 50 bar at most.
    schedule.periods[0].ctl[0].bhp = 300;
    schedule.periods[0].ctl[1].bhp = 50;
    // Dead oil: p (bar), Rs, Bo, Bg, oil and gas viscosities (cP).
    fluid.pvt = {{50, 0, 1.02, 0.025, 1.0, 0.014},
                 {150, 0, 1.01, 0.0085, 1.0, 0.018},
                 {300, 0, 1.0, 0.0045, 1.0, 0.024}};
}

PvtKind pvtKindOf(std::string_view text) {
    return pvtKindOf(text.find("BG") != std::string_view::npos, text.find("EG") != std::string_view::npos,
                     text.find('1') != std::string_view::npos);
}

bool BuilderModel::isCubicEos() const {
    return isCubicEosKind(fluid.model);
}

void BuilderModel::syncControls() {
    const std::vector<Well>& wells = schedule.wells;
    for (Period& period : schedule.periods) {
        for (std::size_t k = period.ctl.size(); k < wells.size(); ++k) {
            const Well& well = wells[k];
            WellControl c;
            c.open = true;
            if (well.type == WellType::Injector)
                c.rateType = well.fluid == InjectedFluid::Gas || well.fluid == InjectedFluid::Solvent
                                 ? RateType::Stg
                                 : RateType::Stw;
            else
                c.rateType = RateType::Sto;
            c.rate = 100;
            period.ctl.push_back(c);
        }
        if (period.ctl.size() > wells.size()) period.ctl.resize(wells.size());
    }
}

std::string controlCellFault(std::size_t column, const std::string& cell) {
    if (cell.empty()) return {};
    double v = 0;
    if (!parseNumber(cell, v) || !std::isfinite(v)) return "is not a number";
    if (column == 2) return {};  // a temperature may lie below zero
    if (v < 0) return "is negative";
    if (column == 3 && v > 1) return "is not a fraction from 0 to 1";
    return {};
}

void storeControlCells(BuilderModel::WellControl& control, const std::vector<std::string>& cells) {
    OptionalNumber* values[] = {nullptr,       &control.bhp,  &control.tinj, &control.qual,
                                &control.poly, &control.surf, &control.alk};
    std::vector<std::string> typed(kControlColumns.size());
    bool read = true;
    for (std::size_t k = 0; k < kControlColumns.size(); ++k) {
        const std::string cell = k < cells.size() ? cells[k] : std::string();
        if (!controlCellFault(k, cell).empty()) {
            typed[k] = cell;
            read = false;
            continue;
        }
        double v = 0;
        const bool given = parseNumber(cell, v);
        if (k == 0)
            control.rate = given ? v : 0;
        else
            *values[k] = given ? OptionalNumber(v) : std::nullopt;
    }
    control.typed.clear();
    if (!read) control.typed = std::move(typed);
}

// ---- JSON ----

namespace {

// Cells kept as typed: written only when there are some.
struct TypedCells {
    std::vector<std::string>& cells;
};
// A kept deck text: written only when there is some.
struct KeptText {
    std::string& text;
};

// A number the model may leave unset, with the value that stands for "unset" in the JSON. A value
// at or below -1e29 marks an unset -1e30 field, as the deck writer has always tested it.
template <class T>
struct Unset {
    std::optional<T>& value;
    T mark;

    bool marks(T v) const { return mark < T(-1e29) ? v <= T(-1e29) : v == mark; }
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class T, class M>
Unset(std::optional<T>&, M) -> Unset<T>;

// Every JSON key of a record with its member, in declaration order: the one list that both the
// writer and the reader walk. The visitor tells the members apart by their types.
template <class V>
void visitFields(BuilderModel::Component& c, V& v) {
    v("name", c.name);
    v("tc", c.tc);
    v("pc", c.pc);
    v("vc", c.vc);
    v("ac", c.ac);
    v("mw", c.mw);
}

template <class V>
void visitFields(BuilderModel::KvComponent& c, V& v) {
    v("name", c.name);
    v("kind", c.kind);
    v("cmm", c.cmm);
    v("tcrit", c.tcrit);
    v("kv1", c.kv1);
    v("kv4", c.kv4);
    v("kv5", c.kv5);
    v("molden", c.molden);
    v("cp", c.cp);
    v("ct1", c.ct1);
    v("avisc", c.avisc);
    v("bvisc", c.bvisc);
    v("cpl1", c.cpl1);
    v("cpg1", c.cpg1);
    v("hvr", c.hvr);
    v("ev", c.ev);
    v("avg", c.avg);
    v("bvg", c.bvg);
}

template <class V>
void visitFields(BuilderModel::Solution& s, V& v) {
    v("name", s.name);
    v("T", s.T);
    v("pH", s.pH);
    v("pres", Unset{s.pres, -1.0});
    v("conc", s.conc);
}

template <class V>
void visitFields(BuilderModel::Kinetic& k, V& v) {
    v("name", k.name);
    v("A0", k.A0);
    v("m0", k.m0);
    v("p", k.p);
    v("mech", k.mech);
}

template <class V>
void visitFields(BuilderModel::SatRegion& r, V& v) {
    v("corey", r.corey);
    v("npts", r.npts);
    v("swc", r.swc);
    v("sorw", r.sorw);
    v("nw", r.nw);
    v("now", r.now);
    v("krwmax", r.krwmax);
    v("krowmax", r.krowmax);
    v("pcmax", r.pcmax);
    v("sgc", r.sgc);
    v("sorg", r.sorg);
    v("ng", r.ng);
    v("nog", r.nog);
    v("krgmax", r.krgmax);
    v("swt", r.swt);
    v("sgt", r.sgt);
    v("extra", r.extra);
}

template <class V>
void visitFields(BuilderModel::Well& w, V& v) {
    v("name", w.name);
    v("type", w.type);
    v("fluid", w.fluid);
    v("solvent", w.solvent);
    v("perfMode", w.perfMode);
    v("dir", w.dir);
    v("rw", w.rw);
    v("geofac", w.geofac);
    v("wfrac", w.wfrac);
    v("skin", w.skin);
    v("bhpDepth", Unset{w.bhpDepth, -1e30});
    v("injMobFluid", w.injMobFluid);
    v("geomWi", w.geomWi);
    v("perfs", w.perfs);
}

template <class V>
void visitFields(BuilderModel::WellControl& c, V& v) {
    v("open", c.open);
    v("rateType", c.rateType);
    v("rate", c.rate);
    v("bhp", Unset{c.bhp, -1.0});
    v("tinj", Unset{c.tinj, -1e30});
    v("qual", Unset{c.qual, -1.0});
    v("poly", Unset{c.poly, -1.0});
    v("surf", Unset{c.surf, -1.0});
    v("alk", Unset{c.alk, -1.0});
    v("sol", c.sol);
    v("typed", TypedCells{c.typed});
}

template <class V>
void visitFields(BuilderModel::Period& p, V& v) {
    v("tEnd", p.tEnd);
    v("reports", p.reports);
    v("dtwell", Unset{p.dtwell, -1.0});
    v("ctl", p.ctl);
    v("typed", TypedCells{p.typed});
    v("rules", KeptText{p.rules});
}

// Array inputs that also accept a plain number (a constant) are marked.
struct OrNumber {
    ArraySpec& spec;
};

// The model's own fields come from the one list of field descriptions.
template <class V>
void visitFields(BuilderModel& m, V& v) {
    for (const FieldDescription& f : modelFields())
        std::visit(
            [&](auto pointer) {
                auto& value = pointer(m);
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, OptionalNumber>)
                    v(f.key, Unset<double>{value, f.unsetMark});
                else if constexpr (std::is_same_v<T, std::optional<int>>)
                    v(f.key, Unset<int>{value, static_cast<int>(f.unsetMark)});
                else if constexpr (std::is_same_v<T, ArraySpec>) {
                    if (f.plainNumber)
                        v(f.key, OrNumber{value});
                    else
                        v(f.key, value);
                } else
                    v(f.key, value);
            },
            f.member);
}

// A record element as the reader starts it when a member's key is missing.
template <class R>
R elementDefaults() {
    return R{};
}
template <>
BuilderModel::KvComponent elementDefaults() {
    BuilderModel::KvComponent c;
    c.name.clear();
    c.kind = KvComponentKind::Oleic;
    c.cmm = c.tcrit = 0;
    return c;
}
template <>
BuilderModel::Well elementDefaults() {
    BuilderModel::Well w;
    w.name = "W";
    w.perfs.clear();
    return w;
}

struct Writer {
    ordered_json& out;

    template <class T>
    requires(!std::is_enum_v<T>) void operator()(const char* key, const T& value) { out[key] = value; }
    void operator()(const char* key, const ArraySpec& a) {
        out[key] = ordered_json{{"mode", word(a.mode)}, {"con", a.con}, {"values", a.values}};
    }
    void operator()(const char* key, OrNumber a) { (*this)(key, a.spec); }
    void operator()(const char* key, TypedCells t) {
        if (!t.cells.empty()) out[key] = t.cells;
    }
    void operator()(const char* key, KeptText t) {
        if (!t.text.empty()) out[key] = t.text;
    }
    template <class T>
    void operator()(const char* key, Unset<T> u) {
        out[key] = u.value ? *u.value : u.mark;
    }
    template <class E>
    requires std::is_enum_v<E>
    void operator()(const char* key, E choice) { out[key] = word(choice); }
    void operator()(const char* key, const std::vector<BuilderModel::Perforation>& perfs) {
        ordered_json list = ordered_json::array();
        for (const auto& p : perfs) {
            ordered_json row = ordered_json::array({p.i, p.j, p.k1, p.k2, p.value});
            if (!p.typed.empty()) row.push_back(p.typed);
            list.push_back(std::move(row));
        }
        out[key] = list;
    }
    template <class R>
    requires requires(R& r, Writer& w) { visitFields(r, w); }
    void operator()(const char* key, const std::vector<R>& records) {
        ordered_json list = ordered_json::array();
        for (R r : records) {
            ordered_json element = ordered_json::object();
            Writer inner{element};
            visitFields(r, inner);
            list.push_back(std::move(element));
        }
        out[key] = list;
    }
};

// A JSON number as a 32-bit integer: a fraction is cut off, a value beyond the range fails.
int intValue(const json& v, const char* key) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!(d > -2147483649.0 && d < 2147483648.0))
            throw std::out_of_range(std::string(key) + ": number out of the integer range");
        return v.is_number_float() ? static_cast<int>(d) : static_cast<int>(v.get<long long>());
    }
    return v.get<int>();  // a truth value converts; anything else raises the library's type error
}

// The elements of a list of records, each of which must be an object.
const json& recordList(const json& list, const char* key) {
    if (!list.is_array()) list.get<std::vector<json>>();  // raises the library's type error
    for (const json& e : list)
        if (!e.is_object()) throw std::runtime_error(std::string(key) + ": every element must be an object");
    return list;
}

struct Reader {
    const json& in;

    const json* find(const char* key) const {
        auto it = in.find(key);
        return it == in.end() ? nullptr : &*it;
    }
    void operator()(const char* key, std::string& out) {
        if (const json* v = find(key)) v->get_to(out);
    }
    void operator()(const char* key, bool& out) {
        if (const json* v = find(key)) v->get_to(out);
    }
    void operator()(const char* key, int& out) {
        if (const json* v = find(key)) out = intValue(*v, key);
    }
    // A number key also takes a truth value (false 0, true 1).
    void operator()(const char* key, double& out) {
        if (const json* v = find(key))
            out = v->is_boolean() ? (v->get<bool>() ? 1.0 : 0.0) : v->get<double>();
    }
    void operator()(const char* key, std::vector<double>& out) {
        if (const json* v = find(key)) v->get_to(out);
    }
    void operator()(const char* key, Table& out) {
        if (const json* v = find(key)) v->get_to(out);
    }
    void operator()(const char* key, std::array<double, 3>& out) {
        const json* v = find(key);
        if (!v) return;
        const auto numbers = v->get<std::vector<double>>();
        if (numbers.size() < 3)
            throw std::runtime_error(std::string(key) + " must hold at least three numbers");
        out = {numbers[0], numbers[1], numbers[2]};
    }
    void operator()(const char* key, TypedCells t) {
        if (const json* v = find(key)) t.cells = v->get<std::vector<std::string>>();
    }
    void operator()(const char* key, KeptText t) {
        if (const json* v = find(key)) t.text = v->get<std::string>();
    }
    void operator()(const char* key, std::array<std::string, 7>& out) {
        const json* v = find(key);
        if (!v) return;
        const auto texts = v->get<std::vector<std::string>>();
        if (texts.size() < 7) throw std::runtime_error(std::string(key) + " must hold seven section texts");
        for (int s = 0; s < 7; ++s) out[s] = texts[s];
    }
    // An array input is read only from an object.
    void operator()(const char* key, ArraySpec& out) {
        const json* v = find(key);
        if (!v) return;
        try {
            ArraySpec::fromJson(*v, out);
        } catch (const std::runtime_error& e) {  // names the array: "por: mode: unknown value ..."
            throw std::runtime_error(std::string(key) + ": " + e.what());
        }
    }
    void operator()(const char* key, OrNumber a) {
        const json* v = find(key);
        if (v && v->is_number())
            a.spec = ArraySpec{ArrayMode::Con, v->get<double>(), {}};
        else
            (*this)(key, a.spec);
    }
    // A closed choice is read from its word; any other text is refused.
    template <class E>
    requires std::is_enum_v<E>
    void operator()(const char* key, E& choice) {
        const json* v = find(key);
        if (!v) return;
        const std::string text = v->get<std::string>();
        if (const std::optional<E> parsed = parseChoice<E>(text)) {
            choice = *parsed;
            return;
        }
        std::string words;
        for (const char* w : ChoiceWords<E>::words)
            words += (words.empty() ? "" : ", ") + std::string(*w ? w : "\"\"");
        throw std::runtime_error(std::string(key) + ": unknown value '" + text + "' (" + words + ")");
    }
    // The PVT head is read by its parts, as the deck writer has always taken it.
    void operator()(const char* key, PvtKind& kind) {
        if (const json* v = find(key)) kind = pvtKindOf(v->get<std::string>());
    }
    template <class T>
    void operator()(const char* key, Unset<T> u) {
        if (!find(key)) return;
        T v = u.mark;
        (*this)(key, v);
        u.value = u.marks(v) ? std::nullopt : std::optional<T>(v);
    }
    void operator()(const char* key, std::vector<BuilderModel::Perforation>& out) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_array()) v->get<std::vector<json>>();
        for (const json& p : *v) {
            if (!p.is_array() || p.size() < 5)
                throw std::runtime_error(std::string(key) + ": a perforation must be a list of five numbers");
            out.push_back({intValue(p[0], key), intValue(p[1], key), intValue(p[2], key), intValue(p[3], key),
                           p[4].get<double>()});
            // The cells as typed, when one of them was not a number.
            if (p.size() > 5) out.back().typed = p[5].get<std::vector<std::string>>();
        }
    }
    // A list of records replaces the list when its key is present.
    template <class R>
    requires requires(R& r, Reader& w) { visitFields(r, w); }
    void operator()(const char* key, std::vector<R>& out) {
        const json* v = find(key);
        if (!v) return;
        out.clear();
        for (const json& e : recordList(*v, key)) {
            R r = elementDefaults<R>();
            Reader inner{e};
            visitFields(r, inner);
            out.push_back(std::move(r));
        }
    }
};

}  // namespace

std::string BuilderModel::toJson() const {
    ordered_json j = ordered_json::object();
    Writer writer{j};
    BuilderModel copy = *this;
    visitFields(copy, writer);
    // Free texts are normally valid UTF-8 (normalizeTexts); a stray byte becomes U+FFFD instead of
    // making the save fail.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void ArraySpec::fromJson(const nlohmann::json& value, ArraySpec& spec) {
    if (!value.is_object()) return;
    Reader r{value};
    r("mode", spec.mode);
    r("con", spec.con);
    r("values", spec.values);
}

bool BuilderModel::fromJson(const std::string& text, std::string& error) {
    try {
        // The marker line comes from a file: a value nested beyond what the model holds is refused
        // while it is parsed, before anything copies or walks it recursively.
        const json::parser_callback_t depthLimit = [](int depth, json::parse_event_t event, json&) {
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                depth >= kMaxJsonDepth)
                throw std::runtime_error("values nested deeper than " + std::to_string(kMaxJsonDepth) +
                                         " levels");
            return true;
        };
        const json j = json::parse(text, depthLimit);
        static const json empty = json::object();
        const json& o = j.is_object() ? j : empty;
        // These lists hold only what the JSON holds; the others keep the new model's entries
        // unless their key is present.
        fluid.comps.clear();
        fluid.gcSolutions.clear();
        fluid.gcKinetic.clear();
        fluid.kvComps.clear();
        Reader reader{o};
        visitFields(*this, reader);
        if (!o.contains("permJ")) grid.permJ = grid.permI;
        // Earlier versions kept the metric 2650 as the rock density of a FIELD model that never set
        // one (it read as 7560 kg/m3): that value, or none, reads as the default in the model's units.
        const double metric = defaultRockDensity(ModelUnits::Metric);
        for (double* rho : {&fluid.rockRho, &rockFluid.surfRockRho})
            if (*rho == metric) *rho = defaultRockDensity(units);
    } catch (const json::parse_error& e) {
        // The parser's own "at line 1, column N" counts within the model data, not the file: the
        // caller gives the file's line, and the place in the data is named as such.
        const std::string what = e.what();
        const std::size_t at = what.find("parse error");
        const std::size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
        error = "Model Designer model data: " + (colon == std::string::npos ? what : what.substr(colon + 2)) +
                " (character " + std::to_string(e.byte) + " of the model data)";
        return false;
    } catch (const std::exception& e) {
        error = std::string("Model Designer model data: ") + e.what();
        return false;
    }
    syncControls();
    return true;
}

// ---- texts ----

bool hasDesignerModel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    for (int n = 0; n < 40 && std::getline(in, line); ++n)
        if (line.size() >= 13 && line.compare(0, 13, "**#ZANSTUDIO ") == 0) return true;
    return false;
}

void ensureUtf8(std::string& line) {
    bool valid = true;
    for (std::size_t i = 0; i < line.size() && valid;) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t follow = (c & 0xE0) == 0xC0   ? 1
                                   : (c & 0xF0) == 0xE0 ? 2
                                   : (c & 0xF8) == 0xF0 ? 3
                                                        : 0;
        if (follow == 0 || i + follow >= line.size()) {
            valid = false;
            break;
        }
        for (std::size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) valid = false;
        i += 1 + follow;
    }
    if (valid) return;
    std::string out;
    out.reserve(line.size() * 2);
    for (char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 + (c >> 6));
            out += static_cast<char>(0x80 + (c & 0x3F));
        }
    }
    line = std::move(out);
}

void normalizeText(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool changed = false;
    std::size_t pos = 0;
    while (true) {
        const std::size_t lf = text.find('\n', pos);
        std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        const std::string before = line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ensureUtf8(line);
        if (line != before) changed = true;
        out += line;
        if (lf == std::string::npos) break;
        out += '\n';
        pos = lf + 1;
    }
    if (changed) text = std::move(out);
}

void BuilderModel::normalizeTexts() {
    normalizeText(title);
    normalizeText(description);
    for (std::string& t : extra) normalizeText(t);
    for (std::string& t : raw) normalizeText(t);
    for (SatRegion& r : rockFluid.sat) normalizeText(r.extra);
    for (Period& p : schedule.periods) normalizeText(p.rules);
}

std::string trimTrailingBlanks(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n')) --end;
    if (end == 0) return {};
    return text.substr(0, end) + "\n";
}

// ---- Corey generators ----

namespace {

double round12(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return std::strtod(buf, nullptr);
}

}  // namespace

Table coreyWaterOilTable(const BuilderModel::SatRegion& r, bool withCapillaryPressure) {
    if (!r.corey) return r.swt;
    const int n = std::max(r.npts, 3);
    Table rows;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const double sw = r.swc + t * (1 - r.swc - r.sorw);
        const double pc = withCapillaryPressure ? r.pcmax * (1 - t) * (1 - t) : 0.0;
        rows.push_back({round12(sw), round12(r.krwmax * std::pow(t, r.nw)),
                        round12(r.krowmax * std::pow(1 - t, r.now)), round12(pc)});
    }
    if (r.sorw > 0) rows.push_back({1.0, round12(r.krwmax), 0.0, 0.0});
    return rows;
}

Table coreyGasOilTable(const BuilderModel::SatRegion& r, double connateWater) {
    if (!r.corey) return r.sgt;
    const int n = std::max(r.npts, 3);
    const double sgMax = 1 - connateWater - r.sorg;
    Table rows;
    if (r.sgc > 0) rows.push_back({0.0, 0.0, round12(r.krowmax), 0.0});
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const bool last = i == n - 1;
        const double sg = last ? sgMax : r.sgc + t * (sgMax - r.sgc);
        const double krog = last ? 0.0 : r.krowmax * std::pow((sgMax - sg) / std::max(sgMax, 1e-12), r.nog);
        rows.push_back({round12(sg), round12(r.krgmax * std::pow(t, r.ng)), round12(krog), 0.0});
    }
    return rows;
}

}  // namespace studio
