// The ECLIPSE-format input stack and the small value readers every ECLIPSE reader shares.
#include "geo/deck_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/platform.hpp"
#include "core/units.hpp"

namespace zan::geo {

namespace fs = std::filesystem;

namespace {

// The system's text of an error number, starting in lower case as the messages around it do.
std::string errorText(int err) {
    if (err == ELOOP) return "a loop of symbolic links";
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

std::string unreadableReason(const std::filesystem::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec && ec.value() != ENOENT && ec.value() != ENOTDIR) return errorText(ec.value());
    if (fs::is_directory(status)) return "a directory";
    if (fs::exists(status) && !fs::is_regular_file(status)) return "not a regular file";
    if (!fs::exists(status)) {
        std::error_code linkError;
        if (fs::is_symlink(fs::symlink_status(file, linkError))) return "a symbolic link to nothing";
    }
    return {};
}

void DeckInput::open(const std::string& path) {
    if (frames_.size() >= kMaxFiles) throw std::runtime_error("INCLUDE nested too deeply at " + path);
    if (opens_ >= kMaxOpens)
        throw std::runtime_error("more than " + std::to_string(kMaxOpens) + " files opened (at " + path +
                                 ")");
    const fs::path file(std::u8string(path.begin(), path.end()));
    // A device, pipe or folder (/dev/zero, a fifo) could be read without end or not at all.
    if (const std::string why = unreadableReason(file); !why.empty())
        throw std::runtime_error("cannot open " + path + " (" + why + ")");
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int err = errno;
        // A missing file needs no reason; any other failure (permission, a loop of links) says it.
        const bool why = err != 0 && err != ENOENT;
        throw std::runtime_error("cannot open " + path + (why ? " (" + errorText(err) + ")" : ""));
    }
    Frame frame;
    frame.fileName = path;
    // Read in blocks: a read error (/proc/self/mem) ends as a refusal, not as a stream exception,
    // and the text limit is checked before the text grows past it.
    std::vector<char> block(std::size_t(1) << 16);
    std::uint64_t total = bytesRead_;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        total += n;
        if (total > kMaxBytes)
            throw std::runtime_error("input text exceeds " + std::to_string(kMaxBytes) + " bytes (at " +
                                     path + ")");
        frame.text.append(block.data(), n);
    }
    if (in.bad()) throw std::runtime_error("cannot open " + path);
    bytesRead_ = total;
    ++opens_;
    frames_.push_back(std::move(frame));
}

void DeckInput::openText(const std::string& name, std::string text, std::int32_t firstLine) {
    if (frames_.size() >= kMaxFiles) throw std::runtime_error("INCLUDE nested too deeply at " + name);
    Frame frame;
    frame.fileName = name;
    frame.text = std::move(text);
    frame.line = firstLine;
    frames_.push_back(std::move(frame));
}

namespace {

bool isBlank(char c) {
    return c == '\t' || c == '\r' || c == ' ' || c == '\f' || c == ',';
}

bool endsWord(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '\f' || c == '"' || c == '\'' ||
           c == ',' || c == '/';
}

}  // namespace

DeckToken DeckInput::nextToken() {
    while (!frames_.empty()) {
        Frame& f = frames_.back();
        const std::string& t = f.text;
        const std::size_t n = t.size();
        std::size_t p = f.pos;
        while (p < n) {
            const char c = t[p];
            if (c == '\n') {
                ++f.line;
                f.atLineStart = true;
                ++p;
            } else if (isBlank(c)) {
                ++p;
            } else if (c == '-' && p + 1 < n && t[p + 1] == '-') {
                const std::size_t lf = t.find('\n', p);
                p = lf == std::string::npos ? n : lf;
            } else {
                break;
            }
        }
        f.pos = p;
        if (p >= n) {
            frames_.pop_back();
            continue;
        }
        DeckToken token;
        token.lineStart = f.atLineStart;
        lastFile_ = f.fileName;
        lastLine_ = f.line;
        f.atLineStart = false;
        const char c = t[p];
        if (c == '"' || c == '\'') {
            const std::size_t close = t.find(c, p + 1);
            if (close == std::string::npos) throw std::runtime_error(where() + ": unterminated string");
            token.text.assign(t, p + 1, close - p - 1);
            token.quoted = true;
            f.pos = close + 1;
        } else if (c == '/') {
            token.text = "/";
            token.slash = true;
            const std::size_t lf = t.find('\n', p);
            f.pos = lf == std::string::npos ? n : lf;
        } else {
            std::size_t e = p + 1;
            while (e < n && !endsWord(t[e])) ++e;
            token.text.assign(t, p, e - p);
            f.pos = e;
        }
        return token;
    }
    DeckToken end;
    end.endOfInput = true;
    return end;
}

std::optional<std::string> DeckInput::readLine() {
    while (!frames_.empty() && frames_.back().pos >= frames_.back().text.size()) frames_.pop_back();
    if (frames_.empty()) return std::nullopt;
    Frame& f = frames_.back();
    const std::size_t lf = f.text.find('\n', f.pos);
    const std::size_t end = lf == std::string::npos ? f.text.size() : lf;
    std::string line = f.text.substr(f.pos, end - f.pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f.pos = end;
    if (lf != std::string::npos) {
        ++f.pos;
        ++f.line;
        f.atLineStart = true;
    }
    return line;
}

void DeckInput::skipTitle() {
    readLine();
    readLine();
}

std::string DeckInput::where() const {
    if (frames_.empty()) return "end of input";
    return frames_.back().fileName + ":" + std::to_string(frames_.back().line);
}

std::string DeckInput::lastPlace() const {
    if (lastFile_.empty()) return "end of input";
    return lastFile_ + ":" + std::to_string(lastLine_);
}

std::string DeckInput::currentFile() const {
    return frames_.empty() ? std::string() : frames_.back().fileName;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void appendRecordItems(const DeckToken& token, std::vector<RecordItem>& items, std::size_t maxItems) {
    if (!token.quoted) {
        if (token.text == "*") {
            items.push_back(RecordItem{true, {}, false});
            return;
        }
        const std::size_t star = token.text.find('*');
        double count = 0.0;
        if (star != std::string::npos && star > 0 &&
            parseFortranNumber(std::string_view(token.text).substr(0, star), count) && count >= 1.0) {
            const std::string value = token.text.substr(star + 1);
            if (count > double(maxItems) || double(items.size()) + std::trunc(count) > double(maxItems))
                throw std::runtime_error("repeat count " + quotedExcerpt(token.text) + " makes more than " +
                                         std::to_string(maxItems) + " items in one record");
            const auto n = static_cast<std::size_t>(std::trunc(count));
            for (std::size_t i = 0; i < n; ++i) items.push_back(RecordItem{value.empty(), value, false});
            return;
        }
    }
    items.push_back(RecordItem{false, token.text, token.quoted});
}

std::uint64_t maxGridCells() {
    constexpr std::uint64_t kBytesPerCell = 200;
    constexpr std::uint64_t kIndexLimit = 2147483647;
    const std::optional<std::uint64_t> memory = platform::physicalMemory();
    return memory ? std::min(kIndexLimit, *memory / kBytesPerCell) : kIndexLimit;
}

std::string itemText(const std::vector<RecordItem>& items, std::size_t index, const std::string& fallback) {
    if (index >= items.size() || items[index].defaulted) return fallback;
    return items[index].text;
}

NumberText readFortranNumber(std::string_view text, double& value) {
    std::string s(text);
    for (char& c : s)
        if (c == 'D' || c == 'd') c = 'E';
    std::string_view rest(s);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '+') return NumberText::notNumber;
    return readNumberText(rest, value);
}

bool parseFortranNumber(std::string_view text, double& value) {
    const NumberText read = readFortranNumber(text, value);
    if (read != NumberText::notNumber) return read == NumberText::number;
    // A finite leading part is still delivered (a TSTEP repeat count relies on it); strtod would
    // also skip blanks, take a second sign or read hexadecimal, which the prefix never does.
    std::string s(text);
    for (char& c : s)
        if (c == 'D' || c == 'd') c = 'E';
    std::string_view rest(s);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '+' || static_cast<unsigned char>(rest.front()) <= ' ') return false;
    std::size_t digits = 0;
    for (char c : rest) {
        if (c == 'x' || c == 'X') break;
        ++digits;
    }
    double v = 0.0;
    const std::size_t used = platform::parseDoubleClassic(rest.substr(0, digits), v);
    if (used > 0 && std::isfinite(v)) value = v;
    return false;
}

namespace {

// The pound-force per square inch of ECLIPSE FIELD decks: this exact double gives the FIELD
// connection factor 2.6688839796532287e-13 that OPM Flow and ECLIPSE use.
constexpr double kDeckPsi = kPascalsPerPsiPublished;
constexpr double kMscf = kCubicMetresPerThousandCubicFeet;

}  // namespace

ScheduleUnits scheduleUnits(const std::string& name) {
    const UnitSystem field;  // FIELD factors of the native decks
    const double day = kSecondsPerDay;
    const double bbl = field.liquidVolume;
    if (name == "FIELD")
        return {field.length,
                bbl / day,
                kMscf / day,
                bbl / day,
                kDeckPsi,
                day,
                kKilogramsPerPound / bbl,
                kPascalSecondsPerCentipoise * bbl / day / kDeckPsi};
    if (name == "LAB") {
        const double rate = kCubicMetresPerCubicCentimetre / kSecondsPerHour;
        return {kMetresPerCentimetre,
                rate,
                rate,
                rate,
                kStandardAtmosphere,
                kSecondsPerHour,
                kKilogramsPerCubicMetrePerGramPerCubicCentimetre,
                kPascalSecondsPerCentipoise * kCubicMetresPerCubicCentimetre / kSecondsPerHour /
                    kStandardAtmosphere};
    }
    const double pressure = name == "PVT-M" ? kStandardAtmosphere : kPascalsPerBar;
    return {1.0,      1.0 / day, 1.0 / day, 1.0 / day,
            pressure, day,       1.0,       kPascalSecondsPerCentipoise / day / pressure};
}

int monthNumber(std::string_view text) {
    static const char* const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string u = upper(text);
    if (u.size() != 3) return 0;
    if (u == "JLY") return 7;
    for (int m = 0; m < 12; ++m)
        if (u == names[m]) return m + 1;
    return 0;
}

namespace {

fs::path fromUtf8(std::string text) {
    return platform::pathFromDeckName(std::move(text));
}

// Something is at the path, a symbolic link that leads nowhere or into a loop included: opening it
// then says why it cannot be read, instead of "not found".
bool hasEntry(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    return fs::status_known(st) && st.type() != fs::file_type::not_found;
}

}  // namespace

IncludeLookup lookupInclude(const std::string& name, const std::map<std::string, std::string>& aliases,
                            const std::string& includingFile, const std::string& mainDeck) {
    IncludeLookup r;
    r.name = name;
    if (!name.empty() && name[0] == '$') {
        const std::size_t sep = name.find_first_of("/\\");
        r.alias = upper(name.substr(1, sep == std::string::npos ? std::string::npos : sep - 1));
        const auto it = aliases.find(r.alias);
        if (it == aliases.end())
            r.unknownAlias = true;
        else
            r.name = it->second + (sep == std::string::npos ? std::string() : name.substr(sep));
    }
    const fs::path p = fromUtf8(r.name);
    if (p.has_root_name() && p.has_root_directory()) {
        r.path = platform::pathToUtf8(p);
        r.found = hasEntry(p);
        return r;
    }
    for (const std::string& base : {includingFile, mainDeck}) {
        r.path = platform::pathToUtf8(fromUtf8(base).parent_path() / p);
        if (hasEntry(fromUtf8(r.path))) {
            r.found = true;
            break;
        }
    }
    return r;
}

}  // namespace zan::geo
