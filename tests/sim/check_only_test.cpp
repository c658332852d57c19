// zansim --check refuses what a run of the deck would refuse: the wells of every schedule entry are
// built (a segmented connection without its segment record), and a name given twice in a list whose
// members are stored by name is refused at its second mention. Each row is an example deck with the
// one edit that used to pass --check and end the run with an unrelated error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace check_only_test {

class ZansimCheck : public zan::testing::ScratchFolderTest {};

TEST_F(ZansimCheck, RefusesWhatTheRunWouldRefuse) {
    const struct {
        std::string label, deck, name, find, replace, message;
    } rows[] = {
        {"segmented connection without its COMPSEGS record", "tests/cases/wells/msw_thp/MSW_THP.DATA",
         "m.DATA", "   7  10  3  1   75.0  105.0 /\n", "",
         "ERROR: schedule entry ending at day 10: well 'PSEG': connection (7,10,3) has no segment "
         "(COMPSEGS)"},
        {"component named twice", "examples/spe5/spe5.dat", "s5.dat", "'C1' 'C3'", "'C1' 'C1'",
         "ERROR: {deck}:23: *COMPNAME: 'C1' is given twice"},
        {"equilibrium phase named twice, in another case", "examples/calcite_column/calcite_column.dat",
         "cc.dat", "*GCEQPHASES Calcite\n", "*GCEQPHASES Calcite\n*GCEQPHASES 'calcite'\n",
         "ERROR: {deck}:46: *GCEQPHASES: 'calcite' is given twice"},
        {"element named twice", "examples/calcite_column/calcite_column.dat", "ce.dat",
         "*GCELEMENTS Na Cl Ca C\n", "*GCELEMENTS Na Cl Ca C Cl\n",
         "ERROR: {deck}:44: *GCELEMENTS: 'Cl' is given twice"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string text = zan::testing::readText(zan::testing::sourcePath(row.deck));
        const std::size_t at = text.find(row.find);
        ASSERT_NE(at, std::string::npos);
        const std::string deck = file(row.name, text);
        const zan::testing::ProgramResult good = zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--check"});
        EXPECT_EQ(good.exitCode, 0) << good.err;
        std::string edited = text;
        edited.replace(at, row.find.size(), row.replace);
        file(row.name, edited);
        const zan::testing::ProgramResult bad = zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--check"});
        EXPECT_EQ(bad.exitCode, 2);
        std::string message = row.message;
        if (const std::size_t slot = message.find("{deck}"); slot != std::string::npos)
            message.replace(slot, 6, deck);
        EXPECT_EQ(bad.err.rfind(message, 0), 0U) << bad.err;
        // Nothing is written by a check.
        EXPECT_FALSE(
            std::filesystem::exists(folder_ / (row.name.substr(0, row.name.find('.')) + ".sres.h5")));
    }
}

}  // namespace check_only_test
