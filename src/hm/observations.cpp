#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "hm/records.hpp"
#include "hm/text.hpp"

namespace zan::hm {
namespace {

// The first column whose upper-cased name equals the upper-cased name, else -1.
int findColumn(const Table& table, const std::string& name) {
    const std::string wanted = upperCase(name);
    for (std::size_t i = 0; i < table.names.size(); ++i)
        if (upperCase(table.names[i]) == wanted) return static_cast<int>(i);
    return -1;
}

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

void Observations::setObserved(const Table& table) {
    if (table.columns.empty()) throw std::runtime_error("observed data: empty table");
    for (MatchItem& item : items) item.bind(table);
}

void MatchItem::bind(const Table& table) {
    if (table.columns.empty()) throw std::runtime_error("observed data: empty table");
    const std::vector<double>& time = table.columns[0];
    const int column = findColumn(table, name);
    if (column < 0) throw std::runtime_error("observed data has no column '" + excerpt(name) + "' (*MATCH)");
    const std::vector<double>& value = table.columns[static_cast<std::size_t>(column)];
    times.clear();
    observed.clear();
    sd.clear();
    gaps = 0;
    for (std::size_t r = 0; r < time.size() && r < value.size(); ++r) {
        const double t = time[r], v = value[r];
        if (!std::isfinite(t) || t < tmin || t > tmax) continue;
        if (!std::isfinite(v)) {
            ++gaps;
            continue;
        }
        const double s = std::max(floor, std::sqrt(sigma * sigma + (v * relative) * (v * relative)));
        if (!(s > 0.0))
            throw std::runtime_error("*MATCH " + excerpt(name) + ": zero standard deviation at t = " +
                                     formatNumber("%f", t) + " (give *SIGMA, or *RELATIVE with *FLOOR)");
        times.push_back(t);
        observed.push_back(v);
        sd.push_back(s);
    }
    if (times.empty())
        throw std::runtime_error("*MATCH " + excerpt(name) + ": no observations inside the time window");
}

std::vector<double> Observations::response(const Table& summary, const MatchItem& item,
                                           std::string* message) {
    const std::size_t rows = summary.columns.empty() ? 0 : summary.columns[0].size();
    auto failWith = [&](const std::string& text) {
        if (message != nullptr) *message = text;
        return std::vector<double>();
    };
    std::vector<double> series(rows, std::numeric_limits<double>::quiet_NaN());
    if (!item.hasExpr) {
        const int column = findColumn(summary, item.name);
        if (column < 0) return failWith("summary has no column " + item.name);
        const std::vector<double>& values = summary.columns[static_cast<std::size_t>(column)];
        for (std::size_t r = 0; r < rows && r < values.size(); ++r) series[r] = finiteOrZero(values[r]);
        return series;
    }
    // Bind each distinct name (as written) to its column once; TIME falls back to column 0.
    struct Binding {
        std::size_t column;
        bool time;  // bound to column 0 as TIME: read unchanged
    };
    std::map<std::string, Binding> bound;
    for (const Expression::Node& node : item.expr.nodes) {
        if (node.op != 1 || bound.count(node.name) != 0) continue;
        const int column = findColumn(summary, node.name);
        if (column >= 0)
            bound[node.name] = {static_cast<std::size_t>(column), false};
        else if (upperCase(node.name) == "TIME" && !summary.columns.empty())
            bound[node.name] = {0, true};
        else
            return failWith("*EXPR of " + item.name + ": summary has no column " + node.name);
    }
    for (std::size_t r = 0; r < rows; ++r) {
        series[r] = item.expr.eval(item.expr.root, [&](const std::string& name) {
            const Binding& b = bound.at(name);
            const std::vector<double>& values = summary.columns[b.column];
            const double v = r < values.size() ? values[r] : std::numeric_limits<double>::quiet_NaN();
            return b.time ? v : finiteOrZero(v);
        });
    }
    return series;
}

Misfit Observations::misfit(const Table& summary) const {
    Misfit m;
    if (summary.columns.empty() || summary.columns[0].empty()) {
        m.message = "empty summary";
        return m;
    }
    if (items.empty()) {
        m.objective = 0.0;
        m.ok = true;
        return m;
    }
    const bool sumSq = objective == Objective::SumSq;
    double totalWeight = 0.0;
    for (const MatchItem& item : items) totalWeight += item.weight;
    const std::vector<double>& time = summary.columns[0];
    const double last = time.back();
    double total = 0.0;
    for (const MatchItem& item : items) {
        const std::vector<double> s = response(summary, item, &m.message);
        if (s.empty()) return m;
        const double n = static_cast<double>(item.times.size());
        const double scale = sumSq ? std::sqrt(item.weight) : std::sqrt(item.weight / (n * totalWeight));
        double sum = 0.0;
        for (std::size_t i = 0; i < item.times.size(); ++i) {
            const double t = item.times[i];
            auto ended = [&] {
                m.message = "run ended before t = " + formatNumber("%f", t) + " d (" + item.name + ")";
                return m;
            };
            if (t > 1.000000000001 * last + 1e-9) return ended();
            double value;
            if (t <= time[0]) {
                value = s[0];
            } else {
                const auto j =
                    static_cast<std::size_t>(std::upper_bound(time.begin(), time.end(), t) - time.begin());
                if (j >= time.size()) {
                    value = s.back();
                } else if (time[j - 1] == time[j]) {
                    value = s[j];
                } else {
                    const double f = (t - time[j - 1]) / (time[j] - time[j - 1]);
                    value = s[j - 1] + f * (s[j] - s[j - 1]);
                }
            }
            if (!std::isfinite(value)) return ended();
            m.simulated.push_back(value);
            const double r = (value - item.observed[i]) / item.sd[i];
            m.residuals.push_back(r * scale);
            sum += r * r;
        }
        m.seriesMse.push_back(sum / n);
        total += sumSq ? item.weight * sum : item.weight * sum / n / totalWeight;
    }
    m.objective = total;
    m.ok = std::isfinite(total);
    if (!m.ok) m.message = "non-finite misfit";
    return m;
}

}  // namespace zan::hm
