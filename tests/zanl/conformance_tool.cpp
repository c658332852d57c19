// Answers value-layer questions line by line for scripts/zanl-conformance.py, which checks the
// answers against python3. Texts travel hex-encoded behind an "x"; doubles as 16 hex digits of
// their bits; a list is its length followed by its texts.
//   F text -> "1 bits" | "0"                  tryParseFloat
//   I text -> "1 value" | "0 invalid" | "0 range"   toInt
//   R bits -> reprFloat text     N bits -> numberText text
//   T text -> split list, strip text, splitLines list
//   D list list -> count, then tag,i1,i2,j1,j2 per operation   diffOpcodes
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "zanl/line_matcher.hpp"
#include "zanl/numbers.hpp"
#include "zanl/text.hpp"

namespace {

using zan::zanl::Strings;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error("bad hex digit");
}

std::string decode(const std::string& word) {
    if (word.empty() || word[0] != 'x' || word.size() % 2 == 0) throw std::runtime_error("bad text " + word);
    std::string out;
    for (std::size_t i = 1; i + 1 < word.size(); i += 2)
        out += static_cast<char>(hexValue(word[i]) * 16 + hexValue(word[i + 1]));
    return out;
}

std::string encode(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out = "x";
    for (const unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string encodeList(const Strings& list) {
    std::string out = std::to_string(list.size());
    for (const auto& s : list) out.append(" ").append(encode(s));
    return out;
}

Strings readList(std::istringstream& in) {
    std::size_t n = 0;
    if (!(in >> n) || n > 100000000) throw std::runtime_error("bad list length");
    Strings list;
    for (std::size_t i = 0; i < n; ++i) {
        std::string w;
        if (!(in >> w)) throw std::runtime_error("short list");
        list.push_back(decode(w));
    }
    return list;
}

double readBits(std::istringstream& in) {
    std::string w;
    in >> w;
    if (w.size() != 16) throw std::runtime_error("bad bits " + w);
    std::uint64_t bits = 0;
    for (const char c : w) bits = bits * 16 + static_cast<std::uint64_t>(hexValue(c));
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

std::string bitsText(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof x);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
}

std::string answer(const std::string& line) {
    std::istringstream in(line);
    std::string command, word;
    in >> command;
    if (command == "F") {
        in >> word;
        double v = 0;
        return zan::zanl::tryParseFloat(decode(word), v) ? "1 " + bitsText(v) : "0";
    }
    if (command == "I") {
        in >> word;
        try {
            return "1 " + std::to_string(zan::zanl::toInt(decode(word)));
        } catch (const std::invalid_argument&) {
            return "0 invalid";
        } catch (const std::out_of_range&) {
            return "0 range";
        }
    }
    if (command == "R") return zan::zanl::reprFloat(readBits(in));
    if (command == "N") return zan::zanl::numberText(readBits(in));
    if (command == "T") {
        in >> word;
        const std::string text = decode(word);
        return encodeList(zan::zanl::split(text)) + " " + encode(zan::zanl::strip(text)) + " " +
               encodeList(zan::zanl::splitLines(text));
    }
    if (command == "D") {
        const Strings a = readList(in);
        const Strings b = readList(in);
        const auto ops = zan::zanl::diffOpcodes(a, b);
        std::string out = std::to_string(ops.size());
        for (const auto& op : ops)
            out.append(" ").append(std::string(1, op.tag) + "," + std::to_string(op.i1) + "," +
                                   std::to_string(op.i2) + "," + std::to_string(op.j1) + "," +
                                   std::to_string(op.j2));
        return out;
    }
    throw std::runtime_error("unknown command " + command);
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    try {
        while (std::getline(std::cin, line)) std::cout << answer(line) << '\n';
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "zanl_conformance_tool: " << e.what() << '\n';
        return 2;
    }
    std::cout.flush();
    return std::cout ? 0 : 2;
}
