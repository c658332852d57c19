// The Model Designer's Solver Controls page.
#include "studioqt/designer_solver_page.hpp"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "designer/model_fields.hpp"
#include "studioqt/designer_window.hpp"

namespace studio {

QLayout* SolverPage::makeLayout() {
    auto* form = new QFormLayout;
    auto withDefault = [](auto* box) {
        box->setSpecialValueText("default");
        return box;
    };
    // Labels and ranges from the model's field descriptions.
    using M = BuilderModel;
    auto label = [this](const FieldMember& member) { return w.ulab(fieldOf(member).label); };
    auto number = [this](auto member, int decimals) {
        const FieldDescription& f = fieldOf(member);
        return w.dspin(&member(w.model), f.minimum, f.maximum, decimals);
    };
    auto integer = [this](auto member) {
        const FieldDescription& f = fieldOf(member);
        return w.ispin(&member(w.model), static_cast<int>(f.minimum), static_cast<int>(f.maximum));
    };
    form->addRow(label(field<&M::numerical, &M::Numerical::dtmax>),
                 number(field<&M::numerical, &M::Numerical::dtmax>, 6));
    form->addRow(label(field<&M::numerical, &M::Numerical::dtmin>),
                 withDefault(number(field<&M::numerical, &M::Numerical::dtmin>, 8)));
    form->addRow(label(field<&M::numerical, &M::Numerical::dtwell>),
                 number(field<&M::numerical, &M::Numerical::dtwell>, 6));
    form->addRow(label(field<&M::numerical, &M::Numerical::newtoncyc>),
                 integer(field<&M::numerical, &M::Numerical::newtoncyc>));
    form->addRow(label(field<&M::numerical, &M::Numerical::maxsteps>),
                 withDefault(integer(field<&M::numerical, &M::Numerical::maxsteps>)));
    form->addRow(label(field<&M::numerical, &M::Numerical::normPress>),
                 withDefault(number(field<&M::numerical, &M::Numerical::normPress>, 4)));
    form->addRow(label(field<&M::numerical, &M::Numerical::normSatur>),
                 withDefault(number(field<&M::numerical, &M::Numerical::normSatur>, 4)));
    form->addRow(label(field<&M::numerical, &M::Numerical::cnvtol>),
                 withDefault(number(field<&M::numerical, &M::Numerical::cnvtol>, 12)));
    form->addRow(label(field<&M::numerical, &M::Numerical::mbtol>),
                 withDefault(number(field<&M::numerical, &M::Numerical::mbtol>, 14)));
    form->addRow(label(field<&M::numerical, &M::Numerical::solver>),
                 w.combo(&w.model.numerical.solver,
                         {"DIRECT (sparse LU, small models)", "CPR (CPR-AMG + FGMRES, large models)"}));
    form->addRow(label(field<&M::numerical, &M::Numerical::threads>),
                 integer(field<&M::numerical, &M::Numerical::threads>));
    form->addRow(
        hintLabel("Fully implicit Newton with automatic differentiation; adaptive time steps; oscillation "
                  "damping."));
    return form;
}

}  // namespace studio
