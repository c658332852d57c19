#pragma once
// One description per field of the designer model: its JSON key, the quantity the unit switch
// converts it as, the form's label and range, and the deck keyword of a one-value statement. The
// JSON writer and reader walk this list, the unit switch converts by it, and the deck writer and the
// forms take keywords, labels and ranges from it.
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "designer/builder_model.hpp"

namespace studio {

// What a number of the model measures, as the unit switch converts it. Density converts only a
// positive value: a negative density stands for "none given".
enum class Quantity {
    None,
    Length,
    Pressure,
    Temperature,
    Compressibility,
    Density,
    GasLiquidRatio,
    Concentration,
    ThermalConductivity,
    VolumetricHeat,
    PerArea,
};

// One member of the model, of the model itself or of one of its section records, as the function
// that gives it: `fieldAt<&BuilderModel::title>` or `fieldAt<&BuilderModel::grid, &BuilderModel::Grid::nx>`.
template <auto First, auto... Inner>
constexpr auto& fieldAt(BuilderModel& model) {
    return ((model.*First).*....*Inner);
}
template <class T>
using FieldAccess = T& (*)(BuilderModel&);
// The member a field description names.
template <auto... Path>
inline constexpr auto field = &fieldAt<Path...>;

// One member of the model, of any of the member types.
using FieldMember = std::variant<
    FieldAccess<double>, FieldAccess<int>, FieldAccess<bool>, FieldAccess<std::string>,
    FieldAccess<OptionalNumber>, FieldAccess<std::optional<int>>, FieldAccess<ModelUnits>,
    FieldAccess<LayerOrder>, FieldAccess<OilRelPerm>, FieldAccess<LinearSolver>, FieldAccess<ModelKind>,
    FieldAccess<PorosityModel>, FieldAccess<PvtKind>, FieldAccess<GeochemSolvent>,
    FieldAccess<WettabilityDriver>, FieldAccess<GeochemUnits>, FieldAccess<ArraySpec>,
    FieldAccess<std::vector<double>>, FieldAccess<Table>, FieldAccess<std::array<double, 3>>,
    FieldAccess<std::array<std::string, 7>>, FieldAccess<std::vector<BuilderModel::Component>>,
    FieldAccess<std::vector<BuilderModel::KvComponent>>, FieldAccess<std::vector<BuilderModel::Solution>>,
    FieldAccess<std::vector<BuilderModel::Kinetic>>, FieldAccess<std::vector<BuilderModel::SatRegion>>,
    FieldAccess<std::vector<BuilderModel::Well>>, FieldAccess<std::vector<BuilderModel::Period>>>;

// The value of a field in a model that is only read.
template <class T>
const T& fieldValue(const BuilderModel& model, FieldAccess<T> access) {
    return access(const_cast<BuilderModel&>(model));
}

struct FieldDescription {
    const char* key;
    FieldMember member;
    Quantity quantity = Quantity::None;
    // The form's label (empty: the form builds its own) and the range of its spin box.
    const char* label = "";
    double minimum = 0, maximum = 0;
    // The keyword of the deck statement "*KEYWORD value" that holds the field alone, else empty.
    const char* keyword = "";
    // The JSON number of an unset optional field.
    double unsetMark = -1;
    // An array input that the JSON may also give as one number.
    bool plainNumber = false;
};

// Every field of `BuilderModel` in declaration order (the order of the JSON keys).
const std::vector<FieldDescription>& modelFields();

// The description of one field; throws std::out_of_range for a member it does not describe.
const FieldDescription& fieldOf(const FieldMember& member);

// "*KEYWORD value\n" of a field that holds a number, nothing for an unset one.
std::string statementOf(const BuilderModel& model, const FieldMember& member);

// The model's member that holds a section record.
template <class Record>
struct SectionMember;
template <>
struct SectionMember<BuilderModel::Grid> {
    static constexpr auto pointer = &BuilderModel::grid;
};
template <>
struct SectionMember<BuilderModel::Fluid> {
    static constexpr auto pointer = &BuilderModel::fluid;
};
template <>
struct SectionMember<BuilderModel::Thermal> {
    static constexpr auto pointer = &BuilderModel::thermal;
};
template <>
struct SectionMember<BuilderModel::RockFluid> {
    static constexpr auto pointer = &BuilderModel::rockFluid;
};
template <>
struct SectionMember<BuilderModel::Initial> {
    static constexpr auto pointer = &BuilderModel::initial;
};
template <>
struct SectionMember<BuilderModel::Numerical> {
    static constexpr auto pointer = &BuilderModel::numerical;
};
template <>
struct SectionMember<BuilderModel::Schedule> {
    static constexpr auto pointer = &BuilderModel::schedule;
};

// "*KEYWORD value\n" (nothing for an unset number) with the keyword of a field's description.
std::string statementText(const FieldDescription& field, double value);
std::string statementText(const FieldDescription& field, int value);
std::string statementText(const FieldDescription& field, const OptionalNumber& value);
std::string statementText(const FieldDescription& field, const std::optional<int>& value);

// The statement of a number of a section record: `statementOf<&BuilderModel::Numerical::dtmin>(n)`.
template <auto Member, class Record>
std::string statementOf(const Record& record) {
    return statementText(fieldOf(field<SectionMember<Record>::pointer, Member>), record.*Member);
}

// A statement that the deck writer leaves out while its values are the new model's, with values in
// units: whether the model writes it, and how its values go back to the new model's. A unit switch
// keeps a statement the deck does not have out of the converted deck.
struct DefaultedStatement {
    const char* keyword;
    bool (*written)(const BuilderModel&);
    void (*reset)(BuilderModel&);
};
const std::vector<DefaultedStatement>& defaultedStatements();
// True when the model writes the statement `keyword` of `defaultedStatements`.
bool writesStatement(const BuilderModel& model, const char* keyword);

}  // namespace studio
