// The deck reader's keyword loop: the section state machine, the keywords it reads itself in every
// section (titles, units, output controls), and the hand-over of every other keyword to the reader
// of the current section.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/deck_error.hpp"
#include "core/number_text.hpp"
#include "core/units.hpp"
#include "deck/keyword_sets.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

std::string outOfMemoryMessage(const std::string& keyword) {
    return "not enough memory to read *" + keyword;
}

}  // namespace

CaseSpec Reader::read(const std::string& deckPath) {
    caseSpec.deckPath = deckPath;
    caseSpec.units = units;

    Section section = kBeforeSections;

    // Skips the rest of the line of the token just taken; the source file is not compared.
    const auto skipLine = [this](std::int32_t line) {
        while (!atEnd() && tokens[cursor].line == line) ++cursor;
    };

    bool stop = false;
    while (!atEnd() && !stop) {
        if (keywordOf(tokens[cursor]).empty()) fail("unexpected token " + quotedExcerpt(tokens[cursor].raw));
        const std::uint64_t keywordAt = cursor;
        const Token keywordToken = next();
        const std::string keyword = keywordOf(keywordToken);
        deckKeyword_ = keyword;
        keywordTokens[keyword] = keywordAt;
        // A keyword that asks for more memory than there is fails at that keyword.
        try {
            const LoopRole role = loopRole(keyword);
            if (role == LoopRole::SkipLine) {
                // *RESULTS and the output controls: accepted anywhere and without effect.
                skipLine(keywordToken.line);
            } else if (role == LoopRole::Stop && section == kRunSection) {
                stop = true;  // the rest of the deck is not read
            } else if (role == LoopRole::Title) {
                const Token value = next();
                std::string text = value.quoted ? value.raw : value.text;
                if (!value.quoted && !text.empty() && text.front() == '*') text.erase(0, 1);
                if (keyword == "TITLE1") caseSpec.title = text;
            } else if (role == LoopRole::Units) {
                // A quoted word is compared as written, so a quoted 'si' is refused.
                const std::string word = readWord();
                const std::optional<UnitSystem> named = unitSystemNamed(word);
                if (!named) fail(unsupportedUnitSystemMessage(word));
                units = *named;
                caseSpec.units = units;
                if (peekIs("EXCEPT")) fail("*INUNIT *EXCEPT not supported");
            } else if (keyword == "GRID") {
                section = kGridSection;
                readSectionKeyword(section, keyword);
            } else if (keyword == "MODEL") {
                finishGrid();
                section = kModelSection;
                readSectionKeyword(section, keyword);
            } else if (keyword == "ROCKFLUID") {
                finishGrid();
                section = kRockFluidSection;
            } else if (keyword == "INITIAL") {
                section = kInitialSection;
            } else if (keyword == "NUMERICAL") {
                section = kNumericalSection;
            } else if (keyword == "GEOMECH") {
                finishGrid();
                caseSpec.geomech.enabled = true;
                section = kGeomechSection;
            } else if (keyword == "RUN") {
                finishGrid();
                section = kRunSection;
            } else {
                if (section == kBeforeSections) fail("keyword *" + keyword + " before *GRID");
                readSectionKeyword(section, keyword);
            }
        } catch (const std::bad_alloc&) {
            failAt(*this, keywordAt, outOfMemoryMessage(keyword));
        } catch (const std::length_error&) {
            failAt(*this, keywordAt, outOfMemoryMessage(keyword));
        }
    }
    deckKeyword_.clear();

    try {
        // The finished case is moved out, not copied: its arrays take hundreds of megabytes on a
        // large grid.
        completeDeck(deckPath);
        return std::move(caseSpec);
    } catch (const std::bad_alloc&) {
        throw DeckError(deckPath + ": not enough memory to complete the case");
    } catch (const std::length_error&) {
        throw DeckError(deckPath + ": not enough memory to complete the case");
    }
}

void Reader::readSectionKeyword(Section section, const std::string& keyword) {
    keywordNotRead = false;
    // Messages raised while the keyword is read name it; the name is dropped on every way out.
    struct ReadingKeyword {
        std::string& slot;
        ~ReadingKeyword() { slot.clear(); }
    } reading{readingKeyword_};
    readingKeyword_ = keyword;
    keywordToken_ = cursor > 0 ? cursor - 1 : 0;
    try {
        readSectionData(section, keyword);
    } catch (const DeckError&) {
        throw;
    } catch (const std::bad_alloc&) {
        failAt(*this, keywordToken_, outOfMemoryMessage(keyword));
    } catch (const std::length_error&) {
        failAt(*this, keywordToken_, outOfMemoryMessage(keyword));
    } catch (const std::runtime_error& e) {
        // Table and value checks outside the reader (PVT tables, curves) carry no location: they
        // are located at the keyword whose data they checked.
        failAt(*this, keywordToken_, e.what());
    }
    readingKeyword_.clear();
    // The keyword must be section data, and the section's reader must have known it.
    if (sectionDataKeywords().count(keyword) == 0)
        fail("keyword *" + keyword + " is not supported in this section");
    if (keywordNotRead) {
        --cursor;
        fail("keyword *" + keyword + " is not read in the " + sectionLabel(section) +
             " section: move it to its own section");
    }
}

void Reader::readSectionData(Section section, const std::string& keyword) {
    switch (section) {
        case kGridSection:
            // Heat-loss properties may stand in the reservoir description.
            if (isHeatLossKeyword(keyword))
                readModelKeyword(keyword);
            else
                readGridKeyword(keyword);
            break;
        case kModelSection:
            readModelKeyword(keyword);
            break;
        case kRockFluidSection:
            readRockFluidKeyword(keyword);
            break;
        case kInitialSection:
            readInitialKeyword(keyword);
            break;
        case kNumericalSection:
            readNumericalKeyword(keyword);
            break;
        case kRunSection:
            readRunKeyword(keyword);
            break;
        case kGeomechSection:
            readGeomechKeyword(keyword);
            break;
        default:
            keywordNotRead = true;
            break;
    }
}

}  // namespace zan::deckread
