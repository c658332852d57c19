// Reading a study: lines, comments, tokens, native blocks and table blocks; every other line goes to
// the statement dispatcher. Also the translation road and the file routines.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "zanl/deck_records.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace fs = std::filesystem;

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSeparator(char c) {
    return isSpace(c) || c == ',' || c == ':' || c == ';';
}

// The line up to its first '#' outside double quotes.
std::string withoutComment(const std::string& raw) {
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '"') quoted = !quoted;
        if (raw[i] == '#' && !quoted) return raw.substr(0, i);
    }
    return raw;
}

std::size_t digitsFrom(const std::string& text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end;
}

bool isNativeSection(const std::string& word) {
    if (word == "wells" || word == "plan") return true;
    for (const std::string& key : sectionKeys())
        if (key == word) return true;
    return false;
}

void refuseNonFinite(const SourceLine& line) {
    for (const std::string& token : line.tokens) {
        if (token.empty() || token[0] == '"') continue;
        // The value of a repeat word 'N*V' is checked as well.
        const std::size_t star = token.find('*');
        const std::string number =
            star != std::string::npos && star > 0 && isDigit(token[0]) ? token.substr(star + 1) : token;
        double value = 0.0;
        if (tryParseFloat(number, value) && !std::isfinite(value))
            line.fail("'" + token + "' is not a finite number");
    }
}

// Rows of a table file: one row per line that is not empty and starts with neither '#' nor '*'.
ValueTable tableFileRows(const SourceLine& opening, const std::string& name,
                         const std::filesystem::path& path) {
    ValueTable rows;
    const Strings lines = splitLines(readTextFile(path));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string text = strip(lines[n]);
        if (text.empty() || text[0] == '#' || text[0] == '*') continue;
        std::vector<Value> row;
        for (const std::string& word : split(text)) {
            double value = 0.0;
            try {
                value = toFloat(word);
            } catch (const std::invalid_argument& e) {
                opening.fail(name + ":" + std::to_string(n + 1) + ": " + e.what());
            }
            if (!std::isfinite(value))
                opening.fail(name + ":" + std::to_string(n + 1) + ": '" + word + "' is not a finite number");
            row.push_back(Value{value, {}});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

Strings studyTokens(const std::string& text) {
    Strings tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            const std::size_t close = text.find('"', pos + 1);
            if (close != std::string::npos) {
                tokens.push_back(text.substr(pos, close + 1 - pos));
                pos = close + 1;
                continue;
            }
        }
        if (c == '.' && pos + 1 < text.size() && text[pos + 1] == '.') {
            tokens.push_back("..");
            pos += 2;
            continue;
        }
        if (isDigit(c)) {
            std::size_t end = digitsFrom(text, pos);
            int runs = 1;
            while (runs < 3 && end + 1 < text.size() && text[end] == ',' && isDigit(text[end + 1])) {
                end = digitsFrom(text, end + 1);
                ++runs;
            }
            if (runs >= 2) {
                tokens.push_back(text.substr(pos, end - pos));
                pos = end;
                continue;
            }
        }
        const std::ptrdiff_t number = matchNumber(text, pos);
        if (number > static_cast<std::ptrdiff_t>(pos)) {
            tokens.push_back(text.substr(pos, static_cast<std::size_t>(number) - pos));
            pos = static_cast<std::size_t>(number);
            continue;
        }
        if (isSeparator(c)) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        tokens.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

std::string readTextFile(const std::filesystem::path& path) {
    // A device or a folder would be read without end, or not at all.
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        throw std::runtime_error("cannot read " + pathUtf8(path) + ": not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + pathUtf8(path));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + pathUtf8(path));
    const std::string raw = buffer.str();
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            text += raw[i];
        }
    }
    return text;
}

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
    // Written beside the target under a temporary name and renamed when whole: a write that fails
    // half-way never leaves a short file under the final name.
    const std::string target = pathUtf8(path);
    std::string temporary = pathUtf8(path.parent_path() / ("." + pathUtf8(path.filename()) + ".XXXXXX"));
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw std::runtime_error("cannot write " + target);
    bool whole = true;
    for (std::size_t done = 0; whole && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        whole = n > 0;
        if (whole) done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file 0600; a written study or deck gets the usual 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    whole = whole && ::fchmod(fd, 0666 & ~mask) == 0;
    whole = ::close(fd) == 0 && whole;
    if (!whole || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + target);
    }
}

Translator::Translator(std::filesystem::path path, bool templatePass, const std::string* text)
    : studyPath(std::move(path)), templateMode(templatePass) {
    if (text != nullptr) studyText = *text;
    for (const std::string& key : sectionKeys()) nativeLines[key].clear();
}

std::string Translator::requireUnits() const {
    if (unitSystem.empty())
        throw Error("a value with a unit needs the unit system first ('units field | metric | si | lab')");
    return unitSystem;
}

void Translator::noteDefault(const std::string& name, const std::string& value) {
    defaultsApplied.push_back(name + " = " + value);
}

void Translator::noteModelItem(const std::string& name) {
    for (const SectionItem& item : modelItems)
        if (!item.native && item.text == name) return;
    modelItems.push_back(SectionItem{false, name});
}

void Translator::run() {
    const std::string source = studyText ? *studyText : readTextFile(studyPath);
    const Strings rawLines = splitLines(source);
    std::vector<SourceLine> lines(rawLines.size());
    for (std::size_t n = 0; n < rawLines.size(); ++n) {
        lines[n].number = static_cast<std::int32_t>(n + 1);
        lines[n].raw = rawLines[n];
        lines[n].text = withoutComment(rawLines[n]);
        lines[n].tokens = studyTokens(lines[n].text);
    }

    std::size_t index = 0;
    while (index < lines.size()) {
        const SourceLine& line = lines[index];
        if (line.tokens.empty()) {
            ++index;
            continue;
        }
        const Strings words = lowerAll(line.tokens);
        // Errors of the standard library raised while a line is read take the line's form too.
        try {
            if (words[0] != "set") refuseNonFinite(line);
            const bool eventBlock = words[0] == "on" && words.back() == "native";
            if (words[0] == "native" || eventBlock) {
                std::string sectionWord;
                if (!eventBlock) {
                    if (words.size() < 2 || !isNativeSection(words[1]))
                        line.fail(
                            "native io | grid | model | rockfluid | initial | numerical | wells | plan | "
                            "run");
                    sectionWord = words[1];
                }
                std::size_t end = index + 1;
                while (end < lines.size()) {
                    const Strings w = lowerAll(lines[end].tokens);
                    if (w.size() >= 2 && w[0] == "end" && w[1] == "native") break;
                    ++end;
                }
                if (end >= lines.size()) line.fail("native block without 'end native'");
                Strings block;
                std::vector<std::int32_t> blockNumbers;
                for (std::size_t k = index + 1; k < end; ++k) {
                    if (strip(lines[k].raw).empty()) continue;
                    block.push_back(rstrip(lines[k].raw));
                    blockNumbers.push_back(lines[k].number);
                }
                if (eventBlock) {
                    std::size_t next = 0;
                    const double day = readEventDay(line, line.tokens, next);
                    events.push_back(Event{day, block, line});
                } else {
                    addNativeLines(sectionWord, block);
                }
                recordListSources(line.number, blockNumbers);
                index = end + 1;
                continue;
            }
            if (words[0] == "table") {
                tableBlock(lines, index, words);
                recordListSources(line.number, {});
                continue;
            }
            statement(line, words);
            recordListSources(line.number, {});
        } catch (const Error& e) {
            // The unit-system error is raised below any line; on a line it takes the line's form.
            if (std::string(e.what()).rfind("line ", 0) == 0) throw;
            line.fail(e.what());
        } catch (const std::exception& e) {
            line.fail(e.what());
        }
        ++index;
    }
}

namespace {

// The formation-volume-factor and viscosity columns of a PVT table row of `n` numbers (a 'live oil'
// row of three continues the record above it), with their names.
std::vector<std::pair<std::size_t, std::string>> positiveColumns(const std::string& name, std::size_t n) {
    if (name == "pvt")
        return {{2, "oil formation volume factor bo"},
                {3, "gas expansion factor eg|bg"},
                {4, "oil viscosity viso"},
                {5, "gas viscosity visg"}};
    if (name == "dry gas") return {{1, "gas expansion factor eg"}, {2, "gas viscosity visg"}};
    std::vector<std::pair<std::size_t, std::string>> columns;
    if (name != "live oil") return columns;
    for (std::size_t k = n % 3 == 0 ? 1 : 2; k + 1 < n; k += 3) {
        columns.emplace_back(k, "oil formation volume factor bo");
        columns.emplace_back(k + 1, "oil viscosity mu");
    }
    return columns;
}

void checkTableShape(const SourceLine& opening, const std::string& name, const ValueTable& rows,
                     const std::vector<const SourceLine*>& rowLines) {
    const auto rowLine = [&](std::size_t r) -> const SourceLine& { return *rowLines[r]; };
    const auto fail = [&](std::size_t r, const std::string& message) {
        // Rows from a file are reported on the table line with the row's number in the file.
        if (rowLines[r] == &opening)
            opening.fail("row " + std::to_string(r + 1) + " of table '" + name + "': " + message);
        rowLine(r).fail(message);
    };
    std::string layout;
    std::size_t width = 0;
    if (name == "water-oil" || name == "gas-oil") {
        layout = name == "water-oil" ? "sw krw krow [pc]" : "sg krg krog [pc]";
    } else if (name == "pvt") {
        layout = "p rs bo eg|bg viso visg";
        width = 6;
    } else if (name == "dry gas") {
        layout = "p eg visg";
        width = 3;
    } else if (name == "polymer viscosity" || name == "polymer adsorption") {
        layout = name == "polymer viscosity" ? "concentration viscosity" : "concentration adsorption";
        width = 2;
    } else if (name == "live oil") {
        layout = "rs p bo mu [p bo mu ...] or p bo mu under it";
    } else {
        return;  // refused by name below
    }
    if (rows.empty()) opening.fail("table '" + name + "' has no rows");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t n = rows[r].size();
        bool fits = false;
        if (name == "water-oil" || name == "gas-oil") {
            fits = (n == 3 || n == 4) && n == rows.front().size();
            if ((n == 3 || n == 4) && !fits)
                fail(r, "this row holds " + std::to_string(n) + " numbers and the first row " +
                            std::to_string(rows.front().size()) +
                            ": every row of a table has the same columns");
        } else if (name == "live oil") {
            fits = (n >= 4 && (n - 4) % 3 == 0) || (n == 3 && r > 0);
        } else {
            fits = n == width;
        }
        if (!fits)
            fail(r, "a '" + name + "' row holds " + layout + " (" + std::to_string(n) + " number" +
                        (n == 1 ? "" : "s") + " here)");
        // Formation volume factors and viscosities divide and are divided by: 0 or less has no meaning.
        for (const auto& [column, what] : positiveColumns(name, n))
            if (!(rows[r][column].number > 0.0))
                fail(r, "the " + what + " of a '" + name + "' row must be above 0 (" +
                            numberText(rows[r][column].number) + " here)");
        // The simulator interpolates in the saturation column: it must rise from row to row.
        if ((name == "water-oil" || name == "gas-oil") && r > 0 &&
            !(rows[r][0].number > rows[r - 1][0].number))
            fail(r, "the saturations of a '" + name + "' table rise from row to row (" +
                        numberText(rows[r][0].number) + " after " + numberText(rows[r - 1][0].number) + ")");
    }
}

}  // namespace

void Translator::tableBlock(const std::vector<SourceLine>& lines, std::size_t& index, const Strings& words) {
    const SourceLine& line = lines[index];
    Strings nameWords;
    std::size_t fromAt = 0;
    for (std::size_t k = 1; k < words.size(); ++k) {
        if (words[k] == "from") {
            fromAt = k;
            break;
        }
        nameWords.push_back(words[k]);
    }
    std::string name = join(nameWords, " ");
    std::int32_t region = 1;
    for (std::size_t at = name.find("region "); at != std::string::npos; at = name.find("region ", at + 1)) {
        const std::size_t digits = at + 7;
        const std::size_t end = digitsFrom(name, digits);
        if (end == digits) continue;
        const std::string occurrence = name.substr(at, end - at);
        region = static_cast<std::int32_t>(std::stoi(name.substr(digits, end - digits)));
        std::string cut;
        for (std::size_t p = name.find(occurrence), from = 0;; p = name.find(occurrence, from)) {
            if (p == std::string::npos) {
                cut += name.substr(from);
                break;
            }
            cut += name.substr(from, p - from);
            from = p + occurrence.size();
        }
        name = strip(cut);
        break;
    }

    ValueTable rows;
    std::vector<const SourceLine*> rowLines;
    if (fromAt > 0) {
        const std::string written =
            stripQuotes(wordAt(line, line.tokens, fromAt + 1, "a file name after 'from'"));
        std::filesystem::path path = pathFromUtf8(written);
        if (!path.is_absolute()) path = studyPath.parent_path() / path;
        rows = tableFileRows(line, written, path);
        rowLines.assign(rows.size(), &line);
        ++index;
    } else {
        std::size_t k = index + 1;
        for (; k < lines.size(); ++k) {
            const Strings& tokens = lines[k].tokens;
            if (!tokens.empty() && lower(tokens[0]) == "end") break;
            if (tokens.empty()) continue;
            refuseNonFinite(lines[k]);
            const char c = tokens[0][0];
            if (!(c == '+' || c == '-' || c == '.' || isDigit(c))) {
                // A heading of words may come before the rows; a word line holding numbers, or one
                // after the rows began, is a row or a statement that would otherwise vanish.
                for (const std::string& token : tokens) {
                    double number = 0.0;
                    if (tryParseFloat(token, number))
                        lines[k].fail("'" + tokens[0] + "' is not a number: a table row holds numbers only");
                }
                const std::string first = lower(tokens[0]);
                if (!rows.empty() || first == "table" || first == "native" || first == "on")
                    lines[k].fail(
                        "a table row holds numbers only (a heading goes before the first row; "
                        "is 'end' missing before this statement?)");
                continue;
            }
            std::vector<Value> row;
            for (const std::string& token : tokens) {
                double number = 0.0;
                if (!tryParseFloat(token, number)) lines[k].fail("a table row holds numbers only");
                row.push_back(Value{number, {}});
            }
            rows.push_back(std::move(row));
            rowLines.push_back(&lines[k]);
        }
        if (k >= lines.size()) line.fail("table without 'end'");
        index = k + 1;
    }
    checkTableShape(line, name, rows, rowLines);

    if (name == "gas-oil" || name == "live oil" || name == "dry gas")
        gasStatements.emplace_back(line, "the table '" + name + "'");
    const std::string key = name == "water-oil"  ? "swt:" + std::to_string(region)
                            : name == "gas-oil"  ? "sgt:" + std::to_string(region)
                            : name == "live oil" ? "pvto"
                            : name == "dry gas"  ? "pvdg"
                            : name == "pvt"      ? "pvt"
                                                 : "polymer";
    origins[key] = line.number;
    if (name == "water-oil" || name == "gas-oil") {
        noteOrigin("region:" + std::to_string(region), line);
        SaturationRegion& r = regions[region];
        (name == "water-oil" ? r.waterOil : r.gasOil) = std::move(rows);
        currentRegion = region;
    } else if (name == "pvt") {
        pvtTable = std::move(rows);
        noteModelItem("pvt");
    } else if (name == "live oil") {
        liveOilTable = std::move(rows);
        noteModelItem("pvto");
    } else if (name == "dry gas") {
        dryGasTable = std::move(rows);
        noteModelItem("pvdg");
    } else if (name == "polymer viscosity" || name == "polymer adsorption") {
        (name == "polymer viscosity" ? polymerViscosityTable : polymerAdsorptionTable) = std::move(rows);
        polymerUsed = true;
        noteModelItem("polymer");
    } else {
        line.fail("unknown table '" + name +
                  "' (water-oil, gas-oil, pvt, live oil, dry gas, polymer viscosity, polymer adsorption)");
    }
}

StudyTranslation translateStudy(const std::string& path, const std::string* study,
                                const std::string& templateName) {
    StudyTranslation result;
    Translator first(pathFromUtf8(path), false, study);
    first.run();
    result.deck = renderDeck(first, &result.deckLineSources);
    result.defaultsApplied = first.defaultsApplied;
    // The control file of a history match is written for uncertain values only.
    if (first.paramLines.empty() && first.historyLine)
        first.historyLine->fail(
            "the history section is not used: a history match needs an uncertain value ('... uncertain NAME "
            "LO .. "
            "HI')");
    if (first.paramLines.empty()) return result;
    Translator second(pathFromUtf8(path), true, study);
    second.run();
    result.templateDeck = renderDeck(second);
    result.uncertainCount = static_cast<std::int32_t>(second.paramLines.size());
    result.hmc = renderHmc(second, templateName);
    return result;
}

}  // namespace zan::zanl
