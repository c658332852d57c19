/*
 * Builds the charts of a report as SVG text and prepares the series they show. The chart functions
 * scale finite data to pixels, draw grid, marks and legend as strings, and pass labels through the
 * escaping helpers. runResponse reads one run's summary into times and values, and
 * posteriorBandSeries resamples many such series to a common time grid and adds their quantiles to
 * a LineChart for svgLineChart to draw. Line charts share a counter that numbers their clip paths.
 */
#include "hm/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "hm/text.hpp"

namespace zan::hm {
namespace {

const char* const kSvgNamespace = "http://www.w3.org/2000/svg";

std::string g(double v) {
    return zan::hm::formatNumber("%g", v);
}

// Gives each line chart its own clipPath id, since ids must be unique when several charts stand in
// one page. It is a plain int without a lock, so line charts are to be drawn from one thread.
int clipCounter = 0;

// The tick values from lo to hi by the tick rule; the walk stops when the step no longer moves a tick.
std::vector<double> ticks(double lo, double hi, double& step) {
    // Callers get `step` back as well, to recognise ticks that are 0 but for rounding.
    step = hi - lo > 0 ? niceTickStep(hi - lo) : 1.0;
    std::vector<double> out;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step) || step <= 0) return out;
    // Starts at the first multiple of the step not below lo: 0.3 to 9.7 has step 2 and ticks 2, 4,
    // 6, 8. The small allowance keeps a last tick that summing has pushed just past hi, and the
    // count is limited to 1000.
    for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9 && out.size() < 1000; t += step) {
        if (!out.empty() && t == out.back()) break;
        out.push_back(t);
    }
    return out;
}

}  // namespace

// Works in one pass, so the ampersand of a replacement is not escaped again. An apostrophe stays
// as it is, which suits element text but not the single-quoted attributes used below.
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Apostrophes are replaced after htmlEscape has run; the other way round, the ampersand of the new
// entity would itself be escaped.
std::string attributeEscape(const std::string& text) {
    std::string out;
    for (const char c : htmlEscape(text)) out += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return out;
}

// The result is HTML, with an entity for a value that is not finite, so it must not go through
// htmlEscape afterwards. The overload called inside takes the format first and the value second.
std::string formatNumber(double value, const char* format) {
    if (!std::isfinite(value)) return "&ndash;";
    std::string s = zan::hm::formatNumber(format, value);
    if (s.size() > 63) s.resize(63);
    return s;
}

std::string formatShort(double value) {
    return formatNumber(value, "%.4g");
}

// Aims at about five intervals and rounds the step to 1, 2, 5 or 10 times a power of ten. A range
// of 30 gives 6 per interval and so a step of 5; a range of 12 gives 2.4 and so 2. The range must
// be above 0 for the logarithm.
double niceTickStep(double range) {
    const double s = range / 5.0;
    const double a = std::pow(10.0, std::floor(std::log10(s)));
    const double r = s / a;
    return r < 1.5 ? a : r < 3.5 ? 2 * a : r < 7.5 ? 5 * a : 10 * a;
}

// Ignores values that are not finite and interpolates linearly between the sorted rest: for 1, 2,
// 4 and p = 0.25, h is 0.5 and the result 1.5. Expects p in [0, 1]; with no finite value the
// result is NaN. The vector is a copy, so sorting leaves the caller's order alone.
double quantile(std::vector<double> values, double p) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
                 values.end());
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const double h = static_cast<double>(values.size() - 1) * p;
    const auto i = static_cast<std::size_t>(std::floor(h));
    // At p = 1, or with a single value, there is no next element to interpolate towards.
    if (i + 1 >= values.size()) return values.back();
    return values[i] + (h - static_cast<double>(i)) * (values[i + 1] - values[i]);
}

// Goes over the series twice: first for the extent of the axes, then to draw them in order, so
// later series cover earlier ones. Style 1 draws dots, 2 a filled band between y and y2, 3 dots
// with error bars of half length y2, and other styles a line.
std::string svgLineChart(const LineChart& c) {
    const int W = c.width, H = c.height;
    // The frame leaves 66 units on the left, 14 on the right, 30 above and 44 below; yb is its
    // lower edge. A width of 600 thus puts the frame between 66 and 586.
    const double pw = W - 80, ph = H - 74, yb = H - 44;
    const double inf = std::numeric_limits<double>::infinity();
    double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf;
    auto usable = [&](double v) { return std::isfinite(v) && (!c.logY || v > 0); };
    auto widenY = [&](double v) {
        if (!usable(v)) return;
        // With a log axis, ymin and ymax hold exponents from here on, not data values.
        const double w = c.logY ? std::log10(v) : v;
        ymin = std::min(ymin, w);
        ymax = std::max(ymax, w);
    };
    for (const ChartSeries& s : c.series) {
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            if (!std::isfinite(s.x[i])) continue;
            xmin = std::min(xmin, s.x[i]);
            xmax = std::max(xmax, s.x[i]);
            const double y = i < s.y.size() ? s.y[i] : std::numeric_limits<double>::quiet_NaN();
            const double y2 = i < s.y2.size() ? s.y2[i] : std::numeric_limits<double>::quiet_NaN();
            widenY(y);
            if (s.style == 2) widenY(y2);
            if (s.style == 3) {
                // On a log axis a lower bar end at or below 0 is not usable and does not widen the
                // axis.
                widenY(y - y2);
                widenY(y + y2);
            }
        }
    }
    // Without a finite x, or without any usable y, there is nothing to plot.
    if (!(xmin <= xmax) || !(ymin <= ymax))
        return "<p class=note>no data for " + htmlEscape(c.title) + "</p>";
    if (xmin >= xmax) {
        xmin -= 0.5;
        xmax += 0.5;
    }
    if (ymin >= ymax) {
        // A flat series gets a tenth of its level as room on both sides, and the tiny minimum
        // keeps the range above 0 when that level is 0.
        const double u = std::max(1e-12, 0.1 * std::fabs(ymin));
        ymin -= u;
        ymax += u;
    }
    if (c.logY) {
        // Extends a log axis to whole decades: data from 0.02 to 300 have exponents -1.7 to 2.48
        // and get an axis from 1e-2 to 1e3.
        ymin = std::floor(ymin);
        ymax = std::ceil(ymax);
        if (ymin == ymax) ymax += 1;
    } else {
        const double d = ymax - ymin;
        ymin -= 0.05 * d;
        ymax += 0.05 * d;
    }
    auto X = [&](double v) { return 66 + pw * (v - xmin) / (xmax - xmin); };
    // Takes a data value and does the logarithm itself. SVG y grows downwards, hence the
    // subtraction from yb.
    auto Y = [&](double v) {
        // The lower limit gives a bar end at or below 0 a finite logarithm; it falls far under the
        // frame, where the clip path cuts it off.
        const double w = c.logY ? std::log10(std::max(v, 1e-300)) : v;
        return yb - ph * (w - ymin) / (ymax - ymin);
    };
    std::string o = "<svg class=chart viewBox='0 0 " + std::to_string(W) + " " + std::to_string(H) +
                    "' xmlns='" + kSvgNamespace + "' role='img' aria-label='" + attributeEscape(c.title) +
                    "'>";
    o += "<text x='66' y='18' class=ct>" + htmlEscape(c.title) + "</text>";
    double step = 1;
    for (const double t : ticks(xmin, xmax, step))
        o += "<line x1='" + g(X(t)) + "' x2='" + g(X(t)) + "' y1='30' y2='" + g(yb) +
             "' class=g /><text x='" + g(X(t)) + "' y='" + g(yb + 15) + "' class=tx>" +
             formatNumber(t, "%.6g") + "</text>";
    if (!c.logY) {
        for (const double t : ticks(ymin, ymax, step)) {
            // Adding steps can leave something like 1e-17 in place of 0, which would otherwise be
            // printed as the label.
            const double shown = std::fabs(t) < step * 1e-12 ? 0.0 : t;
            o += "<line x1='66' x2='" + g(66 + pw) + "' y1='" + g(Y(t)) + "' y2='" + g(Y(t)) +
                 "' class=g /><text x='60' y='" + g(Y(t) + 4) + "' class=ty>" + formatNumber(shown, "%.5g") +
                 "</text>";
        }
    } else {
        for (double e = ymin; e <= ymax + 1e-9; e += 1) {
            // `e` is already an exponent, so Y, which would take its logarithm, cannot be used.
            const double y = yb - ph * (e - ymin) / (ymax - ymin);
            o += "<line x1='66' x2='" + g(66 + pw) + "' y1='" + g(y) + "' y2='" + g(y) +
                 "' class=g /><text x='60' y='" + g(y + 4) + "' class=ty>1e" + g(e) + "</text>";
        }
    }
    o += "<rect x='66' y='30' width='" + g(pw) + "' height='" + g(ph) + "' class=fr />";
    o += "<text x='" + g(66 + pw / 2) + "' y='" + std::to_string(H - 6) + "' class=al>" +
         htmlEscape(c.xLabel) + "</text>";
    o += "<text transform='translate(14," + g(30 + ph / 2) + ") rotate(-90)' class=al>" +
         htmlEscape(c.yLabel) + "</text>";
    const std::string clip = "c" + std::to_string(++clipCounter);
    o += "<clipPath id='" + clip + "'><rect x='66' y='30' width='" + g(pw) + "' height='" + g(ph) +
         "'/></clipPath><g clip-path='url(#" + clip + ")'>";
    for (const ChartSeries& s : c.series) {
        const std::size_t n = s.x.size();
        auto at = [](const std::vector<double>& v, std::size_t i) {
            return i < v.size() ? v[i] : std::numeric_limits<double>::quiet_NaN();
        };
        if (s.style == 2) {
            if (n == 0) continue;
            std::string d = "M" + g(X(s.x[0])) + "," + g(Y(at(s.y2, 0)));
            // The outline runs forwards along y2 and back along y, so that closing the path
            // encloses the band.
            for (std::size_t i = 1; i < n; ++i) d += "L" + g(X(s.x[i])) + "," + g(Y(at(s.y2, i)));
            // The test comes before the decrement, so the unsigned index ends after element 0
            // without wrapping round.
            for (std::size_t i = n; i-- > 0;) d += "L" + g(X(s.x[i])) + "," + g(Y(at(s.y, i)));
            o += "<path d='" + d + "Z' fill='" + attributeEscape(s.color) + "' fill-opacity='" +
                 g(s.opacity) + "' stroke='none'/>";
        } else if (s.style == 1 || s.style == 3) {
            for (std::size_t i = 0; i < n; ++i) {
                const double y = at(s.y, i);
                if (!std::isfinite(s.x[i]) || !usable(y)) continue;
                const double e = at(s.y2, i);
                if (s.style == 3 && std::isfinite(e))
                    o += "<line x1='" + g(X(s.x[i])) + "' x2='" + g(X(s.x[i])) + "' y1='" + g(Y(y - e)) +
                         "' y2='" + g(Y(y + e)) + "' stroke='" + attributeEscape(s.color) +
                         "' stroke-opacity='0.45'/>";
                o += "<circle cx='" + g(X(s.x[i])) + "' cy='" + g(Y(y)) + "' r='" +
                     g(s.style == 3 ? 2.6 : s.width) + "' fill='" + attributeEscape(s.color) +
                     "' fill-opacity='" + g(s.opacity) + "'/>";
            }
        } else {
            std::string d;
            bool pen = false;
            for (std::size_t i = 0; i < n; ++i) {
                const double y = at(s.y, i);
                // A missing point lifts the pen, so the line shows a gap there: 1, 2, NaN, 4, 5 is
                // drawn as two separate pieces.
                if (!std::isfinite(s.x[i]) || !usable(y)) {
                    pen = false;
                    continue;
                }
                d += (pen ? "L" : "M") + g(X(s.x[i])) + "," + g(Y(y));
                pen = true;
            }
            o += "<path d='" + d + "' fill='none' stroke='" + attributeEscape(s.color) + "' stroke-width='" +
                 g(s.width) + "' stroke-opacity='" + g(s.opacity) + "'" +
                 (s.dashed ? " stroke-dasharray='6 4'" : "") + " stroke-linejoin='round'/>";
        }
    }
    o += "</g>";
    // A marker that is not finite draws nothing, and so does one on or outside the frame's edges.
    if (std::isfinite(c.markerX) && c.markerX > xmin && c.markerX < xmax)
        o += "<line x1='" + g(X(c.markerX)) + "' x2='" + g(X(c.markerX)) + "' y1='30' y2='" + g(yb) +
             "' stroke='#5b6475' stroke-dasharray='3 3'/><text x='" + g(X(c.markerX) - 4) +
             "' y='42' class=ty>" + htmlEscape(c.markerLabel) + "</text>";
    // Legend rows start below the nominal height H, which is why the viewBox is rewritten at the
    // end.
    double x = 66, y = H + 12;
    for (const ChartSeries& s : c.series) {
        if (!s.inLegend || s.name.empty()) continue;
        // Text width is estimated at 6.3 units per byte, plus 30 for the symbol and spacing.
        const double a = 30 + 6.3 * static_cast<double>(s.name.size());
        // The second condition lets an entry wider than the frame stay on a row it starts, instead
        // of leaving an empty row before it.
        if (x + a > 66 + pw && x > 66) {
            x = 66;
            y += 16;
        }
        if (s.style == 2)
            o += "<rect x='" + g(x) + "' y='" + g(y - 7) + "' width='18' height='8' fill='" +
                 attributeEscape(s.color) + "' fill-opacity='" + g(s.opacity) + "'/>";
        else if (s.style == 1 || s.style == 3)
            o += "<circle cx='" + g(x + 9) + "' cy='" + g(y - 3) + "' r='3' fill='" +
                 attributeEscape(s.color) + "'/>";
        else
            o += "<line x1='" + g(x) + "' x2='" + g(x + 18) + "' y1='" + g(y - 3) + "' y2='" + g(y - 3) +
                 "' stroke='" + attributeEscape(s.color) + "' stroke-width='2'" +
                 (s.dashed ? " stroke-dasharray='5 3'" : "") + "/>";
        o += "<text x='" + g(x + 24) + "' y='" + g(y) + "' class=lg>" + htmlEscape(s.name) + "</text>";
        x += a;
    }
    o += "</svg>";
    // The height is known only once the legend has wrapped, so the opening tag is corrected here.
    // With H = 300 and one legend row, y is 312 and the height becomes 320. The first match is the
    // tag itself, because the title comes after it.
    const std::string from = "viewBox='0 0 " + std::to_string(W) + " " + std::to_string(H) + "'";
    const std::size_t at = o.find(from);
    if (at != std::string::npos)
        o.replace(at, from.size(),
                  "viewBox='0 0 " + std::to_string(W) + " " + std::to_string(static_cast<long>(y + 8)) + "'");
    return o;
}

std::string svgBarChart(const std::string& title, const std::vector<std::string>& labels,
                        const std::vector<double>& valuesA, const std::string& labelA,
                        const std::vector<double>& valuesB, const std::string& labelB, bool hasBaseline,
                        double baseline) {
    const int n = static_cast<int>(labels.size());
    // Each label has a row of 26 units; the other 84 hold the title and legend above and the tick
    // labels below.
    const int Hb = 26 * n + 84;
    // A baseline that is not finite (a failed base case) draws the bars from 0.
    const bool withBase = hasBaseline && std::isfinite(baseline);
    const double start = withBase ? baseline : 0.0;
    // Starting both ends at the bars' origin keeps it on the axis even when all values lie to one
    // side of it.
    double lo = start, hi = start;
    for (const std::vector<double>* v : {&valuesA, &valuesB})
        for (const double x : *v)
            if (std::isfinite(x)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    // Without a finite value that differs from the origin the range would be 0, and X would divide
    // by it.
    if (lo >= hi) hi = lo + 1;
    auto X = [&](double v) { return 150 + 420 * (v - lo) / (hi - lo); };
    std::string o = "<svg class=chart viewBox='0 0 600 " + std::to_string(Hb) + "' xmlns='" + kSvgNamespace +
                    "' role='img' aria-label='" + attributeEscape(title) + "'><text x='10' y='18' class=ct>" +
                    htmlEscape(title) + "</text>";
    double step = 1;
    for (const double t : ticks(lo, hi, step))
        o += "<line x1='" + g(X(t)) + "' x2='" + g(X(t)) + "' y1='50' y2='" + std::to_string(Hb - 26) +
             "' class=g /><text x='" + g(X(t)) + "' y='" + std::to_string(Hb - 10) + "' class=tx>" +
             formatShort(std::fabs(t) < step * 1e-12 ? 0.0 : t) + "</text>";
    // A second set, even a partly filled one, splits every row into two thin bars.
    const bool two = !valuesB.empty();
    for (int i = 0; i < n; ++i) {
        const int top = 26 * i + 54;
        o += "<text x='142' y='" + std::to_string(top + 15) + "' class=ty>" +
             htmlEscape(labels[static_cast<std::size_t>(i)]) + "</text>";
        auto bar = [&](const std::vector<double>& v, int y, int h, const char* colour) {
            // A value list may be shorter than the labels; such a row, like one whose value is not
            // finite, keeps its label without this bar.
            if (static_cast<std::size_t>(i) >= v.size() || !std::isfinite(v[static_cast<std::size_t>(i)]))
                return;
            // Bars extend to either side of the origin, while a rect needs its left edge and a
            // positive width. The minimum of 1 unit keeps a value equal to the origin visible.
            const double a = X(start), b = X(v[static_cast<std::size_t>(i)]);
            o += "<rect x='" + g(std::min(a, b)) + "' y='" + std::to_string(y) + "' width='" +
                 g(std::max(std::fabs(b - a), 1.0)) + "' height='" + std::to_string(h) + "' rx='2' fill='" +
                 colour + "'/>";
        };
        if (!two) {
            bar(valuesA, top + 4, 16, "#4269d0");
        } else {
            // Of two sets, the dark colour goes to the second when there is a baseline and to the
            // first otherwise. The legend names below are chosen by the same test and must change
            // together with this.
            bar(valuesA, top + 3, 9, withBase ? "#97bbf5" : "#4269d0");
            bar(valuesB, top + 13, 9, withBase ? "#4269d0" : "#97bbf5");
        }
    }
    if (withBase)
        o += "<line x1='" + g(X(baseline)) + "' x2='" + g(X(baseline)) + "' y1='50' y2='" +
             std::to_string(Hb - 26) + "' stroke='#222' stroke-width='1.5'/>";
    const std::string dark = withBase ? labelB : labelA;
    const std::string light = withBase ? labelA : labelB;
    o += "<rect x='10' y='30' width='10' height='10' fill='#4269d0'/><text x='24' y='39' class=lg>" +
         htmlEscape(dark) + "</text>";
    if (two) {
        const double L = 6.3 * static_cast<double>(dark.size());
        o += "<rect x='" + g(40 + L) + "' y='30' width='10' height='10' fill='#97bbf5'/><text x='" +
             g(54 + L) + "' y='39' class=lg>" + htmlEscape(light) + "</text>";
    }
    return o + "</svg>";
}

// Draws a square grid of cells, one row and one column per label. `matrix` is stored column by
// column with `rows` entries in each: with 3 rows, the cell of row 1 and column 2 is element 7. A
// cell beyond the end of the matrix is shown as one without a value.
std::string svgHeatMap(const std::string& title, const std::vector<std::string>& labels,
                       const std::vector<double>& matrix, std::size_t rows) {
    const int n = static_cast<int>(labels.size());
    // Cells shrink as labels are added, within limits: 5 labels get 48, 10 get 36 and 20 get 22.
    // The inner max avoids a division by 0 without labels.
    const int c = std::clamp(360 / std::max(n, 1), 22, 48);
    const int Wh = std::max(440, n * c + 150);
    std::string o = "<svg class=chart style='max-width:" + std::to_string(Wh) + "px' viewBox='0 0 " +
                    std::to_string(Wh) + " " + std::to_string(n * c + 70) + "' xmlns='" + kSvgNamespace +
                    "' role='img' aria-label='" + attributeEscape(title) + "'><text x='10' y='18' class=ct>" +
                    htmlEscape(title) + "</text>";
    // Column names are cut to 8 bytes, as they have only about a cell's width; the row names stay
    // whole.
    for (int k = 0; k < n; ++k)
        o += "<text x='" + std::to_string(130 + k * c + c / 2) + "' y='" + std::to_string(n * c + 54) +
             "' class=tx>" + htmlEscape(labels[static_cast<std::size_t>(k)].substr(0, 8)) + "</text>";
    for (int j = 0; j < n; ++j) {
        const int top = 40 + j * c;
        o += "<text x='124' y='" + std::to_string(top + c / 2 + 4) + "' class=ty>" +
             htmlEscape(labels[static_cast<std::size_t>(j)]) + "</text>";
        for (int k = 0; k < n; ++k) {
            const std::size_t at = static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * rows;
            const double v = at < matrix.size() ? matrix[at] : std::numeric_limits<double>::quiet_NaN();
            int R = 238, G = 238, B = 238;  // a value that is not finite: light grey
            if (std::isfinite(v)) {
                // The colour runs from white at 0 to red (255, 92, 70) at 1 and to blue (66, 105,
                // 255) at -1. Only the colour is limited to that range; the number printed in the
                // cell is the value itself.
                const double m = std::clamp(v, -1.0, 1.0);
                if (m > 0) {
                    R = 255;
                    G = static_cast<int>(255 - 163 * m);
                    B = static_cast<int>(255 - 185 * m);
                } else {
                    R = static_cast<int>(255 + 189 * m);
                    G = static_cast<int>(255 + 150 * m);
                    B = 255;
                }
            }
            o += "<rect x='" + std::to_string(130 + k * c) + "' y='" + std::to_string(top) + "' width='" +
                 std::to_string(c - 1) + "' height='" + std::to_string(c - 1) + "' fill='rgb(" +
                 std::to_string(R) + "," + std::to_string(G) + "," + std::to_string(B) + ")'/><text x='" +
                 std::to_string(130 + k * c + c / 2) + "' y='" + std::to_string(top + c / 2 + 4) +
                 "' class=hm>" + formatNumber(v, "%.2f") + "</text>";
        }
    }
    return o + "</svg>";
}

// Derives a column's unit from its name and the unit system in the deck text. In FIELD units
// WOPR:P1 has the code OPR and gives STB/DAY, and FGPT has GPT and gives SCF. An empty text means
// that the system or the column is not recognised.
std::string summaryColumnUnit(const std::string& column, const std::string& deckText) {
    std::string system;
    if (const std::size_t at = upperCase(deckText).find("*INUNIT"); at != std::string::npos) {
        // The position found in the upper-cased copy is used in the original text, which relies on
        // both having the same length. The 7 skips the keyword itself.
        std::istringstream words(deckText.substr(at + 7, 40));
        words >> system;
        // Drops everything up to the last star of the word. Without a star, rfind returns npos,
        // and npos + 1 wraps to 0, which keeps the whole word.
        system = upperCase(system.substr(system.rfind('*') + 1));
    }
    if (system != "FIELD" && system != "METRIC" && system != "SI" && system != "LAB") return {};
    const bool field = system == "FIELD", lab = system == "LAB";
    const std::string pressure = field ? "psia" : system == "METRIC" ? "bar" : "kPa";
    const std::string liquid = field ? "STB" : lab ? "CM3" : "SM3";
    const std::string gas = field ? "SCF" : lab ? "CM3" : "SM3";
    const std::string perTime = lab ? "/MIN" : "/DAY";
    const std::string name = upperCase(column);
    const std::size_t colon = name.find(':');
    // Well columns: W + code + ':' + well; field columns: F + code.
    const std::string code = colon != std::string::npos ? name.substr(1, colon - 1)
                             : name.size() > 1          ? name.substr(1)
                                                        : std::string();
    if ((colon != std::string::npos && name[0] != 'W') || (colon == std::string::npos && name[0] != 'F'))
        return {};
    if (code == "BHP" || code == "THP" || code == "PR") return pressure;
    // OR / OPR / OIR and the like: a rate; OT / OPT / OIT: a volume.
    if (code.size() < 2 || code.size() > 3 || std::string("OWG").find(code[0]) == std::string::npos)
        return {};
    if (code.size() == 3 && code[1] != 'P' && code[1] != 'I') return {};
    const std::string& volume = code[0] == 'G' ? gas : liquid;
    if (code.back() == 'R') return volume + perTime;
    if (code.back() == 'T') return volume;
    return {};
}

// Fills `times` and `values` with equal lengths. Both are emptied first and stay empty for a null
// or unsuccessful run, so callers can reuse the same vectors from run to run.
void runResponse(const RunRecord* run, const MatchItem& item, std::vector<double>& times,
                 std::vector<double>& values) {
    times.clear();
    values.clear();
    if (run == nullptr || !run->successful()) return;
    try {
        const Table table = Table::read(run->summaryPath(), Table::Values::Summary);
        std::vector<double> v = Observations::response(table, item);
        if (!v.empty() && !table.columns.empty()) {
            // The columns the series reads; a row where one of them is empty is no point of it.
            std::vector<const std::vector<double>*> read;
            auto readColumn = [&](const std::string& name) {
                // Begins at 1 because column 0 holds the times.
                for (std::size_t c = 1; c < table.names.size() && c < table.columns.size(); ++c)
                    if (upperCase(table.names[c]) == upperCase(name)) read.push_back(&table.columns[c]);
            };
            if (!item.hasExpr) readColumn(item.name);
            for (const Expression::Node& node : item.expr.nodes)
                if (item.hasExpr && node.op == 1) readColumn(node.name);
            for (std::size_t r = 0; r < v.size() && r < table.columns[0].size(); ++r) {
                bool known = true;
                // A row past the end of a shorter column counts as empty too.
                for (const std::vector<double>* c : read)
                    known = known && r < c->size() && std::isfinite((*c)[r]);
                if (!known) continue;
                times.push_back(table.columns[0][r]);
                values.push_back(v[r]);
            }
        }
    } catch (const std::exception&) {
        // A summary that cannot be read counts as a run without data, and points gathered before
        // the failure are dropped.
        times.clear();
        values.clear();
    }
}

}  // namespace zan::hm

namespace zan::hm {

// Takes quantiles across the runs at each time of a common grid, the times of the first run with
// data. Runs without data are passed over, and with fewer than three left the chart stays
// unchanged.
void posteriorBandSeries(const std::vector<RunRecord*>& runs, const MatchItem& item, LineChart& chart) {
    std::vector<double> grid;
    std::vector<std::vector<double>> resampled;
    std::vector<double> t, v;
    for (const RunRecord* run : runs) {
        runResponse(run, item, t, v);
        if (t.empty()) continue;
        if (grid.empty()) grid = t;
        std::vector<double> row;
        row.reserve(grid.size());
        for (const double at : grid) {
            // Before a run's first time its first value is held, with no extrapolation.
            if (at <= t.front()) {
                row.push_back(v.front());
            } else if (at > t.back() * 1.000000000001 + 1e-9) {
                row.push_back(std::numeric_limits<double>::quiet_NaN());
            } else if (at >= t.back()) {
                row.push_back(v.back());
            } else {
                // Here `at` lies strictly between the first and last times, so for ascending times
                // j is at least 1 and within the vector, and t[j] is greater than t[j - 1]. With
                // times 0 and 10 and values 5 and 7, at = 4 gives f = 0.4 and the value 5.8.
                const auto j = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), at) - t.begin());
                const double f = (at - t[j - 1]) / (t[j] - t[j - 1]);
                row.push_back(v[j - 1] + f * (v[j] - v[j - 1]));
            }
        }
        resampled.push_back(std::move(row));
    }
    if (resampled.size() < 3) return;
    ChartSeries band, median;
    band.name = "posterior P10-P90";
    band.color = "#efb118";
    band.style = 2;
    band.opacity = 0.3;
    median.name = "posterior P50";
    median.color = "#c98c00";
    for (std::size_t k = 0; k < grid.size(); ++k) {
        std::vector<double> column;
        for (const auto& row : resampled) column.push_back(row[k]);
        band.x.push_back(grid[k]);
        band.y.push_back(quantile(column, 0.1));
        band.y2.push_back(quantile(column, 0.9));
        median.x.push_back(grid[k]);
        median.y.push_back(quantile(column, 0.5));
    }
    // Series are painted in order, so the band goes first to lie under the existing ones and the
    // median last to stay on top.
    chart.series.insert(chart.series.begin(), std::move(band));
    chart.series.push_back(std::move(median));
}

}  // namespace zan::hm
