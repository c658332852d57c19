// Cell arrays, box edits (EQUALS, MULTIPLY, ADD, MINVALUE, MAXVALUE), COPY and OPERATE of the static
// deck reader, all on the working arrays in deck units.
#include <cmath>
#include <limits>

#include "geo/data_deck_reader.hpp"

namespace zan::geo {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

std::size_t boxCells(const CellBox& b) {
    return std::size_t(b.i2 - b.i1 + 1) * std::size_t(b.j2 - b.j1 + 1) * std::size_t(b.k2 - b.k1 + 1);
}

}  // namespace

void DataDeckReader::readArray(const std::string& name) {
    requireDimensions(name);
    const bool edit = section == 3;
    const bool applied = !edit || name == "PORV" || name == "MULTPV";
    if (name == "TOPS" && !boxActive) {
        // TOPS may give the top layer alone; the finishing step stacks the layers below on DZ.
        pendingToken = next();
        hasPendingToken = true;
        if (!pendingToken.slash) {
            const std::size_t layer = std::size_t(model.ni) * std::size_t(model.nj);
            const std::vector<double> v = readNumbers(name, 0, cellCount() + 1);
            if (numbersGiven != layer && numbersGiven != cellCount())
                fail("TOPS: " + std::to_string(numbersGiven) + " values given, " + std::to_string(layer) +
                     " or " + std::to_string(cellCount()) + " expected");
            if (applied) std::copy(v.begin(), v.end(), workingArray(name).begin());
            if (!applied) ignoredEdits.push_back(name);
            return;
        }
    }
    const CellBox b = boxActive ? box : wholeGrid();
    const std::vector<double> v = readNumbers(name, boxCells(b));
    if (!applied) {
        ignoredEdits.push_back(name);
        return;
    }
    std::vector<double>& target = workingArray(name);
    std::size_t n = 0;
    forEachCell(b, model.ni, model.nj, [&](std::size_t c) { target[c] = v[n++]; });
}

void DataDeckReader::boxEdit(const std::string& keyword, const std::vector<RecordItem>& items) {
    const std::string name = arrayName(itemText(items, 0, ""), keyword);
    const double value = itemNumber(items, 1, kUndefined, keyword);
    if (std::isnan(value)) fail(keyword + " " + name + ": value missing");
    const CellBox b = takeRecordBox(items, 2, keyword);
    std::string target = name;
    if (section == 3) {
        if (keyword == "MULTIPLY" && name == "PORV") target = "MULTPV";
        if (name != "PORV" && name != "MULTPV") {
            ignoredEdits.push_back(keyword + " " + name);
            return;
        }
    } else if (section == 4 && !isEndPointArray(name)) {
        return;  // PROPS edits of anything but the end-point arrays are passed over
    }
    std::vector<double>& a = workingArray(target);
    forEachCell(b, model.ni, model.nj, [&](std::size_t c) {
        double& x = a[c];
        if (keyword == "EQUALS")
            x = value;
        else if (std::isnan(x))
            return;
        else if (keyword == "MULTIPLY")
            x *= value;
        else if (keyword == "ADD")
            x += value;
        else if (keyword == "MINVALUE")
            x = std::max(x, value);
        else
            x = std::min(x, value);
        if (!std::isfinite(x)) failAtCell(keyword + " " + name + ": the result is not finite", c);
    });
}

void DataDeckReader::failAtCell(const std::string& message, std::size_t cell) {
    const std::size_t ni = std::size_t(model.ni), nj = std::size_t(model.nj);
    fail(message + " in cell " + std::to_string(cell % ni + 1) + " " + std::to_string(cell / ni % nj + 1) +
         " " + std::to_string(cell / (ni * nj) + 1));
}

void DataDeckReader::copyRecord(const std::vector<RecordItem>& items) {
    const std::string source = arrayName(itemText(items, 0, ""), "COPY");
    const std::string target = arrayName(itemText(items, 1, ""), "COPY");
    const CellBox b = takeRecordBox(items, 2, "COPY");
    const auto it = arrays.find(source);
    if (it == arrays.end()) fail("COPY: source array " + source + " is not defined");
    const std::vector<double> from = it->second;
    std::vector<double>& to = workingArray(target);
    forEachCell(b, model.ni, model.nj, [&](std::size_t c) { to[c] = from[c]; });
}

void DataDeckReader::operateRecord(const std::vector<RecordItem>& items) {
    const std::string kw = "OPERATE";
    const std::string target = arrayName(itemText(items, 0, ""), kw);
    const CellBox b = takeRecordBox(items, 1, kw);
    const std::string op = upper(itemText(items, 7, ""));
    const std::string source = arrayName(itemText(items, 8, ""), kw);
    const double alpha = itemNumber(items, 9, 1.0, kw);
    const double beta = itemNumber(items, 10, 0.0, kw);
    const auto it = arrays.find(source);
    if (it == arrays.end()) fail("OPERATE: source array " + source + " is not defined");
    const std::vector<double> from = it->second;
    std::vector<double>& to = workingArray(target);
    forEachCell(b, model.ni, model.nj, [&](std::size_t c) {
        const double x = from[c];
        const double r = to[c];
        double y;
        if (op == "MULTA")
            y = std::fma(alpha, x, beta);
        else if (op == "MULTX")
            y = alpha * x;
        else if (op == "ADDX")
            y = x + alpha;
        else if (op == "MULTP")
            y = alpha * std::pow(x, beta);
        else if (op == "POLY")
            y = std::fma(alpha, std::pow(x, beta), r);
        else if (op == "SLOG")
            y = std::pow(10.0, std::fma(beta, x, alpha));
        else if (op == "LOG10")
            y = std::log10(x);
        else if (op == "LOGE")
            y = std::log(x);
        else if (op == "INV")
            y = 1.0 / x;
        else if (op == "ABS")
            y = std::fabs(x);
        else if (op == "COPY")
            y = x;
        else if (op == "MAXLIM")
            y = alpha < x ? alpha : x;
        else if (op == "MINLIM")
            y = alpha > x ? alpha : x;
        else if (op == "MULTIPLY")
            y = r * x;
        else
            fail("OPERATE: operation " + op + " is not supported");
        // Undefined values stay undefined; defined ones must give a finite result (LOG10 of 0,
        // INV of 0 and overflowing products do not).
        const bool usesTarget = op == "POLY" || op == "MULTIPLY";
        if (!std::isfinite(y) && !std::isnan(x) && !(usesTarget && std::isnan(r)))
            failAtCell("OPERATE " + target + ": " + op + " gives a value that is not finite", c);
        to[c] = y;
    });
}

}  // namespace zan::geo
