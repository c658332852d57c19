// The Model Designer's Fluid model page.
#include "studioqt/designer_fluid_page.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include "designer/deck_import.hpp"
#include "studioqt/designer_cells.hpp"
#include "studioqt/designer_window.hpp"

namespace studio {

namespace {

// Lays out the fluid groups, with most fields bound directly to `w.model.fluid`, and carries the
// two component tables to and from the model by hand. fillFluidTables() writes the model's
// components into the cells, and the tables' onChange handlers rebuild the component lists from
// the cells. Both directions go by column position, so columns, headers, fill and write-back must
// keep one order. showPvtNotice() decides whether the black-oil table can be edited or gives way
// to tables kept as text. makeLayout() creates the widgets and so has to run before the other
// methods.
constexpr int kPage = 3;  // the Fluid model page's place among the designer's pages

// The words of a closed choice, in the order of its enumerators.
template <class E>
QStringList choiceWords() {
    QStringList words;
    // The cells hold these words, and writeKvComponents() hands them back to parseChoice(), so
    // they go in unaltered, without a label.
    for (const char* w : ChoiceWords<E>::words) words << w;
    return words;
}

// "OILWATER (dead oil + water)", ...: each fluid model's word with its label, in list order.
QStringList modelKindItems() {
    QStringList items;
    // The two-argument arg() fills both places in one pass, so a "%" inside a name is not taken
    // for a placeholder.
    for (const ModelKindInfo& k : kModelKinds) items << QString("%1 (%2)").arg(k.name, k.label);
    return items;
}

}  // namespace

// Groups handed to `vis` can be shown or hidden by fluid model. The model choice and the diffusion
// group are not handed over, so they do not take part in that.
QLayout* FluidPage::makeLayout() {
    // The bound widgets get addresses inside this object. Opening a deck assigns into the same
    // `model`, which keeps those addresses good; replacing the object itself would leave them
    // dangling.
    BuilderModel::Fluid& fluid = w.model.fluid;
    auto& vis = w.vis;
    auto* layout = new QVBoxLayout;
    auto* kind = new QGroupBox("Fluid model");
    auto* kindForm = new QFormLayout(kind);
    kindForm->addRow("Model:",
                     w.combo(&fluid.model, modelKindItems(), "Component model of the reservoir fluid"));
    layout->addWidget(kind);

    auto* pvt = new QGroupBox("Oil / gas PVT (black-oil)");
    auto* pv = new QVBoxLayout(pvt);
    pvtNotice = new QLabel;
    pvtNotice->setObjectName("pvtNotice");
    pvtNotice->setWordWrap(true);
    pvtNotice->setStyleSheet("QLabel { background: #fff4d6; border: 1px solid #d9b44a; padding: 4px; }");
    // Hidden until showPvtNotice() has looked at a model.
    pvtNotice->hide();
    pv->addWidget(pvtNotice);
    // Caption, table and row buttons share one widget so that they can be switched off together,
    // while the notice stays outside it and remains readable.
    pvtTableBox = new QWidget;
    auto* tableBox = new QVBoxLayout(pvtTableBox);
    tableBox->setContentsMargins(0, 0, 0, 0);
    tableBox->addWidget(
        new QLabel("Rows: pressure, Rs, Bo, Eg (gas expansion), oil viscosity, gas viscosity (dead "
                   "oil: Rs and Eg ignored)"));
    GridTable* pvtTable = w.table(&fluid.pvt,
                                  {{"p", 'd', 70, {}, {}},
                                   {"Rs", 'd', 70, {}, {}},
                                   {"Bo", 'd', 70, {}, {}},
                                   {"Eg", 'd', 70, {}, {}},
                                   {"visc oil", 'd', 70, {}, {}},
                                   {"visc gas", 'd', 70, {}, {}}},
                                  2);
    // One header for each column, in the table's order. Units that depend on the deck are given as
    // marks in braces; viscosity is written out as cP.
    w.unitHeaders(pvtTable,
                  {"p [{P}]", "Rs [{RS}]", "Bo [{B}]", "Eg [{EG}]", "visc oil [cP]", "visc gas [cP]"});
    tableBox->addWidget(withRowButtons(&w, pvtTable));
    pv->addWidget(pvtTableBox);
    // An empty editable table would read as "no PVT" while the deck's tables are in the kept text.
    w.addUnusedGroup(
        kPage, pvtTableBox, [this] { return showPvtNotice(); }, "kept as text");
    auto* densities = new QFormLayout;
    // Gas has a fifth decimal because its surface density is roughly a thousandth of a liquid's.
    densities->addRow(
        w.ulab("Surface density oil / water / gas [{RHO}]:"),
        BuilderWindow::zeroMarginRow({w.dspin(&fluid.rhoO, 0, 100000, 4), w.dspin(&fluid.rhoW, 0, 100000, 4),
                                      w.dspin(&fluid.rhoG, 0, 100000, 5)}));
    pv->addLayout(densities);
    vis.boPvt = pvt;
    layout->addWidget(pvt);

    auto* water = new QGroupBox("Water properties");
    auto* wf = new QFormLayout(water);
    wf->addRow(w.ulab("Reference pressure REFPW [{P}]:"), w.dspin(&fluid.refpw, 0, 1000000, 3));
    wf->addRow(w.ulab("Formation volume factor BWI [{B}]:"), w.dspin(&fluid.bwi, 0, 10, 5));
    // Water's compressibility is about 4.5e-5 per bar, or 4.5e-7 per kPa. A spin box rounds to its
    // decimals, so with five of them the second value would turn into 0.
    wf->addRow(w.ulab("Compressibility CW [1/{P}]:"), w.dspin(&fluid.cw, 0, 1, 10));
    wf->addRow("Viscosity VWI [cP]:", w.dspin(&fluid.vwi, 0, 10000, 5));
    // Unlike the compressibility, this may be negative.
    wf->addRow(w.ulab("Viscosibility CVW [1/{P}]:"), w.dspin(&fluid.cvw, -1, 1, 10));
    vis.water = water;
    layout->addWidget(water);

    auto* eos = new QGroupBox("Hydrocarbon components (cubic EOS; Tc K, Pc atm, Vc m3/kmol, MW g/mol)");
    auto* ev = new QVBoxLayout(eos);
    // Each row becomes a Component, a name with five numbers, so the table is not bound to a
    // field: fillFluidTables() fills it and the handler below reads it back.
    componentTable = new GridTable({{"Name", 's', 80, {}, {}},
                                    {"Tc [K]", 'd', 70, {}, {}},
                                    {"Pc [atm]", 'd', 70, {}, {}},
                                    {"Vc [m3/kmol]", 'd', 90, {}, {}},
                                    {"Acentric", 'd', 70, {}, {}},
                                    {"MW [g/mol]", 'd', 70, {}, {}}});
    componentTable->setMinimumHeight(150);
    componentTable->onChange = [this] {
        // While either test holds, the cells do not speak for the user, and going on would
        // overwrite the model's components with them.
        if (w.loading || w.keepsEarlierValues(componentTable)) return;
        // The list is rebuilt from the cells, so deleted and moved rows need no handling of their
        // own.
        w.model.fluid.comps.clear();
        for (const auto& row : componentTable->values()) {
            // A row counts as a component only once it has a name; clearing the name drops the
            // component, whatever its numbers.
            if (textOf(row[0]).empty()) continue;
            BuilderModel::Component c;
            c.name = textOf(row[0]);
            // The addresses follow the columns after the name: k = 0 takes row[1] into tc and k =
            // 4 takes row[5] into mw. A cell without a number gives 0.
            double* fields[] = {&c.tc, &c.pc, &c.vc, &c.ac, &c.mw};
            for (int k = 0; k < 5; ++k) *fields[k] = numberOr(row[static_cast<std::size_t>(k + 1)], 0);
            w.model.fluid.comps.push_back(c);
        }
        w.markChanged();
    };
    ev->addWidget(withRowButtons(&w, componentTable));
    auto* ef = new QFormLayout;
    // n components need n(n-1)/2 coefficients: 3 for three components, 6 for four.
    binaryEdit =
        w.list(&fluid.bin, "Binary interaction coefficients, lower triangle by rows: k21; k31 k32; ...");
    ef->addRow("Binary interactions:", binaryEdit);
    ef->addRow(w.ulab("Reservoir temperature TRES [{T}]:"), w.dspin(&fluid.tres, -273, 2000, 3));
    ef->addRow(w.check(&fluid.noWater, "No aqueous phase (*NOWATER)"));
    ev->addLayout(ef);
    vis.eos = eos;
    layout->addWidget(eos);

    auto* kv = new QGroupBox("K-value thermal components (order water, oleic, gaseous; 0 = default / none)");
    auto* kl = new QVBoxLayout(kv);
    // Name and kind come first, so the numbers start at column 2, the offset that
    // writeKvComponents() uses.
    std::vector<ColSpec> kvColumns = {{"Name", 's', 70, {}, {}},
                                      {"Kind", 'c', 70, {}, choiceWords<KvComponentKind>()}};
    // The order has to match kvComponentFields(), which fills and reads these cells by position.
    const std::vector<std::pair<const char*, int>> numberColumns = {
        {"CMM", 100}, {"TCRIT", 75}, {"KV1", 75},   {"KV4", 75},   {"KV5", 70},  {"MOLDEN", 60},
        {"CP", 60},   {"CT1", 60},   {"AVISC", 60}, {"BVISC", 60}, {"CPL1", 60}, {"CPG1", 60},
        {"HVR", 60},  {"EV", 50},    {"AVG", 60},   {"BVG", 50}};
    // Read by the same index as numberColumns, so a new column needs an entry here, if only an
    // empty one. EV and BVG have none because the tips of HVR and AVG give the whole formula.
    const char* tips[] = {"molar mass (kg/gmol METRIC and SI, lb/lbmol FIELD)",
                          "critical temperature (deck T units)",
                          "K-value KV1 (pressure units)",
                          "K-value KV4 (degrees)",
                          "K-value KV5 (deck T units)",
                          "liquid molar density (gmol/m3 | lbmol/ft3); water 0 = IAPWS-IF97",
                          "liquid compressibility",
                          "thermal expansion",
                          "viscosity AVISC exp(BVISC/T) [cP]; water 0 = IAPWS",
                          "BVISC [K | R]",
                          "liquid heat capacity (liquid-based enthalpy)",
                          "gas heat capacity (gas-based enthalpy)",
                          "heat of vaporization HVR (Tc - T)^EV",
                          "",
                          "gas viscosity AVG T^BVG [cP]",
                          ""};
    for (std::size_t k = 0; k < numberColumns.size(); ++k)
        kvColumns.push_back({numberColumns[k].first, 'd', numberColumns[k].second, tips[k], {}});
    kvComponentTable = new GridTable(kvColumns);
    kvComponentTable->setMinimumHeight(160);
    // Headers for all 18 columns, the two leading ones and the 16 numbers, in the order built
    // above.
    w.unitHeaders(kvComponentTable, {"Name", "Kind", "CMM [{MW}]", "TCRIT [{T}]", "KV1 [{P}]", "KV4 [{T}]",
                                     "KV5 [{T}]", "MOLDEN", "CP [1/{P}]", "CT1", "AVISC [cP]", "BVISC",
                                     "CPL1", "CPG1", "HVR", "EV", "AVG", "BVG"});
    kvComponentTable->onChange = [this] { writeKvComponents(); };
    kl->addWidget(withRowButtons(&w, kvComponentTable));
    auto* kf = new QFormLayout;
    kf->addRow(w.ulab("Reference p [{P}] / T [{T}] (PRSR, TEMR):"),
               BuilderWindow::zeroMarginRow(
                   {w.dspin(&fluid.kvPrsr, 0, 1000000, 5), w.dspin(&fluid.kvTemr, -273, 2000, 3)}));
    kf->addRow(w.ulab("Surface p [{P}] / T [{T}] (PSURF, TSURF):"),
               BuilderWindow::zeroMarginRow(
                   {w.dspin(&fluid.kvPsurf, 0, 1000000, 5), w.dspin(&fluid.kvTsurf, -273, 2000, 3)}));
    kl->addLayout(kf);
    kl->addWidget(hintLabel(
        "Water defaults (all zero): built-in water K-value / enthalpy correlations (Liu et al. 2018) "
        "and IAPWS-IF97 liquid density and viscosity. Oleic with KV1 = light oil (vaporizes), "
        "without = dead oil. Rock heat capacity (SPECROCK) on the Thermal page."));
    vis.kv = kv;
    layout->addWidget(kv);

    auto* co2 = new QGroupBox("CO2 storage (brine + CO2)");
    auto* cf = new QFormLayout(co2);
    cf->addRow("Salinity [mol NaCl/kg water]:", w.dspin(&fluid.salinity, 0, 10, 4));
    cf->addRow(w.check(&fluid.co2sol, "CO2 dissolution in brine"));
    cf->addRow(w.check(&fluid.h2ovap, "Water vaporization into the CO2 phase"));
    vis.co2 = co2;
    layout->addWidget(co2);

    auto* diffusion = new QGroupBox("Molecular diffusion");
    auto* df = new QFormLayout(diffusion);
    // Diffusion in water is of the order of 1e-5 cm2/s; with eight decimals 2e-5 shows as
    // 0.00002000 and still leaves room for finer steps.
    df->addRow("Water phase [cm2/s]:", w.dspin(&fluid.diffW, 0, 1, 8));
    df->addRow("Gas phase [cm2/s]:", w.dspin(&fluid.diffG, 0, 1, 8));
    layout->addWidget(diffusion);
    return layout;
}

// Works like the EOS table's handler: the same guard against cells that are not the user's input,
// then a rebuild of the list in which rows without a name are left out.
void FluidPage::writeKvComponents() {
    if (w.loading || w.keepsEarlierValues(kvComponentTable)) return;
    w.model.fluid.kvComps.clear();
    const auto& fields = kvComponentFields();
    for (const auto& row : kvComponentTable->values()) {
        if (textOf(row[0]).empty()) continue;
        BuilderModel::KvComponent c;
        c.name = textOf(row[0]);
        // The cell offers only the kinds' words; a cell left empty keeps the new component's kind.
        if (const std::optional<KvComponentKind> kind = parseChoice<KvComponentKind>(textOf(row[1])))
            c.kind = *kind;
        // k = 0 reads row[2], the CMM column, and k = 15 reads row[17], BVG. The second bound
        // stops at the end of a short row, whose remaining fields keep the new component's
        // defaults.
        for (std::size_t k = 0; k < fields.size() && k + 2 < row.size(); ++k)
            c.*fields[k].second = numberOr(row[k + 2], 0);
        w.model.fluid.kvComps.push_back(c);
    }
    w.markChanged();
}

void FluidPage::fillFluidTables() {
    Rows comps;
    // The cells take the order that the table's handler reads back: name, then tc, pc, vc, ac, mw.
    for (const auto& c : w.model.fluid.comps)
        comps.push_back({QString::fromStdString(c.name), c.tc, c.pc, c.vc, c.ac, c.mw});
    componentTable->setValues(comps);
    Rows kv;
    for (const auto& c : w.model.fluid.kvComps) {
        // Name and kind word lead the row; the numbers then come from kvComponentFields(), the
        // list the write-back uses too, so a field added there reaches both directions.
        std::vector<QVariant> row = {QString::fromStdString(c.name), QString(word(c.kind))};
        for (const auto& field : kvComponentFields()) row.emplace_back(c.*field.second);
        kv.push_back(std::move(row));
    }
    kvComponentTable->setValues(kv);
}

bool FluidPage::showPvtNotice() {
    // *PVT rows of the model's own stay shown: the deck writes them too.
    const std::vector<std::string> kept = w.pageKept(kPage) || !w.model.fluid.pvt.empty()
                                              ? std::vector<std::string>{}
                                              : pvtTablesKeptAsText(w.model);
    // `kept` is empty when the page itself is kept or the model has *PVT rows, and that alone
    // decides the outcome below: the label is still given a text but stays hidden, and the result
    // is false.
    QStringList names;
    for (const std::string& name : kept) names << QString::fromStdString(name);
    // Three names join as "A, B and C" and two as "A and B". A single name is used as it is, and
    // an empty list gives an empty text without reaching back().
    const QString joined = names.size() > 1
                               ? names.mid(0, names.size() - 1).join(", ") + " and " + names.back()
                               : names.join("");
    pvtNotice->setText(QString("<b>%1 kept as text</b>: edit %2 on the <i>Additional keywords</i> page; the "
                               "deck's PVT comes from that text, so this table is read-only.")
                           .arg(joined, names.size() > 1 ? "them" : "it"));
    pvtNotice->setVisible(!kept.empty());
    return !kept.empty();
}

// The base class refreshes the bound fields; the component tables are filled by hand and the
// notice depends on the model's PVT rows, so both need their own call after each change of model.
void FluidPage::refresh() {
    BoundPage::refresh();
    fillFluidTables();
    showPvtNotice();
}

}  // namespace studio
