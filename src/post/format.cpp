#include "post/format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace post {

std::string formatWith(const char* format, double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, x);
    return buf;
}

std::string formatNumber(double x) {
    if (std::isnan(x)) return "-";
    if (x == 0.0) return formatWith("%.5g", x);
    if (std::fabs(x) >= 1e6 || std::fabs(x) < 0.001) return formatWith("%.4e", x);
    return formatWith("%.5g", x);
}

std::string formatTime(double days) {
    if (days >= 1095.75) return formatWith("%.4g y", days / 365.25);
    if (days > 0.0 && days < 1.0) return formatWith("%.4g h", days * 24.0);
    return formatWith("%.5g d", days);
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line.append(i ? "," : "").append(csvField(fields[i]));
    return line + "\n";
}

std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string clipExcerpts(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('\'', i);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('\'', open + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close;
        out += text.substr(i, open + 1 - i);
        const std::string quoted = text.substr(open + 1, end - open - 1);
        out += quoted.size() > 40 ? quoted.substr(0, 40) + "..." : quoted;
        if (close == std::string::npos) return out;
        out += '\'';
        i = close + 1;
    }
    out += text.substr(std::min(i, text.size()));
    if (out.size() > 400) out = out.substr(0, 400) + "...";
    return out;
}

}  // namespace post
