// The *RUN section's keyword dispatch and the keywords that define wells and switch them: *WELL,
// *PRODUCER, *INJECTOR, *CYCLPROD, *SHUTIN, *OPEN and *XFLOW-MODEL. The report-time keywords and the
// well-control keywords (constraints, perforations, streams, groups, wellbores, heaters, VFP tables)
// have tables of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "deck/keyword_table.hpp"
#include "deck/reader.hpp"
#include "deck/run_action.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_section_import.hpp"
#include "deck/run_udq.hpp"
#include "deck/run_wells.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

// *WELL [n] name [*VERT i j] [*FRAC f] [*ATTACHTO group]: defines the well (numbered in order of
// definition unless n is given) and makes it the current well.
void readWell(Reader& reader, const std::string& /*name*/) {
    const std::int32_t number = reader.atNumber() ? reader.readInt() : 0;
    if (reader.atEnd()) reader.fail("expected a well name");
    const Token& nameToken = reader.tokens[reader.cursor];
    // An option word in the name's place means the name was left out.
    if (!nameToken.quoted && !nameToken.text.empty() && nameToken.text.front() == '*')
        reader.fail("expected a well name");
    const std::string name = wellNameOf(reader.next());

    if (reader.runScratch.wells.find(name) == reader.runScratch.wells.end()) {
        reader.runScratch.wellOrder.push_back(name);
        WellSpec& well = insertWell(reader, name);
        well.name = name;
        well.number = number != 0 ? number : static_cast<std::int32_t>(reader.runScratch.wellOrder.size());
    }
    WellSpec& well = reader.runScratch.wells.at(name);
    if (number > 0) well.number = number;
    reader.runScratch.wellNumbers[well.number] = name;
    reader.runScratch.currentWells = {name};

    while (!reader.atEnd()) {
        if (reader.peekIs("ATTACHTO")) {
            ++reader.cursor;
            well.group = reader.readWord();
        } else if (reader.peekIs("VERT")) {
            ++reader.cursor;
            const std::int32_t i = reader.readInt();
            const std::int32_t j = reader.readInt();
            reader.runScratch.vertI[name] = i;
            reader.runScratch.vertJ[name] = j;
        } else if (reader.peekIs("FRAC")) {
            ++reader.cursor;
            const double f = reader.readNumber();
            if (!(f > 0.0 && f <= 1.0)) {
                --reader.cursor;
                reader.fail("*WELL " + quotedExcerpt(name) + " *FRAC must lie in (0, 1]");
            }
            reader.runScratch.wellFractions[name] = f;
        } else {
            break;
        }
    }
}

// *PRODUCER / *INJECTOR [*UNWEIGHT | *MOBWEIGHT | *IMPLICIT | *EXPLICIT ...] wells: declares the
// wells' type; their constraints and wellbore model must be given again.
void readWellType(Reader& reader, const std::string& name) {
    const bool injector = name == "INJECTOR";
    bool unweighted = false;
    while (!reader.atEnd()) {
        if (reader.peekIs("UNWEIGHT")) {
            unweighted = true;
        } else if (reader.peekIs("EXPLICIT")) {
            reader.warn("*EXPLICIT mobility treated as implicit");
        } else if (!reader.peekIs("MOBWEIGHT") && !reader.peekIs("IMPLICIT")) {
            break;
        }
        ++reader.cursor;
    }
    if (unweighted && !injector) reader.fail("*UNWEIGHT applies to injectors only");

    const std::vector<std::string> list = readWellList(reader);
    reader.runScratch.currentWells = list;
    for (const std::string& wellName : list) {
        WellSpec& well = findWell(reader, wellName);
        well.wellbore = WellboreSpec{};
        if (!well.typed) well.open = true;
        well.typed = true;
        well.unweighted = unweighted;
        well.injector = injector;
        well.constraints.clear();
    }
}

// *SHUTIN / *OPEN wells: the current wells stay as they are.
void readWellState(Reader& reader, const std::string& name) {
    const bool open = name == "OPEN";
    for (const std::string& wellName : readWellList(reader)) findWell(reader, wellName).open = open;
}

// *CYCLPROD 'names': cyclic producers, open and without constraints.
void readCyclicProducer(Reader& reader, const std::string& /*name*/) {
    const std::vector<std::string> names = readWellNames(reader, false);
    for (const std::string& wellName : names) {
        WellSpec& well = findWell(reader, wellName);
        well.typed = true;
        well.open = true;
        well.cyclicProducer = true;
        well.constraints.clear();
    }
    reader.runScratch.currentWells = names;
}

// *XFLOW-MODEL wells *FULLY-MIXED | *ZERO-FLOW.
void readCrossflowModel(Reader& reader, const std::string& /*name*/) {
    const std::vector<std::string> list = readWellList(reader);
    const char* const message = "*XFLOW-MODEL expects *FULLY-MIXED or *ZERO-FLOW";
    if (reader.atEnd()) reader.fail(message);
    const std::string word = reader.readWord();
    if (word != "FULLY-MIXED" && word != "ZERO-FLOW") {
        --reader.cursor;
        reader.fail(message);
    }
    for (const std::string& wellName : list)
        findWell(reader, wellName).fullyMixedCrossflow = word == "FULLY-MIXED";
}

const KeywordTable& wellKeywords() {
    static const KeywordTable table = {
        {"WELL", &readWell, "[n] 'name' [*VERT i j] [*FRAC f] [*ATTACHTO 'group']", "",
         "Defines a well: *WELL 'name'.", "*WELL 'P1'\n", 149},
        {"PRODUCER", &readWellType, "[options] 'well' ...", "", "Makes the named wells producers.",
         "*PRODUCER 'P1'\n*OPERATE *MIN *BHP 1000.0\n", 150},
        {"INJECTOR", &readWellType, "[options] 'well' ...", "", "Makes the named wells injectors.",
         "*INJECTOR 'I1'\n*INCOMP *WATER\n*OPERATE *MAX *STW 500.0\n", 151},
        startsLine(
            {"SHUTIN", &readWellState, "'well' ...", "", "Shuts the named wells.", "*SHUTIN 'P1'\n", 156}),
        startsLine(
            {"OPEN", &readWellState, "'well' ...", "", "Opens the named wells again.", "*OPEN 'P1'\n", 157}),
        {"CYCLPROD", &readCyclicProducer},
        {"XFLOW-MODEL", &readCrossflowModel},
    };
    return table;
}

}  // namespace

const std::vector<const KeywordTable*>& runTables() {
    static const std::vector<const KeywordTable*> tables{
        &runTimeKeywords(),    &wellKeywords(), &scheduleImportKeywords(),
        &runControlKeywords(), &udqKeywords(),  &actionKeywords()};
    return tables;
}

void Reader::readRunKeyword(const std::string& name) {
    for (const KeywordTable* table : runTables())
        if (dispatchKeyword(*table, *this, name)) return;
    keywordNotRead = true;
}

}  // namespace zan::deckread
