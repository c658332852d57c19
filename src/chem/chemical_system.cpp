#include "chem/chemical_system.hpp"

#include <cmath>
#include <set>
#include <stdexcept>

#include "chem/pitzer_model.hpp"
#include "core/number_text.hpp"
#include "core/platform.hpp"

namespace zan::chem {

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error("geochem: " + message);
}

bool isIdentity(const ReactionDef& e) {
    return e.reactants.size() == 1 && e.products.size() == 1 &&
           e.reactants[0].species == e.products[0].species;
}

double componentCharge(const std::vector<double>& stoichiometry, const std::vector<AqueousSpecies>& species) {
    double sum = 0.0;
    for (std::size_t k = 0; k < stoichiometry.size(); ++k) sum += stoichiometry[k] * species[k].charge;
    return sum;
}

// Adds c x (a component, H2O or an expanded species) to a phase's dissolution reaction; the
// log K of an expanded species enters with -c (it is formed on the product side).
void addPhaseTerm(EquilibriumPhase& phase, const std::string& phaseName, const ReactionTerm& term, double c,
                  const ChemicalSystem& sys, const std::map<std::string, ExpandedReaction>& expanded) {
    if (term.species == "H2O") {
        phase.waterCoefficient += c;
        return;
    }
    const int k = sys.componentIndex(term.species);
    if (k >= 0) {
        phase.stoichiometry[static_cast<std::size_t>(k)] += c;
        return;
    }
    auto it = expanded.find(term.species);
    if (it == expanded.end())
        fail("mineral " + phaseName + " needs species " + term.species + " (add its element)");
    for (std::size_t j = 0; j < phase.stoichiometry.size(); ++j)
        phase.stoichiometry[j] += c * it->second.stoichiometry[j];
    phase.waterCoefficient += c * it->second.waterCoefficient;
    appendScaledLogKTerms(phase.logK, -c, it->second.logK);
}

}  // namespace

int ChemicalSystem::unknownCount(const PitzerModel* pitzer, int phaseCount) const {
    const int base =
        pitzer != nullptr ? static_cast<int>(species.size()) : static_cast<int>(components.size());
    return base + 3 + (exchangeSpecies.empty() ? 0 : 1) + static_cast<int>(surfaceSites.size()) +
           static_cast<int>(surfaces.size()) + phaseCount;
}

int ChemicalSystem::componentIndex(const std::string& name) const {
    for (std::size_t k = 0; k < components.size(); ++k)
        if (components[k] == name) return static_cast<int>(k);
    return -1;
}

std::vector<const ReactionDef*> latestDefinitions(const std::vector<ReactionDef>& list) {
    std::map<std::string, std::size_t> latest;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].products.empty()) latest[list[i].products.front().species] = i;
    std::vector<const ReactionDef*> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].products.empty() && latest[list[i].products.front().species] == i)
            out.push_back(&list[i]);
    return out;
}

MolarVolumeParams aqueousMolarVolume(const ReactionDef& entry) {
    MolarVolumeParams p;
    for (const std::string& line : entry.extraLines) {
        if (line.empty()) continue;
        if (lowerAscii(line).find("millero") != std::string::npos) {
            fail("-Millero molar volumes are not implemented (species " + entry.name + ")");
        }
    }
    const std::vector<double>& v = entry.data.vm;
    if (!entry.data.hasVm || v.empty()) return p;
    double* const slots[10] = {&p.p1, &p.p2, &p.p3, &p.p4, &p.p5, &p.p6, &p.p7, &p.p8, &p.p9, &p.p10};
    const double factors[10] = {4.184004, 4184.004, 41.84004, 418400.4, 1e5, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size() && i < 10; ++i) *slots[i] = v[i] * factors[i];
    if (v.size() < 10) p.p10 = 1.0;
    p.given = p.p1 != 0.0;
    return p;
}

double phaseMolarVolume(const ReactionDef& entry) {
    if (!entry.data.hasVm || entry.data.vm.empty()) return 0.0;
    double factor = 1.0;
    for (const std::string& line : entry.extraLines) {
        std::string text = lowerAscii(line);
        if (text.find("vm") == std::string::npos) continue;
        text = text.substr(0, text.find('#'));
        if (text.size() <= 1) continue;
        if (text.find("cm3") != std::string::npos) {
            factor = 1.0;
        } else if (text.find("dm3") != std::string::npos) {
            factor = 1000.0;
        } else if (text.find("m3") != std::string::npos) {
            factor = 1e6;
        }
    }
    return factor * entry.data.vm.front();
}

void appendLogKTerm(std::vector<LogKTerm>& list, double coefficient, const ReactionData& data) {
    list.push_back(LogKTerm{coefficient, data});
}

void appendScaledLogKTerms(std::vector<LogKTerm>& list, double factor, const std::vector<LogKTerm>& other) {
    for (const LogKTerm& t : other) list.push_back(LogKTerm{t.coefficient * factor, t.data});
}

bool expandReaction(const ReactionDef& reaction, const std::vector<std::string>& components,
                    const std::map<std::string, ExpandedReaction>& expanded, const std::string& ownMaster,
                    ExpandedReaction& out, double& ownCoefficient) {
    out.stoichiometry.assign(components.size(), 0.0);
    out.waterCoefficient = 0.0;
    out.logK.clear();
    ownCoefficient = 0.0;
    if (reaction.products.empty()) return false;
    const double f = reaction.products.front().coefficient;
    appendLogKTerm(out.logK, 1.0 / f, reaction.data);
    const auto contribute = [&](const std::string& name, double n) {
        if (name == "H2O") {
            out.waterCoefficient += n;
            return true;
        }
        if (!ownMaster.empty() && name == ownMaster) {
            ownCoefficient += n;
            return true;
        }
        for (std::size_t k = 0; k < components.size(); ++k) {
            if (components[k] == name) {
                out.stoichiometry[k] += n;
                return true;
            }
        }
        auto it = expanded.find(name);
        if (it == expanded.end()) return false;
        for (std::size_t k = 0; k < components.size(); ++k)
            out.stoichiometry[k] += n * it->second.stoichiometry[k];
        out.waterCoefficient += n * it->second.waterCoefficient;
        appendScaledLogKTerms(out.logK, n, it->second.logK);
        return true;
    };
    for (const ReactionTerm& t : reaction.reactants)
        if (!contribute(t.species, t.coefficient / f)) return false;
    for (std::size_t i = 1; i < reaction.products.size(); ++i)
        if (!contribute(reaction.products[i].species, -reaction.products[i].coefficient / f)) return false;
    return true;
}

double formulaWeight(const std::string& formula, const std::map<std::string, double>& weights) {
    if (trimText(formula.substr(0, formula.find('#'))).empty()) return 0.0;
    double mass = 0.0;
    for (const auto& [element, n] : parseFormula(formula).elements) {
        if (element == "e") continue;
        auto it = weights.find(element);
        if (it == weights.end()) fail("no gram formula weight for element " + element + " in " + formula);
        mass += n * it->second;
    }
    return mass;
}

std::string findPhase(const Database& db, const std::string& name) {
    const std::string key = upperAscii(name);
    std::string found;
    for (const ReactionDef& p : db.phases)
        if (upperAscii(p.name) == key) found = p.name;
    if (found.empty())
        throw std::runtime_error("geochemistry: phase " + quotedExcerpt(name) + " not in " + db.source);
    return found;
}

ChemicalSystem buildChemicalSystem(const Database& db, const std::vector<std::string>& elements,
                                   const std::vector<std::string>& phases, const std::string& exchanger,
                                   const std::vector<std::string>& surfaceSites) {
    ChemicalSystem sys;
    sys.exchanger = exchanger;

    // 1-3: element weights and components.
    std::map<std::string, double> weight;
    for (const MasterSpecies& m : db.solutionMasterSpecies)
        if (m.hasGfw && m.element.find('(') == std::string::npos) weight[m.element] = 0.001 * m.gfw;
    weight.emplace("H", 0.001008);  // hydrogen is always a component, with or without a weight
    sys.components.push_back("H+");
    sys.elements.push_back("H");
    sys.componentMolarMass.push_back(weight["H"]);
    for (const std::string& element : elements) {
        if (element == "H" || element == "O") continue;
        const MasterSpecies* master = nullptr;
        for (const MasterSpecies& m : db.solutionMasterSpecies) {
            if (m.element == element) {
                master = &m;
                break;
            }
        }
        if (master == nullptr) {
            fail("element " + quotedExcerpt(element) + " has no SOLUTION_MASTER_SPECIES in " + db.source);
        }
        if (master->species == "H2O" || master->species == "e-")
            fail("element " + quotedExcerpt(element) + " not allowed");
        if (sys.componentIndex(master->species) >= 0) continue;
        const std::string base = element.substr(0, element.find('('));
        auto w = weight.find(base);
        if (w == weight.end()) fail("no gram formula weight for element " + base);
        sys.components.push_back(master->species);
        sys.elements.push_back(element);
        sys.componentMolarMass.push_back(w->second);
    }
    const std::size_t nc = sys.components.size();

    // 4: master-species records.
    std::set<std::string> present;
    for (std::size_t k = 0; k < nc; ++k) {
        AqueousSpecies s;
        s.name = sys.components[k];
        s.isMaster = true;
        s.stoichiometry.assign(nc, 0.0);
        s.stoichiometry[k] = 1.0;
        s.charge = parseFormula(s.name).charge;
        s.activityModel = s.charge != 0.0 ? 1 : 0;
        s.gammaB = s.charge == 0.0 ? 0.1 : 0.0;
        s.molarMass = formulaWeight(s.name, weight);
        sys.species.push_back(std::move(s));
        present.insert(sys.components[k]);
    }

    // 5-6: aqueous species in passes until a pass adds nothing.
    std::map<std::string, ExpandedReaction> expanded;
    std::vector<const ReactionDef*> pending = latestDefinitions(db.solutionSpecies);
    while (!pending.empty()) {
        std::vector<const ReactionDef*> deferred;
        bool added = false;
        for (const ReactionDef* e : pending) {
            const std::string& name = e->products.front().species;
            if (isIdentity(*e)) {
                const int k = sys.componentIndex(name);
                if (k >= 0) {
                    AqueousSpecies& s = sys.species[static_cast<std::size_t>(k)];
                    if (e->data.hasGamma) {
                        s.activityModel = 2;
                        s.gammaA = e->data.gammaA;
                        s.gammaB = e->data.gammaB;
                    }
                    s.molarVolume = aqueousMolarVolume(*e);
                }
                continue;
            }
            if (name == "H2O" || name == "e-" || present.count(name) != 0) continue;
            ExpandedReaction x;
            double own = 0.0;
            if (!expandReaction(*e, sys.components, expanded, "", x, own)) {
                deferred.push_back(e);
                continue;
            }
            AqueousSpecies s;
            s.name = name;
            s.charge = parseFormula(name).charge;
            s.activityModel = s.charge != 0.0 ? 1 : 0;
            s.gammaB = s.charge == 0.0 ? 0.1 : 0.0;
            if (e->data.hasGamma) {
                s.activityModel = 2;
                s.gammaA = e->data.gammaA;
                s.gammaB = e->data.gammaB;
            }
            s.molarMass = formulaWeight(name, weight);
            s.molarVolume = aqueousMolarVolume(*e);
            s.stoichiometry = x.stoichiometry;
            s.waterCoefficient = x.waterCoefficient;
            s.logK = x.logK;
            if (std::fabs(componentCharge(s.stoichiometry, sys.species) - s.charge) > 1e-9) {
                fail("charge imbalance in reaction for " + name);
            }
            sys.species.push_back(std::move(s));
            present.insert(name);
            expanded.emplace(name, std::move(x));
            added = true;
        }
        if (!added) break;
        pending = std::move(deferred);
    }

    // 7: exchange species.
    if (!exchanger.empty()) {
        std::string master;
        for (const MasterSpecies& m : db.exchangeMasterSpecies)
            if (m.element == exchanger) master = m.species;
        if (master.empty()) fail("exchanger " + quotedExcerpt(exchanger) + " not in EXCHANGE_MASTER_SPECIES");
        for (const ReactionDef* e : latestDefinitions(db.exchangeSpecies)) {
            const std::string& name = e->products.front().species;
            if (name == master) continue;
            ExpandedReaction x;
            double sites = 0.0;
            if (!expandReaction(*e, sys.components, expanded, master, x, sites) || sites <= 0.0) continue;
            ExchangeSpecies s;
            s.name = name;
            s.sites = sites;
            const double f = e->products.front().coefficient;
            for (const ReactionTerm& t : e->reactants) {
                const int k = sys.componentIndex(t.species);
                if (k >= 0 && sys.species[static_cast<std::size_t>(k)].charge != 0.0) {
                    s.cationCharge = sys.species[static_cast<std::size_t>(k)].charge;
                    s.cationRatio = t.coefficient / f;
                }
            }
            s.molarVolume = aqueousMolarVolume(*e);
            for (const ReactionTerm& t : e->reactants) {
                if (t.species == master || t.species == "H2O") continue;
                for (std::size_t i = 0; i < sys.species.size(); ++i) {
                    if (sys.species[i].name == t.species) {
                        s.aqueousLinks.emplace_back(static_cast<int>(i), t.coefficient / f);
                        break;
                    }
                }
            }
            if (e->data.hasGamma) {
                s.activityModel = 2;
                s.gammaA = e->data.gammaA;
                s.gammaB = e->data.gammaB;
                if (s.gammaA == 0.0 && s.gammaB == 0.0) {
                    s.activityModel = 1;
                    s.gammaB = 99.9;
                }
            }
            s.stoichiometry = std::move(x.stoichiometry);
            s.waterCoefficient = x.waterCoefficient;
            s.logK = std::move(x.logK);
            sys.exchangeSpecies.push_back(std::move(s));
        }
        if (sys.exchangeSpecies.empty())
            fail("no exchange species of " + master + " for the selected elements");
    }

    // 8: surface sites and their species.
    for (const std::string& siteName : surfaceSites) {
        std::string master;
        for (const MasterSpecies& m : db.surfaceMasterSpecies)
            if (m.element == siteName) master = m.species;
        if (master.empty())
            fail("surface site " + quotedExcerpt(siteName) + " not in SURFACE_MASTER_SPECIES of " +
                 db.source);
        const std::string surfaceName = siteName.substr(0, siteName.find('_'));
        int surface = -1;
        for (std::size_t i = 0; i < sys.surfaces.size(); ++i)
            if (sys.surfaces[i] == surfaceName) surface = static_cast<int>(i);
        if (surface < 0) {
            surface = static_cast<int>(sys.surfaces.size());
            sys.surfaces.push_back(surfaceName);
        }
        const int site = static_cast<int>(sys.surfaceSites.size());
        sys.surfaceSites.push_back({siteName, master, surface});
        SurfaceSpecies masterRecord;
        masterRecord.name = master;
        masterRecord.site = site;
        masterRecord.stoichiometry.assign(nc, 0.0);
        masterRecord.charge = parseFormula(master).charge;
        const double masterCharge = masterRecord.charge;
        sys.surfaceSpecies.push_back(std::move(masterRecord));
        for (const ReactionDef* e : latestDefinitions(db.surfaceSpecies)) {
            const std::string& name = e->products.front().species;
            if (name == master) continue;
            ExpandedReaction x;
            double amount = 0.0;
            if (!expandReaction(*e, sys.components, expanded, master, x, amount) || amount == 0.0) continue;
            if (std::fabs(amount - 1.0) > 1e-12) {
                fail("surface species " + quotedExcerpt(name) + " binds " +
                     platform::formatDouble(amount, "%f") + " sites (only monodentate species)");
            }
            SurfaceSpecies s;
            s.name = name;
            s.site = site;
            s.charge = parseFormula(name).charge;
            s.componentCharge = componentCharge(x.stoichiometry, sys.species);
            if (std::fabs(s.charge - (s.componentCharge + masterCharge)) > 1e-9) {
                fail("charge imbalance in surface reaction for " + name);
            }
            s.stoichiometry = std::move(x.stoichiometry);
            s.waterCoefficient = x.waterCoefficient;
            s.logK = std::move(x.logK);
            sys.surfaceSpecies.push_back(std::move(s));
        }
    }

    // 9: equilibrium phases, as dissolution reactions in the components.
    for (const std::string& phaseName : phases) {
        const ReactionDef* entry = db.findPhase(phaseName);
        if (entry == nullptr) fail("mineral " + quotedExcerpt(phaseName) + " not in PHASES of " + db.source);
        EquilibriumPhase p;
        p.name = phaseName;
        p.nameExtra = entry->nameExtra;
        p.stoichiometry.assign(nc, 0.0);
        appendLogKTerm(p.logK, 1.0, entry->data);
        for (std::size_t i = 1; i < entry->reactants.size(); ++i)
            addPhaseTerm(p, phaseName, entry->reactants[i], -entry->reactants[i].coefficient, sys, expanded);
        for (const ReactionTerm& t : entry->products)
            addPhaseTerm(p, phaseName, t, t.coefficient, sys, expanded);
        p.molarVolume = phaseMolarVolume(*entry);
        sys.phases.push_back(std::move(p));
    }
    return sys;
}

}  // namespace zan::chem
