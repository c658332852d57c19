#include "core/udq_spec.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace udq_spec_test {

using zan::udq::Category;
using zan::udq::Entity;

// Three wells whose water cuts and oil rates the test sets between steps.
class Wells : public zan::udq::VectorSource {
  public:
    std::map<std::string, double> wct, opr;
    std::vector<Entity> entities(Category c) const override {
        if (c == Category::well) return {{"OP1", {}}, {"OP2", {}}, {"INJ", {}}};
        return {};
    }
    bool value(std::string_view vector, const Entity& e, double& out) const override {
        const std::map<std::string, double>& table = vector == "WWCT" ? wct : opr;
        if (vector != "WWCT" && vector != "WOPR") return false;
        const auto it = table.find(e.name);
        if (it == table.end()) return false;
        out = it->second;
        return true;
    }
};

zan::UdqDefinition define(const std::string& name, const std::string& text,
                          zan::UdqUpdate update = zan::UdqUpdate::on) {
    return {name, text, zan::udq::parseExpression(text), update};
}

double well(const zan::UdqValues& v, const char* name, const char* w) {
    return v.output(name, Entity{w, {}}, -99.0);
}

TEST(UdqValues, DefinitionsReadEarlierQuantitiesAndSpreadOverEveryWell) {
    Wells run;
    run.wct = {{"OP1", 0.5}, {"OP2", 0.25}};
    run.opr = {{"OP1", 100.0}, {"OP2", 300.0}};
    zan::UdqSpec spec;
    spec.parameters.undefinedValue = -99.0;
    spec.definitions = {define("WUPR1", "1/(WWCT 'OP*')"), define("WUPR3", "SORTA(WUPR1)"),
                        define("FUOPR", "SUM(WOPR)"), define("WUCAP", "(WOPR OP1 - 50) * 0.9")};
    zan::UdqValues values;
    zan::udq::RandomStream random(1);
    values.startStep(spec, run);
    values.evaluate(spec, run, random);
    EXPECT_DOUBLE_EQ(well(values, "WUPR1", "OP1"), 2.0);
    EXPECT_DOUBLE_EQ(well(values, "WUPR1", "OP2"), 4.0);
    EXPECT_DOUBLE_EQ(well(values, "WUPR1", "INJ"), -99.0);  // outside OP*: undefined
    EXPECT_DOUBLE_EQ(well(values, "WUPR3", "OP1"), 1.0);    // the poorest well ranks first
    EXPECT_DOUBLE_EQ(well(values, "WUPR3", "OP2"), 2.0);
    EXPECT_DOUBLE_EQ(values.output("FUOPR", Entity{}, 0.0), 400.0);
    // One well's rate stands for every well, the injector too.
    EXPECT_DOUBLE_EQ(well(values, "WUCAP", "OP2"), 45.0);
    EXPECT_DOUBLE_EQ(well(values, "WUCAP", "INJ"), 45.0);
}

TEST(UdqValues, AssignmentsAndUpdateSwitchesDecideWhatAStepChanges) {
    Wells run;
    run.opr = {{"OP1", 100.0}, {"OP2", 300.0}};
    zan::UdqSpec first;
    first.definitions = {define("FUON", "SUM(WOPR)"), define("FUOFF", "SUM(WOPR)", zan::UdqUpdate::off),
                         define("FUNEXT", "SUM(WOPR)", zan::UdqUpdate::next)};
    first.assignments = {
        {"FUOFF", "", 7.0, {}}, {"WUA", "", 1.0, {}}, {"WUA", "OP*", 5.0, {}}, {"WUA", "OP2", 6.0, {}}};
    zan::UdqValues values;
    zan::udq::RandomStream random(1);
    values.startStep(first, run);
    values.evaluate(first, run, random);
    EXPECT_DOUBLE_EQ(values.output("FUON", Entity{}, 0.0), 400.0);
    EXPECT_DOUBLE_EQ(values.output("FUOFF", Entity{}, 0.0), 7.0);  // assigned, never evaluated
    EXPECT_DOUBLE_EQ(values.output("FUNEXT", Entity{}, 0.0), 400.0);
    EXPECT_DOUBLE_EQ(well(values, "WUA", "OP1"), 5.0);
    EXPECT_DOUBLE_EQ(well(values, "WUA", "OP2"), 6.0);
    EXPECT_DOUBLE_EQ(well(values, "WUA", "INJ"), 1.0);
    // A second time step of the same report step: NEXT was due once only.
    run.opr["OP1"] = 200.0;
    values.evaluate(first, run, random);
    EXPECT_DOUBLE_EQ(values.output("FUON", Entity{}, 0.0), 500.0);
    EXPECT_DOUBLE_EQ(values.output("FUNEXT", Entity{}, 0.0), 400.0);
    // The next report step assigns nothing: the assigned values stay.
    zan::UdqSpec second = first;
    second.assignments.clear();
    values.startStep(second, run);
    values.evaluate(second, run, random);
    EXPECT_DOUBLE_EQ(values.output("FUOFF", Entity{}, 0.0), 7.0);
    EXPECT_DOUBLE_EQ(values.output("FUNEXT", Entity{}, 0.0), 500.0);  // due once again at this step
    EXPECT_DOUBLE_EQ(well(values, "WUA", "OP2"), 6.0);
}

TEST(UdqValues, AQuantityOfTheWrongCategoryIsRefused) {
    Wells run;
    run.opr = {{"OP1", 100.0}};
    const struct {
        const char* name;
        const char* text;
        const char* words;
    } cases[] = {
        {"FUX", "WOPR", "FUX: the expression gives a well set; a field quantity takes a scalar"},
        {"GUX", "WOPR 'OP*'", "GUX: the expression gives a well set; GUX takes a group set or a scalar"},
        {"XUX", "1", "'XUX' in a user quantity is not supported yet"},
        {"WOX", "1", "must be named with U as its second letter"},
        {"RUX", "1", "'RUX' in a user quantity is not supported yet"},
    };
    for (const auto& c : cases) {
        zan::UdqSpec spec;
        spec.definitions = {define(c.name, c.text)};
        zan::UdqValues values;
        zan::udq::RandomStream random(1);
        try {
            values.evaluate(spec, run, random);
            ADD_FAILURE() << c.name << " = " << c.text << " was evaluated";
        } catch (const zan::udq::UdqError& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

}  // namespace udq_spec_test
