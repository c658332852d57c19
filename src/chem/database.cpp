#include "chem/database.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

namespace zan::chem {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string withoutDash(const std::string& word) {
    return !word.empty() && word[0] == '-' ? word.substr(1) : word;
}

enum BlockKind { kNone = 0, kSkipped = 9, kPitzer = 8 };

const std::map<std::string, int>& blockTable() {
    static const std::map<std::string, int> table = {
        {"SOLUTION_MASTER_SPECIES", 1}, {"SOLUTION_SPECIES", 2}, {"PHASES", 3},
        {"EXCHANGE_MASTER_SPECIES", 4}, {"EXCHANGE_SPECIES", 5}, {"SURFACE_MASTER_SPECIES", 6},
        {"SURFACE_SPECIES", 7},         {"PITZER", 8},
    };
    return table;
}

const std::set<std::string>& skippedKeywords() {
    static const std::set<std::string> names = {
        "SIT",
        "RATES",
        "MEAN_GAMMAS",
        "LLNL_AQUEOUS_MODEL_PARAMETERS",
        "GAS_BINARY_PARAMETERS",
        "ISOTOPES",
        "ISOTOPE_ALPHAS",
        "ISOTOPE_RATIOS",
        "CALCULATE_VALUES",
        "NAMED_EXPRESSIONS",
        "DATABASE",
        "KNOBS",
        "PRINT",
        "SOLUTION",
        "SOLUTION_SPREAD",
        "EQUILIBRIUM_PHASES",
        "EXCHANGE",
        "SURFACE",
        "GAS_PHASE",
        "KINETICS",
        "REACTION",
        "REACTION_TEMPERATURE",
        "REACTION_PRESSURE",
        "SELECTED_OUTPUT",
        "USER_PUNCH",
        "USER_PRINT",
        "USER_GRAPH",
        "TRANSPORT",
        "ADVECTION",
        "MIX",
        "USE",
        "SAVE",
        "TITLE",
        "COPY",
        "DELETE",
        "DUMP",
        "INCREMENTAL_REACTIONS",
        "INVERSE_MODELING",
        "SOLID_SOLUTIONS",
        "EXCHANGE_SPECIES_X",
    };
    return names;
}

const std::set<std::string>& pitzerParameters() {
    static const std::set<std::string> names = {"B0",     "B1",   "B2", "C0",  "THETA",  "PSI",
                                                "LAMBDA", "ZETA", "MU", "ETA", "ALPHAS", "APHI"};
    return names;
}

bool pitzerFlag(const std::vector<std::string>& words) {
    if (words.size() < 2) return true;
    const std::string v = lower(words[1]);
    return !(v == "false" || v == "f" || v == "0" || v == "no");
}

// The state of one parse: current block, pending entry and skipped block in progress.
class Reader {
  public:
    explicit Reader(Database& db) : db_(db) {}

    void run(std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ++lineNo_;
            try {
                readLine(text.substr(start, end - start));
            } catch (const std::runtime_error& e) {
                // The line's errors name the database and the line: "<source>:<line>: phreeqc: ...".
                const std::string place = db_.source.empty() ? "line " + std::to_string(lineNo_)
                                                             : db_.source + ":" + std::to_string(lineNo_);
                throw std::runtime_error(place + ": " + e.what());
            }
            start = end + 1;
        }
        finishEntry();
        finishSkipped();
        std::vector<ReactionDef> kept;
        for (ReactionDef& p : db_.phases)
            if (!p.reactants.empty()) kept.push_back(std::move(p));
        db_.phases = std::move(kept);
    }

  private:
    void readLine(std::string_view raw) {
        const std::string_view cut = raw.substr(0, raw.find('#'));
        const std::string line = trimText(cut);
        if (line.empty()) return;
        const std::vector<std::string> words = splitWords(line);
        if (words.empty()) return;
        if (cut[0] != ' ' && cut[0] != '\t' && keywordLine(words[0])) return;
        dataLine(line, words);
    }

    bool keywordLine(const std::string& first) {
        const std::string key = upper(first);
        const auto& table = blockTable();
        if (auto it = table.find(key); it != table.end()) {
            finishEntry();
            finishSkipped();
            kind_ = it->second;
            pitzerParameter_.clear();
            switch (kind_) {
                case 2:
                    list_ = &db_.solutionSpecies;
                    break;
                case 3:
                    list_ = &db_.phases;
                    break;
                case 5:
                    list_ = &db_.exchangeSpecies;
                    break;
                case 7:
                    list_ = &db_.surfaceSpecies;
                    break;
                default:
                    list_ = nullptr;
                    break;
            }
            return true;
        }
        if (key == "END") {
            finishEntry();
            finishSkipped();
            return true;
        }
        if (skippedKeywords().count(key) != 0) {
            finishEntry();
            finishSkipped();
            list_ = nullptr;
            skipped_ = SkippedBlock{first, lineNo_, 1};
            skipping_ = true;
            kind_ = kSkipped;
            return true;
        }
        return false;
    }

    void dataLine(const std::string& line, const std::vector<std::string>& words) {
        switch (kind_) {
            case 1:
                masterLine(words, db_.solutionMasterSpecies);
                break;
            case 4:
                masterLine(words, db_.exchangeMasterSpecies);
                break;
            case 6:
                masterLine(words, db_.surfaceMasterSpecies);
                break;
            case 2:
            case 5:
            case 7:
                speciesLine(line, words);
                break;
            case 3:
                phaseLine(line, words);
                break;
            case kPitzer:
                pitzerLine(line, words);
                break;
            case kSkipped:
                if (skipping_) ++skipped_.lines;
                break;
            default:
                break;
        }
    }

    void masterLine(const std::vector<std::string>& words, std::vector<MasterSpecies>& out) {
        if (words.size() < 2) return;
        MasterSpecies m;
        m.element = words[0];
        m.species = words[1];
        m.line = lineNo_;
        if (words.size() > 2 && isNumber(words[2])) m.alkalinity = toNumber(words[2]);
        if (words.size() > 3) m.gfwFormula = words[3];
        if (words.size() > 4 && isNumber(words[4])) {
            m.gfw = toNumber(words[4]);
            m.hasGfw = true;
        }
        out.push_back(std::move(m));
    }

    // Parses the equation before the first ';' into the entry and applies the rest as options.
    void equationLine(const std::string& line, ReactionDef& entry) {
        const std::size_t semi = line.find(';');
        parseEquation(std::string_view(line).substr(0, semi), entry.reactants, entry.products);
        if (semi != std::string::npos)
            applySpeciesOptions(db_, entry, std::string_view(line).substr(semi + 1));
    }

    void speciesLine(const std::string& line, const std::vector<std::string>& words) {
        if (pending_ && isSpeciesOption(words[0])) {
            applySpeciesOptions(db_, entry_, line);
        } else if (line.find('=') != std::string::npos) {
            finishEntry();
            startEntry();
            equationLine(line, entry_);
        }
    }

    void phaseLine(const std::string& line, const std::vector<std::string>& words) {
        if (pending_ && isSpeciesOption(words[0])) {
            applySpeciesOptions(db_, entry_, line);
        } else if (line.find('=') != std::string::npos) {
            if (!pending_) {
                throw std::runtime_error("phreeqc: phase equation without a name at line " +
                                         std::to_string(lineNo_));
            }
            equationLine(line, entry_);
        } else {
            finishEntry();
            startEntry();
            entry_.name = words[0];
            if (words.size() > 1) entry_.nameExtra = words[1];
        }
    }

    void pitzerLine(const std::string& line, const std::vector<std::string>& words) {
        if (words[0][0] != '-') {
            if (pitzerParameter_.empty()) return;
            PitzerEntry e;
            e.parameter = pitzerParameter_;
            e.line = lineNo_;
            std::size_t i = 0;
            while (i < words.size() && !isNumber(words[i])) e.species.push_back(words[i++]);
            for (std::size_t k = 0; k < 6 && i < words.size(); ++k, ++i) e.coef[k] = toNumber(words[i]);
            if (!e.species.empty()) db_.pitzer.push_back(std::move(e));
            return;
        }
        std::string name = upper(words[0].substr(1));
        if (name == "MACINNES" || name == "USE_ETHETA" || name == "REDOX") {
            const bool value = pitzerFlag(words);
            if (name == "MACINNES") {
                db_.hasMacInnes = true;
                db_.macInnes = value;
            } else if (name == "USE_ETHETA") {
                db_.hasUseEtheta = true;
                db_.useEtheta = value;
            } else {
                db_.hasRedox = true;
                db_.redox = value;
            }
            pitzerParameter_.clear();
            return;
        }
        if (name == "LAMDA") name = "LAMBDA";
        if (pitzerParameters().count(name) != 0) {
            pitzerParameter_ = name;
            return;
        }
        ++db_.pitzerOtherCounts[name];
        db_.pitzerOtherLines[name] = line;
        pitzerParameter_.clear();
    }

    void startEntry() {
        entry_ = ReactionDef{};
        entry_.line = lineNo_;
        pending_ = true;
    }

    void finishEntry() {
        if (!pending_) return;
        if (entry_.name.empty() && !entry_.products.empty()) entry_.name = entry_.products.front().species;
        if (list_ != nullptr) list_->push_back(std::move(entry_));
        entry_ = ReactionDef{};
        pending_ = false;
    }

    void finishSkipped() {
        if (!skipping_) return;
        db_.skippedBlocks.push_back(std::move(skipped_));
        skipped_ = SkippedBlock{};
        skipping_ = false;
    }

    Database& db_;
    int lineNo_ = 0;
    int kind_ = kNone;
    std::vector<ReactionDef>* list_ = nullptr;
    ReactionDef entry_;
    bool pending_ = false;
    std::string pitzerParameter_;
    SkippedBlock skipped_;
    bool skipping_ = false;
};

constexpr double kRln10 = 0.019145304272717593;  // R ln 10 in kJ/(mol K), R = 0.0083147
constexpr double kTref = 298.15;

}  // namespace

double ReactionData::analyticLogK(double T) const {
    if (!hasAnalytic) return logK;
    const auto& a = analytic;
    return a[0] + a[1] * T + a[2] / T + a[3] * std::log10(T) + a[4] / (T * T) + a[5] * T * T;
}

double ReactionData::vantHoffLogK(double T) const {
    if (!hasDeltaH) return logK;
    return logK - (deltaH / kRln10) * (1.0 / T - 1.0 / kTref);
}

double ReactionData::logKAt(double T) const {
    if (hasAnalytic) return analyticLogK(T);
    if (hasDeltaH) return vantHoffLogK(T);
    return logK;
}

std::string ReactionData::logKModel() const {
    if (hasAnalytic) return "analytic";
    if (hasDeltaH) return "vant_hoff";
    return "constant";
}

double PitzerEntry::valueAt(double T) const {
    const auto& a = coef;
    return a[0] + a[1] * (1.0 / T - 1.0 / kTref) + a[2] * std::log(T / kTref) + a[3] * (T - kTref) +
           a[4] * (T * T - kTref * kTref) + a[5] * (1.0 / (T * T) - 1.0 / (kTref * kTref));
}

const ReactionDef* Database::findSpecies(const std::string& name) const {
    for (const auto* list : {&solutionSpecies, &exchangeSpecies, &surfaceSpecies})
        for (const ReactionDef& e : *list)
            if (e.name == name) return &e;
    return nullptr;
}

const ReactionDef* Database::findPhase(const std::string& name) const {
    for (auto it = phases.rbegin(); it != phases.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

bool isSpeciesOption(std::string_view word) {
    static const std::set<std::string> names = {"log_k",
                                                "logk",
                                                "delta_h",
                                                "deltah",
                                                "analytical_expression",
                                                "analytical",
                                                "analytic",
                                                "a_e",
                                                "ae",
                                                "gamma",
                                                "llnl_gamma",
                                                "co2_llnl_gamma",
                                                "no_check",
                                                "mass_balance",
                                                "mole_balance",
                                                "vm",
                                                "t_c",
                                                "p_c",
                                                "omega",
                                                "viscosity",
                                                "dw",
                                                "add_logk",
                                                "add_log_k",
                                                "add_constant",
                                                "cd_music",
                                                "millero",
                                                "phase_name",
                                                "temperature",
                                                "temperatures",
                                                "pressure",
                                                "dh_a",
                                                "dh_b",
                                                "bdot",
                                                "epsilon"};
    const std::string name = lower(withoutDash(std::string(word)));
    return !name.empty() && names.count(name) != 0;
}

void applySpeciesOptions(Database& db, ReactionDef& entry, std::string_view text) {
    ReactionData& d = entry.data;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string piece = trimText(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        const std::vector<std::string> w = splitWords(piece);
        if (w.empty() || w[0] == "-") continue;
        const std::string name = lower(withoutDash(w[0]));
        if (name == "log_k" || name == "logk") {
            if (w.size() < 2) throw std::runtime_error("phreeqc: -log_k without a value");
            d.logK = toNumber(w[1]);
            d.hasLogK = true;
        } else if (name == "delta_h" || name == "deltah") {
            if (w.size() < 2) throw std::runtime_error("phreeqc: -delta_h without a value");
            double value = toNumber(w[1]);
            if (w.size() > 2 && w[2].size() > 3 && lower(w[2].substr(0, 2)) == "kc") value *= 4.184;
            d.deltaH = value;
            d.hasDeltaH = true;
        } else if (name == "analytical_expression" || name == "analytical" || name == "analytic" ||
                   name == "a_e" || name == "ae") {
            d.analytic = {};
            for (std::size_t k = 1; k < w.size() && k <= 6; ++k) d.analytic[k - 1] = toNumber(w[k]);
            d.hasAnalytic = true;
        } else if (name == "gamma") {
            if (w.size() >= 3) {
                d.gammaA = toNumber(w[1]);
                d.gammaB = toNumber(w[2]);
                d.hasGamma = true;
            }
        } else if (name == "llnl_gamma") {
            if (w.size() >= 2) {
                d.llnlGamma = toNumber(w[1]);
                d.hasLlnlGamma = true;
            }
        } else if (name == "no_check") {
            d.noCheck = true;
        } else if (name == "dw") {
            if (w.size() > 1 && isNumber(w[1])) {
                d.dw[0] = toNumber(w[1]);
                d.hasDw = true;
                if (w.size() > 2 && isNumber(w[2])) d.dw[1] = toNumber(w[2]);
            }
            entry.extraLines.push_back(piece);
        } else if (name == "vm") {
            d.vm.clear();
            for (std::size_t k = 1; k < w.size() && isNumber(w[k]); ++k) d.vm.push_back(toNumber(w[k]));
            d.hasVm = true;
            entry.extraLines.push_back(piece);
        } else {
            entry.extraLines.push_back(piece[0] == '-' ? piece : "-" + piece);
            if (name == "add_logk" || name == "add_log_k" || name == "add_constant")
                entry.logKComplete = false;
            ++db.ignoredOptions[name];
        }
    }
}

void parseDatabase(Database& db, std::string_view text) {
    Reader(db).run(text);
}

Database loadDatabaseText(std::string_view text, const std::string& label) {
    Database db;
    db.source = label;
    parseDatabase(db, text);
    return db;
}

Database loadDatabase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("phreeqc: cannot open " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("phreeqc: cannot read " + path);
    return loadDatabaseText(text, path);
}

std::vector<BalanceIssue> checkDatabase(const Database& db, double tolerance) {
    std::vector<BalanceIssue> issues;
    const std::pair<const char*, const std::vector<ReactionDef>*> blocks[] = {
        {"SOLUTION_SPECIES", &db.solutionSpecies},
        {"EXCHANGE_SPECIES", &db.exchangeSpecies},
        {"SURFACE_SPECIES", &db.surfaceSpecies},
        {"PHASES", &db.phases},
    };
    for (const auto& entry : blocks) {
        const char* const block = entry.first;  // a plain name: the lambda below captures it
        for (const ReactionDef& e : *entry.second) {
            if (e.data.noCheck) continue;
            std::map<std::string, double> balance;
            double charge = 0.0;
            bool failed = false;
            const auto side = [&](const std::vector<ReactionTerm>& terms, double sign) {
                for (const ReactionTerm& t : terms) {
                    try {
                        const ParsedFormula f = parseFormula(t.species);
                        for (const auto& [element, n] : f.elements)
                            balance[element] += sign * t.coefficient * n;
                        charge += sign * t.coefficient * f.charge;
                    } catch (const std::runtime_error& err) {
                        issues.push_back({block, e.name, std::string("parse: ") + err.what(), 0.0, e.line});
                        failed = true;
                        return;
                    }
                }
            };
            side(e.reactants, -1.0);
            side(e.products, 1.0);
            if (failed) continue;
            for (const auto& [element, value] : balance)
                if (std::fabs(value) > tolerance) issues.push_back({block, e.name, element, value, e.line});
            if (std::fabs(charge) > tolerance) issues.push_back({block, e.name, "charge", charge, e.line});
        }
    }
    return issues;
}

}  // namespace zan::chem
