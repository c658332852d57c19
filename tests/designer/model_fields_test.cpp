#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "designer/model_fields.hpp"

using studio::BuilderModel;
using studio::FieldDescription;
using studio::Quantity;

namespace {

// The descriptions are the JSON: one per key, in the order of the keys the model writes.
TEST(ModelFields, OneDescriptionPerJsonKeyInOrder) {
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(BuilderModel().toJson());
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    std::vector<std::string> described;
    std::set<std::string> unique;
    for (const FieldDescription& f : studio::modelFields()) {
        described.push_back(f.key);
        unique.insert(f.key);
    }
    EXPECT_EQ(described, keys);
    EXPECT_EQ(unique.size(), described.size());
    EXPECT_STREQ(
        studio::fieldOf(studio::field<&BuilderModel::numerical, &BuilderModel::Numerical::dtmin>).key,
        "dtmin");
    EXPECT_THROW(studio::fieldOf(studio::FieldAccess<double>{nullptr}), std::out_of_range);
}

// Every field described with a quantity changes in a switch from METRIC to FIELD, and switching
// back gives its number again to the last digits; a field without a quantity keeps its number.
TEST(ModelFields, UnitSwitchConvertsEveryFieldWithAQuantity) {
    int converted = 0;
    for (const FieldDescription& f : studio::modelFields()) {
        BuilderModel m;
        const double value = 123.25;
        bool number = true;
        auto set = [&](BuilderModel& model) {
            std::visit(
                [&](auto pointer) {
                    auto& field = pointer(model);
                    using T = std::decay_t<decltype(field)>;
                    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, studio::OptionalNumber>)
                        field = value;
                    else if constexpr (std::is_same_v<T, std::vector<double>>)
                        field.assign(field.size(), value);
                    else if constexpr (std::is_same_v<T, studio::ArraySpec>)
                        field.con = value;
                    else
                        number = false;
                },
                f.member);
        };
        auto get = [&](const BuilderModel& model) {
            double out = 0;
            std::visit(
                [&](auto pointer) {
                    const auto& field = studio::fieldValue(model, pointer);
                    using T = std::decay_t<decltype(field)>;
                    if constexpr (std::is_same_v<T, double>)
                        out = field;
                    else if constexpr (std::is_same_v<T, studio::OptionalNumber>)
                        out = field.value_or(-1);
                    else if constexpr (std::is_same_v<T, std::vector<double>>)
                        out = field.empty() ? value : field.front();
                    else if constexpr (std::is_same_v<T, studio::ArraySpec>)
                        out = field.con;
                },
                f.member);
            return out;
        };
        set(m);
        if (!number) {
            EXPECT_EQ(f.quantity, Quantity::None)
                << f.key << ": a quantity on a field the switch cannot convert";
            continue;
        }
        std::vector<std::string> notes;
        std::string error;
        BuilderModel field = m;
        ASSERT_TRUE(field.convertUnits("FIELD", notes, error)) << error;
        if (f.quantity == Quantity::None) {
            EXPECT_EQ(get(field), value) << f.key;
            continue;
        }
        ++converted;
        EXPECT_NE(get(field), value) << f.key;
        BuilderModel back = field;
        ASSERT_TRUE(back.convertUnits("METRIC", notes, error)) << error;
        EXPECT_NEAR(get(back), value, 1e-9 * value) << f.key;
    }
    EXPECT_GE(converted, 30);
}

// A one-value statement of a described field: written when the number is set, absent when not.
TEST(ModelFields, StatementsOfDescribedKeywords) {
    BuilderModel m;
    m.numerical.dtmin = 0.25;
    m.numerical.maxsteps = 999;
    EXPECT_EQ(
        studio::statementOf(m, studio::field<&BuilderModel::numerical, &BuilderModel::Numerical::dtmin>),
        "*DTMIN 0.25\n");
    EXPECT_EQ(
        studio::statementOf(m, studio::field<&BuilderModel::numerical, &BuilderModel::Numerical::maxsteps>),
        "*MAXSTEPS 999\n");
    EXPECT_EQ(
        studio::statementOf(m, studio::field<&BuilderModel::numerical, &BuilderModel::Numerical::cnvtol>),
        "");
    EXPECT_EQ(
        studio::statementOf(m, studio::field<&BuilderModel::numerical, &BuilderModel::Numerical::dtmax>),
        "*DTMAX 30\n");
    const std::string deck = m.toDeck();
    for (const char* text : {"*DTMIN 0.25\n", "*MAXSTEPS 999\n", "*DTMAX 30\n"})
        EXPECT_NE(deck.find(text), std::string::npos) << text;
    EXPECT_EQ(deck.find("*CNVTOL"), std::string::npos);
}

}  // namespace
