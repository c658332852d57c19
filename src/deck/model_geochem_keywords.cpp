// Component-section geochemistry input: *GEOCHEM and the *GC... keywords that fill the case's
// geochemistry record (database, elements, phases, kinetic minerals, exchanger, surfaces, named
// solutions and options). Whether the names exist in the database is checked when the run starts.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/geochem_spec.hpp"
#include "core/number_text.hpp"
#include "core/platform.hpp"
#include "core/units.hpp"
#include "deck/keyword_table.hpp"
#include "deck/located.hpp"
#include "deck/number.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {
namespace gcinput {

namespace fs = std::filesystem;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A quoted token as written, any other in upper case.
std::string nameOf(const Token& t) {
    return t.quoted ? t.raw : t.text;
}

// A whole-token deck number (quoted tokens are text).
bool numberOf(const Token& t, double& value) {
    return !t.quoted && parseDouble(t.text.data(), t.text.size(), value);
}

chem::GeochemSpec& spec(Reader& r) {
    return r.caseSpec.fluid.geochem;
}

std::int32_t keywordLine(const Reader& r) {
    return r.tokens[keywordIndex(r)].line;
}

void readGeochem(Reader& r, const std::string& /*name*/) {
    spec(r).enabled = true;
}

bool fileExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// *GCDATABASE name: an absolute path as given; otherwise the deck folder, the working folder and
// the reader's data folders, first that exists.
void readDatabase(Reader& r, const std::string& /*name*/) {
    const Token t = r.next();
    const fs::path name = platform::pathFromDeckName(t.raw);
    if (name.is_absolute()) {
        spec(r).databasePath = platform::pathToUtf8(name);
        return;
    }
    std::vector<fs::path> candidates{platform::pathFromDeckName(r.caseSpec.deckPath).parent_path() / name,
                                     name};
    for (const std::string& folder : r.dataFolders)
        candidates.push_back(platform::pathFromDeckName(folder) / name.filename());
    for (const fs::path& candidate : candidates) {
        if (fileExists(candidate)) {
            spec(r).databasePath = platform::pathToUtf8(candidate);
            return;
        }
    }
    spec(r).databasePath = platform::pathToUtf8(candidates.front());
}

// True when `name` is already in `list`, compared without case as the database finds names.
bool listed(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& earlier : list)
        if (upper(earlier) == upper(name)) return true;
    return false;
}

// *GCELEMENTS / *GCEQPHASES names up to the next keyword, appended; a name given twice is refused at
// its second mention.
void readNameList(Reader& r, const std::string& name) {
    const bool elements = name == "GCELEMENTS";
    std::vector<std::string>& list = elements ? spec(r).elements : spec(r).equilibriumPhases;
    std::uint64_t index = r.cursor;
    for (const Token& t : r.readNames(keywordLine(r))) {
        const std::string given = nameOf(t);
        if (listed(list, given))
            failAt(r, index, "*" + name + ": " + quotedExcerpt(t.raw) + " is given twice");
        list.push_back(given);
        ++index;
    }
    if (list.empty()) r.fail("*" + name + " expects a list of names");
}

void readPchem(Reader& r, const std::string& /*name*/) {
    const double p = r.readNumber() * r.units.pressure / kStandardAtmosphere;
    if (!(p > 0.0)) r.fail("*GCPCHEM must be > 0");
    spec(r).pchem = p;
}

// *GCKINETIC name A0 m0 [p]: p only when it stands on the keyword's line.
void readKinetic(Reader& r, const std::string& /*name*/) {
    const std::int32_t line = keywordLine(r);
    chem::KineticMineralSpec mineral;
    const std::uint64_t nameIndex = r.cursor;
    mineral.name = r.readWord();
    for (const chem::KineticMineralSpec& earlier : spec(r).kineticMinerals)
        if (upper(earlier.name) == upper(mineral.name))
            failAt(r, nameIndex, "*GCKINETIC: " + quotedExcerpt(mineral.name) + " is given twice");
    mineral.A0 = r.readNumber();
    mineral.m0 = r.readNumber();
    if (onLine(r, line) && r.atNumber()) mineral.p = r.readNumber();
    spec(r).kineticMinerals.push_back(std::move(mineral));
}

// *GCKINRATE mineral ACID a b n | NEUTRAL a b | BASE a b n ...
void readKineticRate(Reader& r, const std::string& /*name*/) {
    const std::int32_t line = keywordLine(r);
    const std::string mineral = r.readWord();
    chem::KineticMineralSpec* target = nullptr;
    for (chem::KineticMineralSpec& k : spec(r).kineticMinerals)
        if (upper(k.name) == upper(mineral)) target = &k;
    if (!target) r.fail("*GCKINRATE " + quotedExcerpt(mineral) + " before its *GCKINETIC");
    const std::uint64_t start = r.cursor;
    const std::vector<Token> list = r.readNames(line);
    std::size_t i = 0;
    const auto number = [&]() {
        double v = 0.0;
        if (i >= list.size() || !numberOf(list[i], v))
            failAt(r, start + std::min(i, list.empty() ? 0 : list.size() - 1), "*GCKINRATE: number expected");
        ++i;
        return v;
    };
    while (i < list.size()) {
        const std::string word = upper(list[i].raw);
        const std::size_t wordAt = i++;
        chem::KineticRateMechanism m;
        if (word == "ACID" || word == "BASE") {
            m.log10Rate = number();
            m.activationEnergy = number();
            m.hydrogenExponent = number();
        } else if (word == "NEUTRAL") {
            m.log10Rate = number();
            m.activationEnergy = number();
        } else {
            failAt(r, start + wordAt,
                   "*GCKINRATE: mechanism ACID, NEUTRAL or BASE expected, found " +
                       quotedExcerpt(list[wordAt].raw));
        }
        target->mechanisms.push_back(m);
    }
}

void readSolvent(Reader& r, const std::string& /*name*/) {
    const std::string word = upper(r.readWord());
    if (word != "WATER" && word != "PHASE") {
        --r.cursor;
        r.fail("*GCSOLVENT expects *WATER or *PHASE");
    }
    spec(r).solventWater = word == "WATER";
}

// *GCSURFACE / *GCSURFAREA name value pairs, values as written.
void readSurfacePairs(Reader& r, const std::string& name) {
    const std::uint64_t start = r.cursor;
    const std::vector<Token> list = r.readNames(keywordLine(r));
    if (list.empty() || list.size() % 2 != 0) failAt(r, start, "*" + name + ": name / value pairs expected");
    auto& pairs = name == "GCSURFACE" ? spec(r).surfaceSites : spec(r).surfaceAreas;
    for (std::size_t i = 0; i < list.size(); i += 2) {
        double v = 0.0;
        if (!numberOf(list[i + 1], v))
            failAt(r, start + i + 1, "*" + name + ": number expected after " + quotedExcerpt(list[i].raw));
        pairs.emplace_back(nameOf(list[i]), v);
    }
}

void readExchange(Reader& r, const std::string& /*name*/) {
    spec(r).exchanger = r.readWord();
}

// *GCPOROPERM [*OFF | *KC]
void readPoroPerm(Reader& r, const std::string& /*name*/) {
    spec(r).poroPerm = true;
    if (r.peekIs("OFF")) {
        ++r.cursor;
        spec(r).poroPerm = false;
    } else if (r.peekIs("KC")) {
        ++r.cursor;
    }
}

void readMolarVolume(Reader& r, const std::string& /*name*/) {
    const std::string mineral = r.readWord();
    const double v = r.readNumber();
    if (!(v > 0.0)) {
        --r.cursor;
        r.fail("*GCMOLVOL: molar volume must be > 0 cm3/mol");
    }
    spec(r).molarVolumes[mineral] = v;
}

void readDiffusion(Reader& r, const std::string& /*name*/) {
    const double v = r.readNumber();
    if (v < 0.0) {
        --r.cursor;
        r.fail("*GCDIFFC must be >= 0");
    }
    spec(r).diffusionCoefficient = v;
}

// *GCSOLUTION name T pH [element c ...]; PRES sets the solution's pressure.
void readSolution(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keywordAt = keywordIndex(r);
    const std::int32_t line = keywordLine(r);
    chem::SolutionSpec s;
    s.name = r.readWord();
    const std::uint64_t temperatureAt = r.cursor;
    s.temperature = r.units.temperatureToKelvin(r.readNumber());
    checkValueRange(r, "GCSOLUTION T", s.temperature, 1.0, temperatureAt);
    const std::uint64_t pHAt = r.cursor;
    s.pH = r.readNumber();
    checkValueRange(r, "GCSOLUTION pH", s.pH, 1.0, pHAt);
    s.pressure = 1.0;
    const std::uint64_t start = r.cursor;
    const std::vector<Token> list = r.readNames(line);
    if (list.size() % 2 != 0) failAt(r, start, "*GCSOLUTION: element / concentration pairs expected");
    for (std::size_t i = 0; i < list.size(); i += 2) {
        double c = 0.0;
        if (!numberOf(list[i + 1], c))
            failAt(r, start + i + 1, "*GCSOLUTION: bad concentration " + quotedExcerpt(list[i + 1].raw));
        if (upper(list[i].raw) == "PRES") {
            s.pressure = c * r.units.pressure / kStandardAtmosphere;
        } else {
            checkValueRange(r, "GCSOLUTION c", c, 1.0, start + i + 1);
            s.composition.emplace_back(nameOf(list[i]), c);
        }
    }
    // A later solution of the same name (up to case) replaces the earlier one when the run starts.
    for (const chem::SolutionSpec& earlier : spec(r).solutions)
        if (upper(earlier.name) == upper(s.name))
            warnAt(r, keywordAt,
                   "*GCSOLUTION " + quotedExcerpt(s.name) + " replaces " + quotedExcerpt(earlier.name) +
                       " of the same name");
    spec(r).solutions.push_back(std::move(s));
}

}  // namespace gcinput
}  // namespace

// Geochemistry keywords of the component section (*GEOCHEM, *GC..., *PLYSALT added by the caller).
KeywordTable geochemModelKeywords() {
    KeywordTable t{
        {"GEOCHEM", gcinput::readGeochem, "none", "",
         "Geochemistry: aqueous species, minerals and exchange with a PHREEQC database.",
         "*GEOCHEM\n*GCDATABASE 'phreeqc.dat'\n*GCELEMENTS Na Cl\n*GCSOLUTION fw 25 7.0 Na 0.01 Cl 0.01\n",
         101},
        {"GCDATABASE", gcinput::readDatabase, "'file'", "",
         "PHREEQC-format thermodynamic database of the geochemistry.", "*GCDATABASE 'phreeqc.dat'\n", 102},
        {"GCELEMENTS", gcinput::readNameList, "names up to the next keyword", "",
         "Elements (components) transported by the geochemistry.", "*GCELEMENTS 'Ca' 'Cl' 'Na'\n", 103},
        {"GCEQPHASES", gcinput::readNameList, "names up to the next keyword", "",
         "Equilibrium mineral phases.", "*GCEQPHASES 'Calcite'\n", 104},
        {"GCPCHEM", gcinput::readPchem, "p", "pressure",
         "Pressure of the chemistry calculations [psi | kPa].", "*GCPCHEM 101.325\n", 108},
        {"GCKINETIC", gcinput::readKinetic, "mineral A0 m0 [p]", "",
         "Kinetically controlled mineral: specific surface A0, initial amount m0 and surface exponent p.",
         "*GCKINETIC 'Calcite' 1.0 1.0\n", 110},
        {"GCKINRATE", gcinput::readKineticRate,
         "mineral ACID lgk E n | NEUTRAL lgk E | BASE lgk E n ..., words without '*', on the keyword's line",
         "",
         "Rate law of a kinetic mineral: log10 rate constant, activation energy and H+ exponent per "
         "mechanism.",
         "*GCKINETIC 'Calcite' 1.0 1.0\n*GCKINRATE 'Calcite' NEUTRAL -5.81 23.5\n", 111},
        {"GCSOLVENT", gcinput::readSolvent, "*WATER | *PHASE", "",
         "Solvent of the geochemistry: *WATER or *PHASE.", "*GCSOLVENT *WATER\n", 107},
        {"GCSURFACE", gcinput::readSurfacePairs},
        {"GCSURFAREA", gcinput::readSurfacePairs},
        {"GCEXCHANGE", gcinput::readExchange, "name", "", "Ion exchanger of the rock, by name.",
         "*GCEXCHANGE 'X'\n", 105},
        {"GCPOROPERM", gcinput::readPoroPerm},
        {"GCMOLVOL", gcinput::readMolarVolume},
        {"GCDIFFC", gcinput::readDiffusion, "D", "diffusivity",
         "Diffusion coefficient of the aqueous species [m2/s].", "*GCDIFFC 1.0E-9\n", 109},
        {"GCSOLUTION", gcinput::readSolution, "name T pH [element c ...] [PRES p], on the keyword's line", "",
         "A named water composition: temperature, pH and element totals.",
         "*GCSOLUTION 'FORMATION' 60.0 7.0 'Na' 0.1 'Cl' 0.1\n", 106},
    };
    return t;
}

}  // namespace zan::deckread
