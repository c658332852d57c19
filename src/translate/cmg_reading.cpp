// Reading of CMG values: numbers with repeat counts, per-block arrays, range records with
// operators, tables with interpolated entries, and the native text of a keyword's words.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/number_text.hpp"
#include "translate/cmg_context.hpp"

namespace zan::deckimport::cmg {

namespace {

bool isWholeNumber(const std::string& text) {
    return !text.empty() && isNumber(text);
}

// The value of a word that isWholeNumber accepted.
double valueOf(const std::string& text) {
    double v = 0.0;
    parseNumber(Token{text, false, false, 0}, &v);
    return v;
}

// A repeat word n*v; on success `count` and `value` hold its parts.
bool splitRepeat(const std::string& text, std::string& count, std::string& value) {
    const std::size_t star = text.find('*');
    if (star == std::string::npos || star == 0) return false;
    count = text.substr(0, star);
    value = text.substr(star + 1);
    return isNumber(count) && isWholeNumber(value);
}

// I, J or K of a range record: a or a:b, each a whole integer.
bool readRange(const std::string& text, int& from, int& to) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return readInteger(text, from) && readInteger(text, to);
    return readInteger(text.substr(0, colon), from) && readInteger(text.substr(colon + 1), to);
}

bool isOperator(const std::string& text) {
    return text == "+" || text == "-" || text == "*" || text == "/" || text == "=";
}

}  // namespace

bool readInteger(const std::string& text, int& value) {
    std::size_t p = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (p == text.size()) return false;
    long long v = 0;
    for (; p < text.size(); ++p) {
        if (!std::isdigit(static_cast<unsigned char>(text[p]))) return false;
        v = v * 10 + (text[p] - '0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    value = static_cast<int>(text[0] == '-' ? -v : v);
    return true;
}

void StarsContext::fail(const Keyword& keyword, const std::string& text) const {
    throw std::runtime_error(sourcePath + ":" + std::to_string(keyword.line) + ": " +
                             reportWord(keyword.name) + text);
}

int StarsContext::integerAt(const Keyword& keyword, std::size_t index) const {
    if (index >= keyword.tokens.size()) fail(keyword, ": value " + std::to_string(index + 1) + " is missing");
    int v = 0;
    if (!readInteger(keyword.tokens[index].text, v))
        fail(keyword, ": integer expected, found " + quotedExcerpt(keyword.tokens[index].text));
    return v;
}

int StarsContext::integerValue(const Keyword& keyword, double value) const {
    if (!(value == std::trunc(value) && std::fabs(value) <= std::numeric_limits<int>::max()))
        fail(keyword, ": integer expected, found " + formatNumber(value));
    return static_cast<int>(value);
}

std::vector<double> StarsContext::readNumbers(const Keyword& keyword, std::size_t first) const {
    // A list holds at most a per-block array or a table: a repeat beyond that is refused before
    // memory is taken for it.
    const std::size_t blocks = ni > 0 ? static_cast<std::size_t>(ni) * nj * nk : 0;
    const std::size_t room = std::max(blocks, kMaxListValues);
    std::vector<double> values;
    for (std::size_t t = first; t < keyword.tokens.size(); ++t) {
        const std::string& text = keyword.tokens[t].text;
        std::string count, value;
        if (!text.empty() && splitRepeat(text, count, value)) {
            int n = 0;
            if (!readInteger(count, n)) fail(keyword, ": bad repeat count " + quotedExcerpt(text));
            if (n > 0 && static_cast<std::size_t>(n) > room - values.size())
                fail(keyword, ": repeat count " + quotedExcerpt(text) + " is too large");
            values.insert(values.end(), static_cast<std::size_t>(std::max(n, 0)), valueOf(value));
        } else if (isWholeNumber(text)) {
            values.push_back(valueOf(text));
        } else {
            fail(keyword, ": number expected, found " + quotedExcerpt(text));
        }
    }
    return values;
}

std::vector<double> StarsContext::readGridArray(const Keyword& keyword) const {
    if (ni == 0) fail(keyword, " before GRID");
    if (keyword.tokens.empty()) fail(keyword, ": array option expected");
    const std::int64_t n = static_cast<std::int64_t>(ni) * nj * nk;
    // Values are held block by block: a grid larger than that is refused before memory is taken.
    if (n > static_cast<std::int64_t>(kMaxArrayBlocks))
        fail(keyword, ": per-block values for a grid of " + std::to_string(n) +
                          " blocks are not supported yet (at most " + std::to_string(kMaxArrayBlocks) + ")");
    const std::string option = upper(stripStar(keyword.tokens[0].text));
    std::vector<double> array;
    if (option == "IJK") {
        array.assign(static_cast<std::size_t>(n), 0.0);
        applyModRanges(keyword, 1, array, "=");
    } else {
        const std::vector<double> values = readNumbers(keyword, 1);
        if (option == "CON") {
            if (values.empty()) fail(keyword, ": CON needs a value");
            array.assign(static_cast<std::size_t>(n), values[0]);
        } else if (option == "ALL") {
            array = values;
        } else if (option == "IVAR" || option == "JVAR" || option == "KVAR") {
            array.reserve(static_cast<std::size_t>(n));
            for (int k = 1; k <= nk; ++k)
                for (int j = 1; j <= nj; ++j)
                    for (int i = 1; i <= ni; ++i) {
                        const int index = option == "IVAR" ? i : option == "JVAR" ? j : k;
                        if (static_cast<std::size_t>(index) > values.size())
                            fail(keyword, ": " + option + " needs " + std::to_string(index) + " values, " +
                                              std::to_string(values.size()) + " given");
                        array.push_back(values[static_cast<std::size_t>(index - 1)]);
                    }
        } else {
            fail(keyword, ": array option " + reportWord(option) + " not handled");
        }
    }
    if (static_cast<std::int64_t>(array.size()) != n)
        fail(keyword, ": " + std::to_string(array.size()) + " values, need " + std::to_string(n));
    return array;
}

void StarsContext::applyModRanges(const Keyword& keyword, std::size_t first, std::vector<double>& array,
                                  const std::string& defaultOperator) const {
    const std::vector<Token>& tokens = keyword.tokens;
    std::size_t n = first;
    const std::size_t limit = tokens.size() + (defaultOperator.empty() ? 0 : 1);
    while (n + 3 < limit) {
        int i0, i1, j0, j1, k0, k1;
        for (std::size_t a = 0; a < 3; ++a) {
            int& from = a == 0 ? i0 : a == 1 ? j0 : k0;
            int& to = a == 0 ? i1 : a == 1 ? j1 : k1;
            if (!readRange(tokens[n + a].text, from, to))
                fail(keyword, ": bad block range " + quotedExcerpt(tokens[n + a].text));
        }
        std::string op = defaultOperator;
        std::size_t valueAt = n + 3;
        if (defaultOperator.empty() || (n + 3 < tokens.size() && isOperator(tokens[n + 3].text))) {
            if (n + 3 >= tokens.size()) fail(keyword, ": operator expected after the block range");
            op = tokens[n + 3].text;
            valueAt = n + 4;
        }
        if (valueAt >= tokens.size()) fail(keyword, ": value expected after the block range");
        const std::string& valueText = tokens[valueAt].text;
        if (!isWholeNumber(valueText)) fail(keyword, ": value expected");
        const double x = valueOf(valueText);
        // Ranges are checked against the grid before their blocks are walked: a range such as
        // 1:2000000000 would otherwise take minutes to report its first block.
        const auto inGrid = [](int from, int to, int size) { return to < from || (from >= 1 && to <= size); };
        if (!inGrid(i0, i1, ni) || !inGrid(j0, j1, nj) || !inGrid(k0, k1, nk))
            fail(keyword, ": block range " + reportWord(tokens[n].text) + " " +
                              reportWord(tokens[n + 1].text) + " " + reportWord(tokens[n + 2].text) +
                              " is outside the grid");
        for (int k = k0; k <= k1; ++k)
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    const std::int64_t index =
                        ((static_cast<std::int64_t>(k) - 1) * nj + (j - 1)) * ni + (i - 1);
                    if (index < 0 || index >= static_cast<std::int64_t>(array.size()))
                        fail(keyword, ": block " + std::to_string(i) + " " + std::to_string(j) + " " +
                                          std::to_string(k) + " is outside the grid");
                    double& v = array[static_cast<std::size_t>(index)];
                    if (op.size() == 1) {
                        switch (op[0]) {
                            case '+':
                                v = v + x;
                                break;
                            case '-':
                                v = v - x;
                                break;
                            case '*':
                                v = x * v;
                                break;
                            case '/':
                                v = v / x;
                                break;
                            default:
                                v = x;
                        }
                    } else {
                        v = x;
                    }
                }
        n = valueAt + 1;
    }
}

Table StarsContext::readTable(const Keyword& keyword) const {
    const std::vector<Token>& tokens = keyword.tokens;
    Table rows;
    std::vector<std::vector<bool>> isInt;
    std::size_t t = 0;
    while (t < tokens.size()) {
        std::size_t end = t;
        while (end < tokens.size() && tokens[end].line == tokens[t].line) ++end;
        if (isWholeNumber(tokens[t].text)) {
            std::vector<double> row;
            std::vector<bool> ints;
            for (std::size_t w = t; w < end; ++w) {
                const std::string& text = tokens[w].text;
                if (upper(text) == "INT") {
                    row.push_back(0.0);
                    ints.push_back(true);
                } else if (isWholeNumber(text)) {
                    row.push_back(valueOf(text));
                    ints.push_back(false);
                } else {
                    fail(keyword, ": bad table entry " + quotedExcerpt(text));
                }
            }
            rows.push_back(std::move(row));
            isInt.push_back(std::move(ints));
        }
        t = end;
    }
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.size());
    for (const auto& row : rows)
        if (row.size() != width) fail(keyword, ": rows of different length");
    for (std::size_t c = 1; c < width; ++c)
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!isInt[r][c]) continue;
            std::size_t p = r, q = r;
            bool foundP = false, foundQ = false;
            while (p > 0 && !foundP)
                if (!isInt[--p][c]) foundP = true;
            while (q + 1 < rows.size() && !foundQ)
                if (!isInt[++q][c]) foundQ = true;
            if (!foundP || !foundQ) fail(keyword, ": INT entry without values on both sides");
            const double xp = rows[p][0], xq = rows[q][0], yp = rows[p][c], yq = rows[q][c];
            rows[r][c] = yp + (yq - yp) * (rows[r][0] - xp) / (xq - xp);
        }
    return rows;
}

std::string StarsContext::heaterValue(const Token& token) const {
    if (!siUnits) return token.text;
    std::string count, value;
    if (splitRepeat(token.text, count, value)) return count + "*" + formatNumber(valueOf(value) * 0.001);
    if (isWholeNumber(token.text)) return formatNumber(valueOf(token.text) * 0.001);
    return token.text;
}

std::string joinTokens(const std::vector<Token>& tokens, std::optional<int> line) {
    std::string out;
    int current = line.value_or(0);
    for (const Token& token : tokens) {
        if (line && token.line != current) {
            out += "\n ";
            current = token.line;
        }
        const std::string& text = token.text;
        if (token.quoted)
            out += " '" + text + "'";
        else if (text.empty())
            out += " ";
        else if (isNumber(text))
            out += " " + text;
        else if (std::isalpha(static_cast<unsigned char>(text[0])) && text.find('*') == std::string::npos)
            out += " *" + upper(text);
        else
            out += " " + text;
    }
    return out;
}

std::string tokensText(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& token : tokens) out += token.quoted ? " '" + token.text + "'" : " " + token.text;
    return out;
}

void writeTableRows(std::ostream& out, const Table& table) {
    for (const auto& row : table) {
        out << ' ';
        for (double v : row) out << ' ' << formatNumber(v);
        out << '\n';
    }
}

std::string allArrayText(const std::vector<double>& values) {
    std::string out = " *ALL";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i % 10 == 0 ? "\n " : " ") + formatNumber(values[i]);
    return out;
}

}  // namespace zan::deckimport::cmg
