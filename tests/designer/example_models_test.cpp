#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/deck_import.hpp"
#include "designer/example_models.hpp"
#include "designer/temp_folder.hpp"

using studio::BuilderModel;

namespace {

// The example chosen for a name: each name picks its own example by its beginning, the two steam
// examples apart although they share their first word, and any other name the waterflood.
TEST(ExampleModels, NamePicksTheExampleByItsBeginning) {
    const std::vector<std::string> names = studio::exampleNames();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "Waterflood (oil-water)");
    EXPECT_EQ(names.back(), "Steam + N2 into heavy and light oil (K-value thermal)");
    const struct {
        std::string name;
        std::string fluidModel;
    } cases[] = {{names[0], "OILWATER"},
                 {names[1], "BLACKOIL"},
                 {names[5], "STEAM"},
                 {names[6], "CO2STORE"},
                 {names[7], "PR"},
                 {names[10], "KVTHERMAL"},
                 {"Steam + N2", "KVTHERMAL"},
                 {"no such example", "OILWATER"},
                 {"", "OILWATER"}};
    for (const auto& c : cases)
        EXPECT_EQ(studio::word(studio::exampleModel(c.name).fluid.model), c.fluidModel) << c.name;
    EXPECT_EQ(studio::exampleModel("no such example"), studio::exampleModel(names[0]));
    // Every example is a model of its own.
    for (std::size_t a = 0; a < names.size(); ++a)
        for (std::size_t b = a + 1; b < names.size(); ++b)
            EXPECT_NE(studio::exampleModel(names[a]).toDeck(), studio::exampleModel(names[b]).toDeck())
                << names[a] << " / " << names[b];
}

// Each example written as a deck opens again as the same model with the one restore note, and the
// reopened model writes the same text; validation finds no error in it.
TEST(ExampleModels, EveryExampleReopensFromItsDeck) {
    TempFolder folder;
    int index = 0;
    for (const std::string& name : studio::exampleNames()) {
        const BuilderModel model = studio::exampleModel(name);
        for (const auto& issue : model.validate())
            EXPECT_LT(issue.severity, 2) << name << ": " << issue.message;
        const std::string deck = model.toDeck();
        const std::string path = folder.write("example" + std::to_string(++index) + ".dat", deck);
        BuilderModel reopened;
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(studio::openDeckFile(path, reopened, notes, error)) << name << ": " << error;
        ASSERT_EQ(notes.size(), 1u) << name;
        EXPECT_EQ(notes[0], "Model Designer model restored from " + path);
        EXPECT_EQ(reopened.toDeck(), deck) << name;
    }
}

// A whole-number concentration after a well name keeps its decimal point: "1" alone would read as
// the number of the first well.
TEST(ExampleModels, WholeNumberAfterAWellNameIsNoWellNumber) {
    const std::string deck = studio::exampleModel("Polymer flood").toDeck();
    EXPECT_NE(deck.find("*WPOLYMER 'INJ' 1.0\n"), std::string::npos);
    EXPECT_NE(deck.find("*WPOLYMER 'INJ' 0.0\n"), std::string::npos);
    BuilderModel model;
    model.schedule.periods.push_back(model.schedule.periods.front());
    model.schedule.periods[1].tEnd = 730;
    model.schedule.periods[1].ctl[0].rate = 2;
    model.schedule.periods[1].ctl[1].rate = 12.5;
    const std::string text = model.toDeck();
    EXPECT_NE(text.find("*ALTER 'INJ' 2.0\n"), std::string::npos);
    EXPECT_NE(text.find("*ALTER 'PROD' 12.5\n"), std::string::npos);
}

}  // namespace
