#include "view/scene_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace post {

double niceStep(double width) {
    const double b = std::pow(10.0, std::floor(std::log10(width)));
    const double w = width * 0.999999999;
    if (b >= w) return b;
    if (w <= 2 * b) return 2 * b;
    if (w <= 2.5 * b) return 2.5 * b;
    if (w <= 5 * b) return 5 * b;
    return 10 * b;
}

int labelPrecision(double s) {
    if (!(s > 0)) return 2;
    return std::clamp(static_cast<int>(std::ceil(-1e-9 - std::log10(s))), 0, 4);
}

int axisLabelCount(double lengthPx, double low, double high, double step, int font, double textScale) {
    const double h = std::max(textScale * font, 8.0) * 0.5;
    const double steps = step > 0 ? std::round((high - low) / step) : 1.0;
    const long n = std::max(1L, std::isfinite(steps) ? static_cast<long>(std::min(steps, 1e6)) : 1L);
    for (long k = 1; k <= n; ++k) {
        if (n % k != 0 || n / k > 6) continue;
        const long f = n / k;
        const double s = std::fabs(high - low) / f;
        const int p = s > 0 ? labelPrecision(s) : 2;
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%.*f", p, low);
        std::snprintf(b, sizeof b, "%.*f", p, high);
        const double w =
            static_cast<double>(std::max<std::size_t>(1, std::max(std::strlen(a), std::strlen(b))));
        if (lengthPx >= (f + 1) * 1.25 * h * w && (f == 1 || lengthPx >= 80.0 * f))
            return static_cast<int>(f + 1);
    }
    return 0;
}

TextSizes textSizes(int font, double textScale) {
    TextSizes t;
    const int g = static_cast<int>(font * textScale);
    const int b = std::max(8, g);
    t.legend = b;
    t.title = static_cast<int>(b * 1.15);
    t.info = std::max(8, b - 3);
    t.wellLabel = std::max(9, static_cast<int>(font * 0.72 * textScale));
    t.titleSeparation = g < 10 ? 4 : b / 2;
    t.axes = 0.62 * b;
    return t;
}

int legendLabelCount(bool constant, double lo, double hi, int levels) {
    if (constant && !(lo == 0.0 && hi == 1.0)) return 3;
    if (levels < 1) return 6;
    return std::min(levels + 1, 11);
}

std::string legendLabelFormat(double lo, double hi, int labels, bool log) {
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    const double d = std::fabs(hi - lo) / std::max(1, labels - 1);
    if (log || m == 0) return "%.3g";
    char buf[16];
    if (m >= 100000 || m < 0.001) {
        int k = 2;
        if (d > 0) k = std::clamp(static_cast<int>(std::ceil(std::log10(m / d) - 1e-9)) + 1, 3, 6) - 1;
        std::snprintf(buf, sizeof buf, "%%.%de", k);
        return buf;
    }
    int k = 3;
    if (d > 0) {
        k = static_cast<int>(std::ceil(-std::log10(d) - 1e-9));
        if (k > 5) {
            k = 6;
        } else {
            k = std::max(k, 0);
            const auto offGrid = [k](double v) {
                const double scaled = v * std::pow(10.0, k);
                return std::fabs(scaled - std::round(scaled)) > 0.05;
            };
            if (offGrid(d) || offGrid(std::fabs(lo))) ++k;
        }
    }
    std::snprintf(buf, sizeof buf, "%%.%df", k);
    return buf;
}

bool showsNegativeZero(double value, const std::string& format) {
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text[0] == '-' && std::strtod(text, nullptr) == 0.0;
}

std::string breakLegendTitle(const std::string& title) {
    if (title.size() <= 12) return title;
    std::size_t p = title.find(" [");
    if (p == std::string::npos) p = title.find(" (");
    if (p == std::string::npos) return title;
    return title.substr(0, p) + "\n" + title.substr(p + 1);
}

std::vector<std::size_t> evenSample(std::size_t count, std::int64_t wanted) {
    const std::size_t n =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max<std::int64_t>(1, wanted)));
    std::vector<std::size_t> picks(n);
    for (std::size_t k = 0; k < n; ++k)
        picks[k] = static_cast<std::size_t>(static_cast<unsigned long long>(k) * count / n);
    return picks;
}

}  // namespace post
