// The STARS keyword reader: each keyword of a STARS deck goes into native text, numbers or flags of
// the translation context, with its report row.
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/platform.hpp"
#include "translate/cmg_context.hpp"

namespace zan::deckimport::cmg {

namespace {

using Names = std::set<std::string>;

// dispatch tests this group first. A match switches the context to the starsChem model and copies
// the keyword into the component text, so a name added here no longer reaches any of the readers
// below.
const Names& componentDataSet() {
    static const Names names = {"LIQLIQKV",  "GASLIQKV",  "KVTABLIM", "KVKEYCOMP", "KVTABLE",  "VSMIXCOMP",
                                "VSMIXENDP", "VSMIXFUNC", "STOREAC",  "STOPROD",   "RPHASE",   "RORDER",
                                "FREQFAC",   "EACT",      "RENTH",    "LIQPHASE",  "WATPHASE", "OILPHASE"};
    return names;
}

// Handled like the component data group, except that the text goes to mechanismText, where it
// keeps its place among the *RPT lines and saturation tables written there.
const Names& mechanismSet() {
    static const Names names = {"INTCOMP", "IFTTABLE", "INTLOG", "INTLIN", "KRINTRP", "KRINTERP", "DTRAPW",
                                "DTRAPN",  "WCRV",     "OCRV",   "GCRV",   "ADSCOMP", "ADSTABLE", "ADSLANG",
                                "ADSROCK", "ADMAXT",   "ADRT",   "PORFT",  "RRFT",    "ADSPHBLK", "ADSTYPE"};
    return names;
}

// Keywords that leave no trace in the native text: dispatch only adds an "ignored" row for them.
const Names& outputSet() {
    static const Names names = {
        "RESULTS",    "WSRF",        "OUTSRF",     "WPRN",       "OUTPRN",    "OUTDIARY",    "WRST",
        "REWIND",     "TITLE2",      "TITLE3",     "CASEID",     "INTERRUPT", "RANGECHECK",  "PRNTORIEN",
        "MAXERROR",   "CHECKONLY",   "DIM",        "DIMSUM",     "MDICLU",    "MDJCM",       "MDLU",
        "OUTSOLVR",   "AQSTAT",      "PARTCLSIZE", "SR2PREC",    "XDR",       "SRFORMAT",    "OUTUNIT",
        "DATUMDEPTH", "SECTORARRAY", "PRINT_REF",  "PRINT_ITER", "SECTOR",    "SECTORNAMES", "ISECTOR"};
    return names;
}

// Keywords whose native spelling equals the STARS one, so they are copied under their own name.
// DTOP is listed for non-radial grids; the radial case is caught by an earlier branch of
// readGridAndThermal.
const Names& gridPassThroughSet() {
    static const Names names = {"KDIR",   "DI",     "DJ",     "DK",     "DTOP",   "DEPTH",    "NULL",
                                "POR",    "PERMI",  "PERMJ",  "PERMK",  "VOLMOD", "NETGROSS", "NETPAY",
                                "CPOR",   "PRPOR",  "TRANSI", "TRANSJ", "TRANSK", "CORNERS",  "COORD",
                                "ZCORN",  "VATYPE", "TRANSF", "DIP",    "REFINE", "AQUIFER",  "AQMETHOD",
                                "AQPROP", "AQVISC", "AQCOMP", "AQLEAK", "AQGEOM", "AQFUNC",   "HFPROP"};
    return names;
}

// Unlike the component data group, these are also parsed: their numbers land in
// componentProperties under the keyword name, and KV1 to KV5 decide whether K-values count as
// given.
const Names& componentPropertySet() {
    static const Names names = {"CMM",  "PCRIT", "TCRIT", "MASSDEN", "MOLDEN", "CP",   "CT1",
                                "CT2",  "KV1",   "KV2",   "KV3",     "KV4",    "KV5",  "CPL1",
                                "CPL2", "CPL3",  "CPL4",  "CPG1",    "CPG2",   "CPG3", "CPG4",
                                "HVR",  "EV",    "PRSR",  "TEMR",    "PSURF",  "TSURF"};
    return names;
}

// Listed so that they are reported as ignored rather than as unsupported. DTMAX and ISOTHERMAL are
// left out because they do change the context; dispatch names them separately.
const Names& numericalSet() {
    static const Names names = {"DTMIN",     "NEWTONCYC", "NORM",    "CONVERGE", "MAXSTEPS", "NCUTS",
                                "ITERMAX",   "PRECC",     "NORTH",   "SORDER",   "PIVOT",    "AIM",
                                "UPSTREAM",  "SDEGREE",   "MINTEMP", "MAXTEMP",  "MINPRES",  "MAXPRES",
                                "TFORM",     "SOLVER",    "PNPROSL", "DPLANES",  "PNTHRDS",  "PPATTERN",
                                "MAXLAYPRE", "NORM_TEMP", "DTMINIM", "UNRELAX",  "PVTOSCMAX"};
    return names;
}

// Apart from the heater keywords and INJECTOR, which have branches of their own in readRecurrent,
// these are copied to the run text as they stand.
const Names& recurrentSet() {
    static const Names names = {"DATE",       "TIME",       "DTWELL",     "WELL",       "PRODUCER",
                                "INJECTOR",   "TINJW",      "QUAL",       "OPERATE",    "GEOMETRY",
                                "PERF",       "PERFV",      "SHUTIN",     "OPEN",       "ALTER",
                                "STOP",       "LAYERXYZ",   "MONITOR",    "HEATR",      "UHTR",
                                "TMPSET",     "UHTRAREAI-", "UHTRAREAI+", "UHTRAREAJ-", "UHTRAREAJ+",
                                "UHTRAREAK-", "UHTRAREAK+", "AUTOHEATER", "AUTOCOOLER"};
    return names;
}

// These arrays are kept as numbers in blockEndPoints instead of as text, which is why a following
// *MOD has to be computed here rather than passed on.
const Names& blockEndPointSet() {
    static const Names names = {"BSWR",  "BSWCON", "BSWCRIT", "BSORW",  "BSOIRW", "BSGR",    "BSGCON",
                                "BSORG", "BSOIRG", "BKRWIRO", "BKROCW", "BKRGCW", "BPCWMAX", "BPCGMAX"};
    return names;
}

bool in(const Names& names, const std::string& name) {
    return names.count(name) > 0;
}

// The names are compared by content and case, so keywords must arrive in upper case to match.
bool oneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Option words are compared in this one form throughout, so callers test for "CON" or "COPY"
// without a star.
std::string optionWord(const Token& token) {
    return upper(stripStar(token.text));
}

// The empty text is ruled out first, so isNumber is not called on it. Callers use this test to
// tell values from option words.
bool isNonEmptyNumber(const Token& token) {
    return !token.text.empty() && isNumber(token.text);
}

// A star, the name and its native words.
std::string passThroughLine(const Keyword& keyword, bool lineBreaks) {
    // With lineBreaks the keyword's own line number is handed over as the starting line for the
    // join; without it no line is given.
    return "*" + keyword.name +
           joinTokens(keyword.tokens, lineBreaks ? std::optional<int>(keyword.line) : std::nullopt) + "\n";
}

std::string asWrittenLine(const Keyword& keyword) {
    return "*" + keyword.name + tokensText(keyword.tokens) + "\n";
}

// Marks the array that a directly following *MOD will edit. Only the address of the stream is
// kept, so it must be a stream that lives as long as the context uses it, such as one of its own
// members.
void remember(StarsContext& c, std::ostringstream& stream, const std::string& name) {
    c.lastArrayText = &stream;
    c.lastArrayName = name;
}

// Each name accepted by isGridOrThermal needs a branch here: the chain has no final else, so a
// name without one would vanish without text or report row.
void readGridAndThermal(StarsContext& c, const Keyword& kw) {
    const std::string& name = kw.name;
    const auto& tokens = kw.tokens;
    if (name == "TITLE1") {
        c.title = tokens.empty() ? std::string() : tokens[0].text;
    } else if (name == "INUNIT") {
        // A missing unit key counts as SI. The flag is applied while later keywords are read (heat
        // loss properties, heaters, wellbore data), so *INUNIT has to come before them in the
        // deck.
        c.unitSystem = tokens.empty() ? "SI" : optionWord(tokens[0]);
        c.siUnits = c.unitSystem == "SI";
        if (c.unitSystem == "SI" || c.unitSystem == "FIELD")
            c.report("I/O", name, "translated", "*INUNIT *" + c.unitSystem);
        else
            c.report("I/O", "INUNIT " + c.unitSystem, "unsupported",
                     "unit system not translated (SI and FIELD are)");
    } else if (name == "GRID") {
        const std::string kind = tokens.empty() ? std::string() : optionWord(tokens[0]);
        // Both isGridOrThermal and the DTOP branch below look at this flag, so the grid keyword
        // must be read before the top depths.
        c.radialGrid = kind == "RADIAL";
        // The kind and three counts are needed: "CART 10 20 5" gives ni = 10, nj = 20, nk = 5.
        // With fewer tokens or an unusable count, all three members keep their earlier values.
        if (tokens.size() >= 4) {
            double d[3];
            bool ok = true;
            for (int i = 0; i < 3; ++i)
                ok = ok && !tokens[1 + i].quoted && isNonEmptyNumber(tokens[1 + i]) &&
                     parseNumber(tokens[1 + i], &d[i]);
            // The range is checked before the cast because converting a double that does not fit a
            // 32-bit integer is undefined behaviour. NaN, infinity and negative numbers are
            // refused too; a fraction that passes is cut off, so 10.7 becomes 10.
            for (int i = 0; i < 3 && ok; ++i) ok = std::isfinite(d[i]) && d[i] >= 0 && d[i] < 2147483647.0;
            if (ok) {
                c.ni = static_cast<std::int32_t>(d[0]);
                c.nj = static_cast<std::int32_t>(d[1]);
                c.nk = static_cast<std::int32_t>(d[2]);
            }
        }
        c.gridText << "*GRID" << joinTokens(tokens, std::nullopt) << "\n";
        c.report("GRID", name, "translated", "native keyword");
    } else if (name == "DTOP" && c.radialGrid) {
        const std::vector<double> values = c.readNumbers(kw, 0);
        // Only a top that is the same everywhere can be written as one depth for block 1 1 1. The
        // comparison is exact: 500 500 500 gives the single depth 500, while 500 501 500, an empty
        // list or a NaN is reported and writes no text.
        bool uniform = !values.empty() && !std::isnan(values[0]);
        for (double v : values) uniform = uniform && v == values[0];
        if (uniform) {
            c.gridText << "*DEPTH *TOP 1 1 1 " << formatNumber(values[0]) << "\n";
            c.report("GRID", name, "translated", "*DEPTH *TOP 1 1 1 (radial grid, uniform top)");
        } else {
            c.report("GRID", name, "unsupported", "radial grid with a varying top depth");
        }
    } else if (in(gridPassThroughSet(), name)) {
        // TRANSF alone is joined with its line structure; the others are joined without a starting
        // line. Remembering the array lets a following *MOD be appended directly after it.
        c.gridText << passThroughLine(kw, name == "TRANSF");
        remember(c, c.gridText, name);
        c.report("GRID", name, "translated", name == "VATYPE" ? "block geometry type" : "native keyword");
    } else if (name == "VAMOD") {
        c.gridText << passThroughLine(kw, false);
        c.report("GRID", name, "translated", "block volume / area modifiers");
    } else if (name == "NINEPOINT" || name == "NINEPTH") {
        c.gridText << passThroughLine(kw, false);
        c.report("GRID", name, "translated", "nine-point discretisation, Coats-Modine transmissibilities");
    } else if (name == "CORNER-TOL" || name == "PARTOL-TOL") {
        c.report("GRID", name, "ignored",
                 "corner-point tolerance: Zan Suite connects cells by exact face overlaps");
    } else if (name == "MOD") {
        // Three cases follow, in this order: the last array is a block end point held as numbers,
        // it is an array already written to a text stream, or no array directly precedes this
        // keyword.
        auto stored = c.blockEndPoints.find(c.lastArrayName);
        if (!c.lastArrayName.empty() && stored != c.blockEndPoints.end()) {
            std::vector<double>& values = stored->second;
            double x = 0.0;
            // The operator is compared as raw text, not through optionWord, because a lone "*"
            // here means multiplication and is not the star of an option.
            if (tokens.size() == 2 && oneOf(tokens[0].text, {"+", "-", "*", "/", "="}) &&
                isNonEmptyNumber(tokens[1]) && parseNumber(tokens[1], &x)) {
                // The whole array is changed in place: with "* 2" the values 0.2 and 0.3 become
                // 0.4 and 0.6, and with "= 2" both become 2.
                const char op = tokens[0].text[0];
                for (double& v : values)
                    v = op == '+' ? v + x : op == '-' ? v - x : op == '*' ? v * x : op == '/' ? v / x : x;
            } else {
                // Any other form is handed over as a list of ranged edits on the same stored
                // values.
                c.applyModRanges(kw, 0, values, "");
            }
            c.report("ROCKFLUID", "MOD", "translated",
                     "*MOD of a block end-point array (applied before the scaling map)");
        } else if (!c.lastArrayText) {
            c.report("GRID", name, "unsupported", "*MOD without a preceding grid array");
        } else {
            *c.lastArrayText << "*MOD" << joinTokens(tokens, kw.line) << "\n";
            c.report("GRID", name, "translated", "*MOD (array edits applied in order, null blocks skipped)");
        }
    } else if (name == "PINCHOUTARRAY") {
        // A constant 1 pinches out no block, so the array is dropped before any text is written. A
        // constant 0 or a full array goes on to the native keyword.
        if (tokens.size() >= 2 && optionWord(tokens[0]) == "CON") {
            const std::vector<double> values = c.readNumbers(kw, 1);
            if (values.size() == 1 && values[0] == 1.0) {
                c.report("GRID", name, "ignored", "CON 1: no pinched blocks");
                return;
            }
        }
        c.gridText << "*PINCHOUTARRAY" << joinTokens(tokens, std::nullopt) << "\n";
        remember(c, c.gridText, "PINCHOUTARRAY");
        c.report("GRID", name, "translated",
                 "*PINCHOUTARRAY (0 = pinched out: inactive, vertical flow passes through)");
    } else if (name == "END-GRID") {
        c.report("GRID", name, "ignored", "section end");
    } else if (name == "ROCKTYPE" || name == "THTYPE") {
        // Accepted only when the data reduce to exactly one value and that value is 1.
        const std::vector<double> values = c.readNumbers(kw, 0);
        if (values.size() == 1 && values[0] == 1.0)
            c.report("GRID", name, "translated", "single rock type");
        else
            c.report("GRID", name, "unsupported", "several rock / thermal types");
    } else if (name == "ROCKCP") {
        const std::vector<double> values = c.readNumbers(kw, 0);
        // at(0) throws std::out_of_range when no number was given, and readStarsKeyword turns that
        // into an error located at this keyword. The second number is optional and defaults to a
        // slope of 0.
        c.rockHeatCapacity = values.at(0);
        c.rockHeatCapacitySlope = values.size() > 1 ? values[1] : 0.0;
        c.report("GRID", name, "translated", "*SPECROCK (volumetric rock heat capacity, J -> kJ)");
    } else if (oneOf(name, {"THCONR", "THCONW", "THCONO", "THCONG", "THCONS"})) {
        const double v = c.readNumbers(kw, 0).at(0);
        // The last alternative needs no test of its own, because the enclosing condition admits
        // only these five names and THCONS is the one left over.
        double* target = name == "THCONR"   ? &c.thconRock
                         : name == "THCONW" ? &c.thconWater
                         : name == "THCONO" ? &c.thconOil
                         : name == "THCONG" ? &c.thconGas
                                            : &c.thconSolid;
        *target = v;
        c.report("GRID", name, "translated",
                 name == "THCONS" ? "solid-phase conductivity (used only by models with solid components)"
                                  : "*THCONR / *THCONPHASE");
    } else if (name == "THCONMIX") {
        // A keyword without a rule means SIMPLE. thconMixGiven is set in that case too, so it
        // records that the keyword was present, not that a rule was named.
        const std::string rule = tokens.empty() ? "SIMPLE" : optionWord(tokens[0]);
        c.thconMixGiven = true;
        if (rule == "SIMPLE")
            c.thconMixRule = 0;
        else if (rule == "LOG")
            c.thconMixRule = 1;
        else if (rule == "COMPLEX")
            c.thconMixRule = 2;
        else
            c.report("GRID", "THCONMIX " + rule, "unsupported",
                     "obsolete temperature-corrected mixing (*TEMPER); use *COMPLEX");
        // Indexed by the rule number chosen above, so the order must stay 0 SIMPLE, 1 LOG, 2
        // COMPLEX.
        const char* names[] = {"*LINEAR", "*LOG", "*COMPLEX"};
        c.report("GRID", name, "translated", std::string("*THCONMIXRULE ") + names[c.thconMixRule]);
    } else if (name == "HLOSST" || name == "HLOSSTDIFF") {
        c.heatLossText << asWrittenLine(kw);
        c.report("GRID", name, "translated",
                 name == "HLOSST" ? "*HLOSST"
                                  : "*HLOSSTDIFF (heat loss starts above this temperature difference)");
    } else if (name == "HLOSSPROP") {
        c.heatLossText << "*HLOSSPROP";
        // Numbers and option words may alternate freely. In SI each number is divided by a
        // thousand, so 2347000 is written as 2347; in other units it is only reformatted. Words
        // get their star back.
        for (const Token& t : tokens) {
            double v = 0.0;
            if (isNonEmptyNumber(t) && parseNumber(t, &v))
                c.heatLossText << ' ' << formatNumber(c.siUnits ? v * 0.001 : v);
            else
                c.heatLossText << " *" << optionWord(t);
        }
        c.heatLossText << "\n";
        c.report("GRID", name, "translated", "*HLOSSPROP (J -> kJ)");
    }
}

// Takes the context because DTOP depends on the grid kind. The list has to stay in step with the
// branches of readGridAndThermal.
bool isGridOrThermal(const StarsContext& c, const std::string& name) {
    return name == "TITLE1" || name == "INUNIT" || name == "GRID" || (name == "DTOP" && c.radialGrid) ||
           in(gridPassThroughSet(), name) ||
           oneOf(name, {"VAMOD",  "NINEPOINT",     "NINEPTH",  "CORNER-TOL", "PARTOL-TOL",
                        "MOD",    "PINCHOUTARRAY", "END-GRID", "ROCKTYPE",   "THTYPE",
                        "ROCKCP", "THCONR",        "THCONW",   "THCONO",     "THCONG",
                        "THCONS", "THCONMIX",      "HLOSST",   "HLOSSTDIFF", "HLOSSPROP"});
}

// MODEL, COMPNAME, viscosity data and the component property keywords.
void readComponentModel(StarsContext& c, const Keyword& kw) {
    const std::string& name = kw.name;
    const auto& tokens = kw.tokens;
    if (name == "MODEL") {
        // The counts are appended in deck order. The *INCOMP branch of readRecurrent later tests
        // how many there are, not only their values.
        for (double v : c.readNumbers(kw, 0)) c.modelCounts.push_back(c.integerValue(kw, v));
    } else if (name == "COMPNAME") {
        // The number of names gathered here sets the column count of *VISCTABLE and decides in
        // dispatch how the MFRAC keywords are treated, so *COMPNAME must come before both.
        for (const Token& t : tokens) c.componentNames.push_back(t.text);
    } else if (name == "VISCTYPE") {
        c.componentText << "*VISCTYPE" << joinTokens(tokens, std::nullopt) << "\n";
        if (tokens.empty()) {
            c.report("MODEL", name, "unsupported", "*VISCTYPE without a key");
            return;
        }
        c.viscTypeGiven = true;
        // Stays in force until the next *VISCTYPE: the viscosity coefficients and tables that
        // follow are stored under this type.
        c.currentViscType = c.integerAt(kw, 0);
        // "2 COPY 1" starts type 2 with the data type 1 holds at this moment; later changes to
        // type 1 do not carry over. The source is copied to a local first, so creating the target
        // entry cannot disturb it.
        if (tokens.size() >= 3 && optionWord(tokens[1]) == "COPY") {
            const int source = c.integerAt(kw, 2);
            const ViscTypeInput copy = c.viscTypes[source];
            c.viscTypes[c.currentViscType] = copy;
        } else {
            // The bare subscript is evaluated for its effect: the type gets an entry even if no
            // data follow, and an entry that already exists keeps its contents.
            c.viscTypes[c.currentViscType];
        }
        c.report("MODEL", name, "translated", "viscosity type = PVT region with its oil viscosity table");
    } else if (oneOf(name, {"AVISC", "BVISC", "AVG", "BVG"})) {
        c.componentText << passThroughLine(kw, true);
        // The coefficients belong to the type selected by the last *VISCTYPE. The list is
        // replaced, not extended, so repeating a keyword for the same type keeps only its last
        // values.
        ViscTypeInput& type = c.viscTypes[c.currentViscType];
        std::vector<double>& list = name == "AVISC"   ? type.avisc
                                    : name == "BVISC" ? type.bvisc
                                    : name == "AVG"   ? type.avg
                                                      : type.bvg;
        list = c.readNumbers(kw, 0);
        c.componentLines.push_back("*" + name + tokensText(tokens));
    } else if (name == "VSTYPE") {
        // Written to the grid text under its native name rather than to the component text,
        // because it is an array with one entry per block; a following *MOD therefore lands there
        // as well.
        c.gridText << "*PTYPE" << joinTokens(tokens, std::nullopt) << "\n";
        remember(c, c.gridText, "PTYPE");
        c.report("MODEL", name, "translated", "*PTYPE (viscosity type per block)");
    } else if (in(componentPropertySet(), name)) {
        c.componentText << passThroughLine(kw, true);
        // The temperature check below is written as a negated "within range", so a NaN fails it
        // too; a plain "greater than" test would let NaN through.
        std::vector<double> values = c.readNumbers(kw, 0);
        // The steam model's viscosity table runs from the surface temperature in steps of one
        // degree: a reference temperature of 1e300 asked for billions of rows.
        if (name == "TSURF" || name == "TEMR")
            for (double v : values)
                if (!(std::fabs(v) <= 1e4))
                    c.fail(kw, ": a temperature of " + platform::formatDouble(v, "%g") +
                                   " degrees lies outside the physical range (-10000 to 10000)");
        // Only the names KV1 to KV5 have this shape in the group. One non-zero coefficient is
        // enough; lists made up of zeros leave the flag alone. *INCOMP and MFRAC_OIL rely on the
        // flag, so these keywords must be read before them.
        if (name.size() == 3 && name.compare(0, 2, "KV") == 0)
            for (double v : values)
                if (v != 0.0) c.kValuesGiven = true;
        // The numbers are moved out here, so every check on them has to stay above this line.
        c.componentProperties[name] = std::move(values);
        c.componentLines.push_back("*" + name + tokensText(tokens));
    } else if (name == "VISCTABLE") {
        c.componentText << "*VISCTABLE" << joinTokens(tokens, kw.line) << "\n";
        for (const Token& t : tokens)
            if (optionWord(t) == "ATPRES") c.viscTableAtPres = true;
        // With ATPRES the table goes on as text only, and the numeric table of the current type is
        // not filled.
        if (c.viscTableAtPres) return;
        const std::vector<double> values = c.readNumbers(kw, 0);
        // Each row is a temperature followed by one viscosity per component. Two components give a
        // width of 3, so 12 values make 4 rows and 13 are refused. Without names the width would
        // be 1 and any count would divide evenly, hence the separate test for an empty name list.
        const std::size_t width = c.componentNames.size() + 1;
        if (c.componentNames.empty() || values.size() % width != 0)
            c.fail(kw, " needs one column per component plus temperature (COMPNAME first)");
        Table& table = c.viscTypes[c.currentViscType].table;
        // A new table for the same viscosity type replaces the earlier one.
        table.clear();
        for (std::size_t i = 0; i < values.size(); i += width)
            table.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(i),
                               values.begin() + static_cast<std::ptrdiff_t>(i + width));
    }
}

bool isComponentModel(const std::string& name) {
    return oneOf(name,
                 {"MODEL", "COMPNAME", "VISCTYPE", "AVISC", "BVISC", "AVG", "BVG", "VSTYPE", "VISCTABLE"}) ||
           in(componentPropertySet(), name);
}

// *RPT selects a rock type, and the saturation and temperature tables after it are stored under
// that number, so the order of the deck decides where a table belongs.
void readRockFluid(StarsContext& c, const Keyword& kw) {
    const std::string& name = kw.name;
    const auto& tokens = kw.tokens;
    if (name == "ROCKFLUID") return;
    if (name == "RPT") {
        // A *RPT without a number means rock type 1.
        const int r = tokens.empty() ? 1 : c.integerAt(kw, 0);
        c.currentRockType = r;
        // A deck may return to a rock type it has already named; the list holds each number once,
        // in the order of first mention.
        bool known = false;
        for (int t : c.rockTypes) known = known || t == r;
        if (!known) c.rockTypes.push_back(r);
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::string word = optionWord(tokens[i]);
            if (word == "COPY" && i + 1 < tokens.size()) {
                const int s = c.integerAt(kw, i + 1);
                // "2 COPY 1" gives type 2 its own copies of what type 1 holds so far, so tables
                // read later for either type do not affect the other. The temporaries are complete
                // before the target is assigned, which also makes copying a type onto itself
                // harmless.
                c.waterOilTables[r] = Table(c.waterOilTables[s]);
                c.liquidGasTables[r] = Table(c.liquidGasTables[s]);
                c.krTempText[r] = std::string(c.krTempText[s]);
                // Steps over the source number; otherwise the loop would take it for an option
                // word and report it as unsupported.
                ++i;
                // An optional second number names the interpolation set, as in "2 COPY 1 1". It is
                // consumed here for the same reason as the source number.
                if (i + 1 < tokens.size() && isNonEmptyNumber(tokens[i + 1])) {
                    ++i;
                    if (c.integerAt(kw, i) != 1)
                        c.report("ROCKFLUID", "RPT COPY set", "unsupported",
                                 "copy of an interpolation set other than 1");
                }
                c.report("ROCKFLUID", "RPT COPY", "translated",
                         "rock type initialised from another rock type");
            } else if (word != "WATWET") {
                c.report("ROCKFLUID", "RPT " + word, "unsupported", "only water-wet tables are translated");
            }
        }
        // The tables that follow go to the same stream, so this line has to be written before them
        // to tie them to their rock type.
        c.mechanismText << "*RPT " << r << "\n";
        c.report("ROCKFLUID", name, "translated", "*RPT");
    } else if (name == "SWT" || name == "SLT" || name == "SGT") {
        c.mechanismText << "*" << name << "\n";
        Table table = c.readTable(kw);
        // Written out before the table is moved into the map below, since it is no longer usable
        // afterwards.
        writeTableRows(c.mechanismText, table);
        if (name == "SGT") c.report("ROCKFLUID", name, "unsupported", "*SGT tables");
        (name == "SWT" ? c.waterOilTables : c.liquidGasTables)[c.currentRockType] = std::move(table);
        c.report("ROCKFLUID", name, "translated", "native (INT entries interpolated linearly in saturation)");
    } else if (name == "KRTEMTAB") {
        std::vector<std::string> columns;
        std::size_t first = 0;
        // The words before the first number are the column names, and first ends up at the start
        // of the data. If there are no numbers, it stops at the end of the tokens.
        while (first < tokens.size() && !isNonEmptyNumber(tokens[first]))
            columns.push_back(optionWord(tokens[first++]));
        std::string block = "*KRTEMP";
        for (const std::string& col : columns) block += " " + col;
        block += "\n";
        const std::vector<double> values = c.readNumbers(kw, first);
        // The temperature takes one column more than the names. Two names give a width of 3, so
        // the six values 20 0.2 0.3 200 0.25 0.2 become the rows 20 0.2 0.3 and 200 0.25 0.2.
        const std::size_t width = columns.size() + 1;
        for (std::size_t i = 0; i + width <= values.size(); i += width) {
            block += " ";
            for (std::size_t j = 0; j < width; ++j) block.append(" ").append(formatNumber(values[i + j]));
            block += "\n";
        }
        // Kept per rock type besides being written, so that a later *RPT COPY can hand it on.
        c.krTempText[c.currentRockType] = block;
        c.mechanismText << block;
        c.report("ROCKFLUID", name, "translated", "*KRTEMP (temperature-dependent end points)");
    } else if (name == "KRTYPE") {
        c.rockFluidText << "*RTYPE" << joinTokens(tokens, std::nullopt) << "\n";
        remember(c, c.rockFluidText, "RTYPE");
        c.report("ROCKFLUID", name, "translated", "*RTYPE");
    } else if (in(blockEndPointSet(), name)) {
        // BSWR and BSWCON share one entry, so whichever comes later in the deck replaces the
        // other.
        const std::string key = name == "BSWR" ? "BSWCON" : name;
        c.blockEndPoints[key] = c.readGridArray(kw);
        // Only the name is recorded, and it is the stored key rather than the keyword, so that
        // *MOD finds the array in blockEndPoints. lastArrayText stays null because no text was
        // written.
        c.lastArrayName = key;
        c.report("ROCKFLUID", name, "translated", "block end point -> two-point end-point scaling");
    }
}

bool isRockFluid(const std::string& name) {
    return oneOf(name, {"ROCKFLUID", "RPT", "SWT", "SLT", "SGT", "KRTEMTAB", "KRTYPE"}) ||
           in(blockEndPointSet(), name);
}

void readInitial(StarsContext& c, const Keyword& kw) {
    const std::string& name = kw.name;
    const auto& tokens = kw.tokens;
    if (name == "INITIAL") return;
    if (name == "VERTICAL") {
        // Without a mode the block centre is assumed, and any mode other than OFF or DEPTH_AVE is
        // also written as *BLOCK_CENTER.
        const std::string mode = tokens.empty() ? "BLOCK_CENTER" : optionWord(tokens[0]);
        if (mode == "OFF") {
            c.initialText << "*USER_INPUT\n";
            c.report("INITIAL", "VERTICAL OFF", "translated",
                     "*USER_INPUT (pressure and saturations from the arrays)");
        } else {
            // The *PRES branch below depends on this flag, so *VERTICAL has to be read before the
            // pressure array.
            c.verticalEquilibrium = true;
            c.initialText << "*VERTICAL " << (mode == "DEPTH_AVE" ? "*DEPTH_AVE" : "*BLOCK_CENTER")
                          << " *WATER_OIL\n";
            c.report("INITIAL", "VERTICAL " + mode, "translated",
                     mode == "DEPTH_AVE" ? "saturations averaged over the block's vertical extent" : "");
        }
    } else if (name == "INITREGION") {
        const int n = c.integerAt(kw, 0);
        if (n > 1) c.initialText << "*EQUILREG " << n << "\n";
        c.report("INITIAL", name, "translated", "*EQUILREG (equilibration region)");
    } else if (name == "INTYPE") {
        c.initialText << "*EQLTYPE" << joinTokens(tokens, std::nullopt) << "\n";
        remember(c, c.initialText, "EQLTYPE");
        c.report("INITIAL", name, "translated", "*EQLTYPE (equilibration region per block)");
    } else if (oneOf(name, {"REFPRES", "REFDEPTH", "DWOC", "DGOC"})) {
        c.initialText << asWrittenLine(kw);
        c.report("INITIAL", name, "translated", "native");
    } else if (oneOf(name, {"SO", "SW", "SG"})) {
        if (name == "SG")
            c.report("INITIAL", name, "unsupported", "initial gas saturation in a water + dead-oil model");
        c.initialText << passThroughLine(kw, false);
        remember(c, c.initialText, name);
        c.report("INITIAL", name, "translated",
                 "saturations from the array (override of the equilibrium values)");
    } else if (name == "PRES") {
        // Without vertical equilibrium the array is the initial pressure and is passed on; with it
        // the array is dropped and only reported.
        if (!c.verticalEquilibrium) {
            c.initialText << "*PRES" << joinTokens(tokens, std::nullopt) << "\n";
            remember(c, c.initialText, "PRES");
            c.report("INITIAL", name, "translated", "native (*USER_INPUT)");
        } else {
            c.report("INITIAL", name, "ignored",
                     "STARS: with *VERTICAL *DEPTH_AVE the *PRES array is ignored");
        }
    } else if (name == "TEMP") {
        // "CON 90" is reduced to the single number 90 and writes no text. Any other form, or a
        // constant that does not yield exactly one value, is passed on as an array.
        if (tokens.size() >= 2 && optionWord(tokens[0]) == "CON") {
            const std::vector<double> values = c.readNumbers(kw, 1);
            if (values.size() == 1) {
                c.initialTemperature = values[0];
                c.report("INITIAL", name, "translated", "uniform initial temperature");
                return;
            }
        }
        c.initialText << "*TEMPER" << joinTokens(tokens, std::nullopt) << "\n";
        remember(c, c.initialText, "TEMPER");
        // Overwrites a uniform temperature read earlier, so that it does not stand beside the
        // array just written.
        c.initialTemperature = -1e30;
        c.report("INITIAL", name, "translated", "*TEMPER grid array");
    } else if (name == "MFRAC_OIL") {
        // Reached only with two component names or fewer, since dispatch takes the keyword itself
        // when there are more.
        c.oilCompositionGiven = true;
        if (tokens.size() >= 3) {
            // Reading starts at the third token, after the component name and CON: 'OIL' CON 1
            // yields the single value 1. With two components that says the oil is one pure
            // component, and it needs native text only if K-values are in use.
            const std::vector<double> values = c.readNumbers(kw, 2);
            if (c.componentNames.size() == 2 && values.size() == 1 && values[0] == 1.0) {
                if (c.kValuesGiven) c.initialText << passThroughLine(kw, false);
                c.report("INITIAL", name, "translated", "single oleic component (mole fraction 1)");
                return;
            }
        }
        if (c.kValuesGiven) {
            c.initialText << passThroughLine(kw, false);
            c.report("INITIAL", name, "translated", "native");
        } else {
            c.report("INITIAL", name, "unsupported",
                     "oil-phase composition of a multi-component oil without K-values");
        }
    }
}

// MFRAC_WAT and MFRAC_GAS are absent: dispatch handles them when there are more than two
// components, and otherwise they end in its unsupported row.
bool isInitial(const std::string& name) {
    return oneOf(name, {"INITIAL", "VERTICAL", "INITREGION", "INTYPE", "REFPRES", "REFDEPTH", "DWOC", "DGOC",
                        "SO", "SW", "SG", "PRES", "TEMP", "MFRAC_OIL"});
}

// Only DTMAX and ISOTHERMAL change the context; everything else sent here gets an "ignored" row.
void readNumerical(StarsContext& c, const Keyword& kw) {
    if (kw.name == "NUMERICAL") return;
    if (kw.name == "DTMAX") {
        c.dtMax = c.readNumbers(kw, 0).at(0);
    } else if (kw.name == "ISOTHERMAL") {
        c.isothermal = true;
        c.report("NUMERICAL", kw.name, "translated", "isothermal component model *MODEL *STARSCHEM");
    } else {
        c.report("NUMERICAL", kw.name, "ignored",
                 "Zan Suite uses its own primary variables, Newton and time-step control");
    }
}

// The prefix test covers the six UHTRAREA keywords, one for each direction and sign. compare with
// a start of 0 also works on names shorter than eight characters, which simply do not match.
bool isHeater(const std::string& name) {
    return name == "HEATR" || name == "UHTR" || name.compare(0, 8, "UHTRAREA") == 0;
}

// Run keywords are appended to one stream in deck order, so dates, wells and operating changes
// keep their sequence.
void readRecurrent(StarsContext& c, const Keyword& kw) {
    const std::string& name = kw.name;
    const auto& tokens = kw.tokens;
    if (name == "RUN") {
        // Writes no text itself. From here on *PHWELLBORE is accepted, and some output options are
        // reported under RUN instead of I/O.
        c.inRunSection = true;
    } else if (name == "INCOMP") {
        const std::string phase = tokens.empty() ? std::string() : optionWord(tokens[0]);
        std::vector<double> numbers;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            double v = 0.0;
            if (isNonEmptyNumber(tokens[i]) && parseNumber(tokens[i], &v)) numbers.push_back(v);
        }
        // Pure water means the phase WATER with no fractions at all, or with a first fraction of 1
        // and zeros after it. "WATER 1 0 0" becomes the short form, while "WATER 0.9 0.1" does
        // not.
        bool pureWater = phase == "WATER" && (numbers.empty() || numbers[0] == 1.0);
        for (std::size_t i = 1; pureWater && i < numbers.size(); ++i) pureWater = numbers[i] == 0.0;
        if (pureWater)
            c.runText << "*INCOMP *WATER\n";
        else if (!c.kValuesGiven && c.modelCounts.size() != 4)
            c.report("RUN", "INCOMP " + phase, "unsupported",
                     "injected stream other than water in a water + dead-oil model");
        else
            c.runText << "*INCOMP" << joinTokens(tokens, std::nullopt) << "\n";
        c.report("RUN", name, "translated", "*INCOMP");
    } else if (isHeater(name)) {
        const bool ijk = !tokens.empty() && optionWord(tokens[0]) == "IJK";
        c.runText << "*" << name;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            // A new deck line starts a new output line, so the row structure of the heater data
            // survives.
            c.runText << (i > 0 && tokens[i].line != tokens[i - 1].line ? "\n " : " ");
            // In the IJK form the last token on each deck line is the heater value and the ones
            // before it are block indices or ranges. For "1 1 1:5 4000" the first three are copied
            // as written and only 4000 goes through heaterValue.
            const bool last = i + 1 == tokens.size() || tokens[i + 1].line != tokens[i].line;
            // Tested first because IJK often stands alone on its line, where it would otherwise
            // count as that line's last token and be treated as a value.
            if (i == 0 && !isNonEmptyNumber(tokens[0]))
                c.runText << "*" << optionWord(tokens[0]);
            else if (ijk && !last)
                c.runText << tokens[i].text;
            else
                c.runText << c.heaterValue(tokens[i]);
        }
        c.runText << "\n";
        c.report("RUN", name, "translated", c.siUnits ? "heater (J -> kJ)" : "heater");
    } else if (name == "PHWELLBORE") {
        c.runText << "*PHWELLBORE";
        int current = kw.line;
        // The last option word seen, which decides whether the numbers after it are scaled. It is
        // empty before the first word, so leading numbers stay unscaled.
        std::string recent;
        for (const Token& t : tokens) {
            if (t.line != current) {
                c.runText << "\n ";
                current = t.line;
            }
            double v = 0.0;
            if (isNonEmptyNumber(t) && parseNumber(t, &v)) {
                // In SI, every number after a word beginning with COND or after HCAPFORM is
                // divided by a thousand, so 150000 becomes 150. This lasts until the next word;
                // lengths, radii and other numbers pass unchanged.
                const bool heat = c.siUnits && (recent.compare(0, 4, "COND") == 0 || recent == "HCAPFORM");
                c.runText << ' ' << formatNumber(heat ? v * 0.001 : v);
            } else {
                recent = optionWord(t);
                c.runText << " *" << recent;
            }
        }
        c.runText << "\n";
        c.report("RUN", name, "translated", "*PHWELLBORE *SAMODEL (semi-analytical wellbore; J -> kJ)");
    } else if (name == "INJECTOR") {
        bool weighted = false;
        // Quoted tokens are skipped so that a well that happens to be named like one of these
        // options is not taken for it. If neither option is present, UNWEIGHT is written out right
        // after the keyword.
        for (const Token& t : tokens)
            if (!t.quoted && (optionWord(t) == "MOBWEIGHT" || optionWord(t) == "UNWEIGHT")) weighted = true;
        if (!weighted) {
            c.runText << "*INJECTOR *UNWEIGHT" << joinTokens(tokens, kw.line) << "\n";
            c.report("RUN", name, "translated", "*INJECTOR *UNWEIGHT (STARS default)");
        } else {
            c.runText << passThroughLine(kw, true);
            c.report("RUN", name, "translated", "native");
        }
    } else {
        c.runText << passThroughLine(kw, true);
        c.report("RUN", name, "translated", "native");
    }
}

// Declared ahead so that readStarsKeyword can call it. The unnamed namespace opened again further
// down is the same one within this source file, so the definition there matches this declaration.
void dispatch(StarsContext& c, const Keyword& kw);

}  // namespace

// Entry point for one keyword. Keywords must be passed in deck order, because the readers keep
// state in the context: units, grid kind, current rock and viscosity type, and the last array.
void readStarsKeyword(StarsContext& c, const Keyword& kw) {
    // Integer and range conversions of the standard library carry no location: they are located
    // at the keyword here.
    try {
        dispatch(c, kw);
    } catch (const std::logic_error& e) {
        const std::string message = e.what();
        // rfind with position 0 is a "starts with" test. A message that already begins with the
        // source path and a colon has its location, so it is passed on unchanged as a runtime
        // error; any other, such as one from at(), gets the keyword's location through c.fail.
        if (message.rfind(c.sourcePath + ":", 0) == 0) throw std::runtime_error(message);
        c.fail(kw, ": a value is missing, or a number or integer is malformed");
    }
}

namespace {

// The first matching group wins, so the order of the tests is part of the behaviour: the MFRAC
// case for more than two components, for example, must stay ahead of isInitial, which also accepts
// MFRAC_OIL.
void dispatch(StarsContext& c, const Keyword& kw) {
    const std::string& name = kw.name;
    // A *MOD applies only to the array directly before it, so any other keyword clears the record,
    // and the readers set it again for arrays. Several *MOD keywords in a row all edit the same
    // array.
    if (name != "MOD") {
        c.lastArrayText = nullptr;
        c.lastArrayName.clear();
    }
    if (in(componentDataSet(), name)) {
        c.starsChem = true;
        c.componentText << passThroughLine(kw, true);
        c.report("MODEL", name, "translated", "*MODEL *STARSCHEM component data");
    } else if (in(mechanismSet(), name)) {
        c.starsChem = true;
        c.mechanismText << passThroughLine(kw, true);
        c.report("ROCKFLUID", name, "translated", "*MODEL *STARSCHEM mechanism");
    } else if ((name == "MFRAC_WAT" || name == "MFRAC_GAS" || name == "MFRAC_OIL") &&
               c.componentNames.size() > 2) {
        // Set here as well because this branch bypasses readInitial, which would otherwise record
        // it.
        if (name == "MFRAC_OIL") c.oilCompositionGiven = true;
        c.initialText << passThroughLine(kw, false);
        c.report("INITIAL", name, "translated", "initial phase composition (mole fractions)");
    } else if (in(outputSet(), name)) {
        // Both outcomes are "ignored"; only the section and wording of the report row differ.
        if (c.inRunSection && oneOf(name, {"WSRF", "OUTSRF", "OUTPRN", "WPRN"}))
            c.report("RUN", name, "ignored", "output option");
        else
            c.report("I/O", name, "ignored",
                     "output / dimensioning / reporting option (Zan Suite writes its own output)");
    } else if (isGridOrThermal(c, name)) {
        readGridAndThermal(c, kw);
    } else if (isComponentModel(name)) {
        readComponentModel(c, kw);
    } else if (isRockFluid(name)) {
        readRockFluid(c, kw);
    } else if (isInitial(name)) {
        readInitial(c, kw);
    } else if (name == "NUMERICAL" || name == "DTMAX" || in(numericalSet(), name) || name == "ISOTHERMAL") {
        // A *PHWELLBORE before *RUN matches nothing here and falls through to the unsupported row.
        readNumerical(c, kw);
    } else if (name == "RUN" || name == "INCOMP" || isHeater(name) ||
               (name == "PHWELLBORE" && c.inRunSection) || in(recurrentSet(), name)) {
        readRecurrent(c, kw);
    } else {
        // The last resort, which makes sure that a keyword unknown to every group still shows up
        // in the report.
        c.report("?", name, "unsupported", "STARS keyword not translated yet");
    }
}

}  // namespace

}  // namespace zan::deckimport::cmg
