#include <algorithm>
#include <cmath>

#include "deck/keyword_rows.hpp"
#include "designer/deck_import.hpp"

namespace studio {

namespace {

// Cell arrays beyond this many cells are kept as text rather than expanded.
constexpr long long kMaxCells = 100000000;

}  // namespace

bool expandCellArray(const ImportTokens& values, std::size_t a, int ni, int nj, int nk,
                     std::vector<double>& cells) {
    if (a >= values.size() || ni < 1 || nj < 1 || nk < 1) return false;
    const long long n = static_cast<long long>(ni) * nj * nk;
    if (n > kMaxCells) return false;
    const std::optional<ArrayMode> mode = parseChoice<ArrayMode>(keywordName(values[a]));
    if (!mode || *mode == ArrayMode::EqualsI) return false;
    const long long c = *mode == ArrayMode::Con    ? 1
                        : *mode == ArrayMode::Ivar ? ni
                        : *mode == ArrayMode::Jvar ? nj
                        : *mode == ArrayMode::Kvar ? nk
                                                   : n;
    if (static_cast<long long>(values.size() - a) != c + 1) return false;
    std::vector<double> numbers(c);
    for (long long k = 0; k < c; ++k) {
        const ImportToken& t = values[a + 1 + k];
        if (t.quoted || !parseNumber(t.text, numbers[k])) return false;
    }
    cells.assign(n, 0.0);
    for (long long cell = 0; cell < n; ++cell) {
        const long long i = cell % ni, j = (cell / ni) % nj, k = cell / (static_cast<long long>(ni) * nj);
        cells[cell] = *mode == ArrayMode::Con    ? numbers[0]
                      : *mode == ArrayMode::Ivar ? numbers[i]
                      : *mode == ArrayMode::Jvar ? numbers[j]
                      : *mode == ArrayMode::Kvar ? numbers[k]
                                                 : numbers[cell];
    }
    return true;
}

bool ValueCursor::readArraySpec(int ni, int nj, int nk, ArraySpec& target) {
    if (atEnd()) return false;
    const std::size_t left = st_.values.size() - pos_ - 1;
    const std::optional<ArrayMode> m = parseChoice<ArrayMode>(keywordName(st_.values[pos_]));
    if (m == ArrayMode::Con && left == 1) {
        ++pos_;
        target = ArraySpec{ArrayMode::Con, readNumber(), {}};
        return true;
    }
    if (m == ArrayMode::Kvar && nk >= 0 && left == static_cast<std::size_t>(nk)) {
        ++pos_;
        std::vector<double> v = readNumbers(nk);
        target = ArraySpec{ArrayMode::Kvar, v.empty() ? 0.0 : v.front(), v};
        return true;
    }
    std::vector<double> cells;
    if (!expandCellArray(st_.values, pos_, ni, nj, nk, cells)) return false;
    target = ArraySpec{ArrayMode::All, cells.empty() ? 0.0 : cells.front(), cells};
    pos_ = st_.values.size();
    return true;
}

bool ValueCursor::readUniformValue(int ni, int nj, int nk, double& value) {
    std::vector<double> cells;
    if (!expandCellArray(st_.values, pos_, ni, nj, nk, cells) || cells.empty()) return false;
    for (double c : cells)
        if (c != cells.front()) return false;
    value = cells.front();
    pos_ = st_.values.size();
    return true;
}

CanonicalEntry canonicalEntry(const ImportStatement& st, int ni, int nj, int nk) {
    CanonicalEntry entry;
    const std::string& k = st.keyword;
    if (bareSectionKeyword(k)) return entry;
    const zan::deckread::ValueLayout layout = zan::deckread::valueLayout(k);
    const bool composition = layout == zan::deckread::ValueLayout::NamedCellArray;
    if (zan::deckread::isArrayKeyword(k)) {
        std::string head = k;
        std::size_t start = 0;
        if (composition && !st.values.empty()) {
            head.append(" ").append(valueText(st.values[0]));
            start = 1;
        }
        if (start < st.values.size()) {
            const std::string q = keywordName(st.values[start]);
            if (q == "MATRIX" || q == "FRACTURE") {
                head += " " + q;
                ++start;
            }
        }
        if (expandCellArray(st.values, start, ni, nj, nk, entry.cells)) {
            bool uniform = true;
            for (double c : entry.cells) uniform = uniform && c == entry.cells.front();
            if (uniform) {
                entry.text = head + " CON " + fullNumberText(entry.cells.front());
                entry.cells.clear();
                return entry;
            }
            entry.text = head + " ALL";
            entry.array = true;
            return entry;
        }
        entry.cells.clear();
    }
    const bool table = layout == zan::deckread::ValueLayout::LineRecords;
    entry.text = k;
    int line = st.line;
    for (const ImportToken& t : st.values) {
        if (table && t.line != line) entry.text += " |";
        line = t.line;
        entry.text.append(" ").append(valueText(t));
    }
    return entry;
}

std::string canonicalStatementText(const ImportStatement& st, int ni, int nj, int nk) {
    return canonicalEntry(st, ni, nj, nk).fullText();
}

std::string CanonicalEntry::fullText(std::size_t limit) const {
    std::string out = text.substr(0, std::min(limit, text.size()));
    for (std::size_t c = 0; array && c < cells.size() && out.size() < limit; ++c)
        out.append(" ").append(fullNumberText(cells[c]));
    if (out.size() > limit) out.resize(limit);
    return out;
}

namespace {

// Two cell values whose 17-digit texts are the same.
bool sameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Byte order of the full texts, formatting only the first cells that differ.
int compareFull(const CanonicalEntry& a, const CanonicalEntry& b) {
    if (!a.array && !b.array) return a.text.compare(b.text);
    if (a.array && b.array && a.text == b.text) {
        const std::size_t n = std::min(a.cells.size(), b.cells.size());
        for (std::size_t c = 0; c < n; ++c)
            if (!sameNumber(a.cells[c], b.cells[c]))
                return fullNumberText(a.cells[c]).compare(fullNumberText(b.cells[c]));
        return a.cells.size() < b.cells.size() ? -1 : a.cells.size() > b.cells.size() ? 1 : 0;
    }
    const std::size_t n = std::min(a.text.size(), b.text.size());
    const int head = a.text.compare(0, n, b.text, 0, n);
    if (head != 0) return head;
    return a.fullText().compare(b.fullText());
}

}  // namespace

bool operator<(const CanonicalEntry& a, const CanonicalEntry& b) {
    if (a.region != b.region) return a.region < b.region;
    return compareFull(a, b) < 0;
}

bool operator==(const CanonicalEntry& a, const CanonicalEntry& b) {
    return a.region == b.region && compareFull(a, b) == 0;
}

namespace {

// CON and one number, with nothing after it.
bool readConstant(ValueCursor& c, double& target) {
    if (!c.acceptKeyword(word(ArrayMode::Con))) return false;
    target = c.readNumber();
    c.requireEnd();
    return true;
}

}  // namespace

bool importGridStatement(ImportContext& ctx, const ImportStatement& st) {
    BuilderModel& m = ctx.model;
    ValueCursor c(st);
    const std::string& k = st.keyword;
    const bool dual = m.grid.dual != 0;
    if (k == "GRID") {
        if (!c.acceptKeyword("CART")) return false;
        m.grid.nx = c.readInt();
        m.grid.ny = c.readInt();
        m.grid.nz = c.readInt();
        c.requireEnd();
        if (m.grid.nx < 0 || m.grid.ny < 0 || m.grid.nz < 0 ||
            static_cast<long long>(m.grid.nx) * m.grid.ny * m.grid.nz > kMaxCells)
            c.fail();
        m.grid.di.assign(m.grid.nx, 1.0);
        m.grid.dj.assign(m.grid.ny, 1.0);
        m.grid.dk.assign(m.grid.nz, 1.0);
        return true;
    }
    if (k == "DUALPOR" || k == "DUALPERM") {
        c.requireEnd();
        m.grid.dual = k == "DUALPOR" ? 1 : 2;
        return true;
    }
    if (k == "KDIR") {
        const std::string dir = c.readKeyword();
        c.requireEnd();
        const std::optional<LayerOrder> order = parseChoice<LayerOrder>(dir);
        if (!order) return false;
        m.grid.kdir = *order;
        return true;
    }
    if (k == "DI" || k == "DJ" || k == "DK") {
        const int n = k == "DI" ? m.grid.nx : k == "DJ" ? m.grid.ny : m.grid.nz;
        std::vector<double>& target = k == "DI" ? m.grid.di : k == "DJ" ? m.grid.dj : m.grid.dk;
        const ArrayMode var = k == "DI" ? ArrayMode::Ivar : k == "DJ" ? ArrayMode::Jvar : ArrayMode::Kvar;
        if (c.acceptKeyword(word(ArrayMode::Con))) {
            const double v = c.readNumber();
            c.requireEnd();
            target.assign(std::max(n, 0), v);
            return true;
        }
        if (!c.acceptKeyword(word(var))) return false;
        std::vector<double> v = c.readNumbers(std::max(n, 0));
        c.requireEnd();
        target = std::move(v);
        return true;
    }
    if (k == "DEPTH") {
        if (!c.acceptKeyword("TOP")) return false;
        const int i = c.readInt(), j = c.readInt(), l = c.readInt();
        if (i != 1 || j != 1 || l != 1) return false;
        m.grid.topDepth = c.readNumber();
        c.requireEnd();
        return true;
    }
    if (k == "POR" || k == "PERMI" || k == "PERMJ" || k == "PERMK") {
        if (c.acceptKeyword("MATRIX")) {
            if (!dual) return false;
        } else if (c.acceptKeyword("FRACTURE")) {
            if (!dual) return false;
            if (k == "POR") return readConstant(c, m.grid.porFrac);
            return c.readArraySpec(ctx.ni, ctx.nj, ctx.nk, m.grid.permFrac);
        } else if (dual) {
            return false;
        }
        if (k == "PERMJ" && c.acceptKeyword(word(ArrayMode::EqualsI))) {
            c.requireEnd();
            if (dual) return false;
            m.grid.permJfromI = true;
            return true;
        }
        if (k == "PERMK" && c.acceptKeyword(word(ArrayMode::EqualsI))) {
            c.requireEnd();
            m.grid.permK = ArraySpec{ArrayMode::EqualsI, 0.0, {}};
            return true;
        }
        ArraySpec& target = k == "POR"     ? m.grid.por
                            : k == "PERMI" ? m.grid.permI
                            : k == "PERMJ" ? m.grid.permJ
                                           : m.grid.permK;
        if (!c.readArraySpec(ctx.ni, ctx.nj, ctx.nk, target)) return false;
        if (k == "PERMJ") m.grid.permJfromI = false;
        return true;
    }
    if (k == "SIGMA") {
        if (!dual) return false;
        return readConstant(c, m.grid.sigma);
    }
    if (k == "NETGROSS") return readConstant(c, m.grid.ntg);
    if (k == "THCONR") return readConstant(c, m.grid.thconr);
    if (k == "CPOR" || k == "PRPOR") {
        const double v = c.readNumber();
        if (k == "CPOR")
            m.grid.cpor = v;
        else
            m.grid.prpor = v;
        c.requireEnd();
        return true;
    }
    if (k == "PORMODEL") {
        const std::optional<PorosityModel> model = parseChoice<PorosityModel>(c.readKeyword());
        if (!model || *model == PorosityModel::None) return false;
        c.requireEnd();
        m.grid.poroModel = *model;
        return true;
    }
    if (k == "HLOSSPROP") {
        while (!c.atEnd()) {
            if (c.acceptKeyword("OVERBUR")) {
                m.grid.hlOverRhoc = c.readNumber();
                m.grid.hlOverLambda = c.readNumber();
            } else if (c.acceptKeyword("UNDERBUR")) {
                m.grid.hlUnderRhoc = c.readNumber();
                m.grid.hlUnderLambda = c.readNumber();
            } else {
                return false;
            }
        }
        return true;
    }
    return false;
}

}  // namespace studio
