// The Model Designer's fluid model, thermal, chemical flooding and geochemistry pages driven as a
// user would: which groups each fluid model and process shows, table and field edits reaching the
// model and the generated deck, the examples that use each page edited, saved and reopened, and
// the Fluid model and Saturation Functions pages of every example deck showing the deck's values.
#include <algorithm>
#include <cmath>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "designer_test_fields.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"

using studio::BuilderWindow;
using studio::OptionalNumber;

namespace {

constexpr int kFluidPage = 3, kThermalPage = 4, kChemicalPage = 5, kGeoPage = 6, kSaturationPage = 7;

// The field widget of the form row labelled `label` on one page.
QWidget* rowField(BuilderWindow& w, int page, const QString& label) {
    for (QFormLayout* form : w.pages->widget(page)->findChildren<QFormLayout*>())
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* l = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* f = form->itemAt(r, QFormLayout::FieldRole);
            auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
            if (text && text->text() == label && f) return f->widget();
        }
    return nullptr;
}

// The spin boxes of a form row, left to right.
QList<QDoubleSpinBox*> rowSpins(BuilderWindow& w, int page, const QString& label) {
    QWidget* field = rowField(w, page, label);
    if (auto* single = qobject_cast<QDoubleSpinBox*>(field)) return {single};
    return field ? field->findChildren<QDoubleSpinBox*>(Qt::FindDirectChildrenOnly)
                 : QList<QDoubleSpinBox*>{};
}

template <class Widget>
Widget* withText(BuilderWindow& w, int page, const QString& text) {
    for (Widget* widget : w.pages->widget(page)->findChildren<Widget*>())
        if (widget->text() == text) return widget;
    return nullptr;
}

QGroupBox* group(BuilderWindow& w, int page, const QString& title) {
    for (QGroupBox* box : w.pages->widget(page)->findChildren<QGroupBox*>())
        if (box->title() == title) return box;
    return nullptr;
}

// The numeric table under the caption `caption` on one page.
studio::GridTable* tableUnder(BuilderWindow& w, int page, const QString& caption) {
    QLabel* label = withText<QLabel>(w, page, caption);
    return label ? label->parentWidget()->findChild<studio::GridTable*>() : nullptr;
}

// Chooses the fluid model by the first word of its entry, as the user picks it from the list.
void chooseFluidModel(BuilderWindow& w, const QString& kind) {
    auto* box = qobject_cast<QComboBox*>(rowField(w, kFluidPage, "Model:"));
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).section(' ', 0, 0) == kind) box->setCurrentIndex(i);
}

void finishEdit(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cancels the file dialog once it shows.
void cancelFileDialog() {
    QTimer::singleShot(10, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                dialog->reject();
                return;
            }
        cancelFileDialog();
    });
}

const char* const kValid = "Simulator check: the deck is valid for zansim.";

// Table rows as a person reads them: cells separated by blanks, numbers as the table writes them
// (12 significant digits), empty cells at the end of a row and empty rows left out.
QString rowsText(const std::vector<std::vector<QVariant>>& rows) {
    QString out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (!v.isValid()                      ? QString()
                      : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 12)
                                                        : v.toString());
        while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
        if (!cells.isEmpty()) out += cells.join(' ') + '\n';
    }
    return out;
}

QString tableText(const studio::GridTable* table) {
    return table ? rowsText(table->values()) : QString("(no table)");
}

// The combo box beside the label `label` in a row of its own on one page.
QComboBox* comboBeside(BuilderWindow& w, int page, const QString& label) {
    for (QHBoxLayout* row : w.pages->widget(page)->findChildren<QHBoxLayout*>()) {
        if (row->count() < 2) continue;
        auto* text = qobject_cast<QLabel*>(row->itemAt(0)->widget());
        if (text && text->text() == label) return qobject_cast<QComboBox*>(row->itemAt(1)->widget());
    }
    return nullptr;
}

QString verdict(const BuilderWindow& w) {
    return w.validationList->count() > 0 ? w.validationList->item(0)->text() : QString();
}

}  // namespace

class DesignerPagesFluidTest : public QObject {
    Q_OBJECT

  private slots:
    // Which groups and tables the fluid model and the energy switch show on the fluid and thermal
    // pages. Flags: PVT, water, EOS, K-value, CO2 | energy check box, note, thermal group |
    // SPECHEAT, SPECROCK, OILVISCT, WATVISCT, VISCREF/expansion block.
    void visibilityByFluidModel_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<bool>("noWater");
        QTest::addColumn<QString>("fluidGroups");
        QTest::addColumn<QString>("thermalItems");
        QTest::addColumn<QString>("thermalTables");
        QTest::newRow("oil-water") << "OILWATER" << false << false << "11000"
                                   << "100"
                                   << "11111";
        QTest::newRow("oil-water, hot water") << "OILWATER" << true << false << "11000"
                                              << "101"
                                              << "11111";
        QTest::newRow("black-oil") << "BLACKOIL" << false << false << "11000"
                                   << "100"
                                   << "11111";
        QTest::newRow("PR with water") << "PR" << false << false << "01100"
                                       << "000"
                                       << "11111";
        QTest::newRow("PR78 without water") << "PR78" << false << true << "00100"
                                            << "000"
                                            << "11111";
        QTest::newRow("SRK, imported THERMAL") << "SRK" << true << false << "01100"
                                               << "101"
                                               << "11111";
        QTest::newRow("steam") << "STEAM" << false << false << "10000"
                               << "011"
                               << "11101";
        QTest::newRow("steam, THERMAL kept") << "STEAM" << true << false << "10000"
                                             << "111"
                                             << "11101";
        QTest::newRow("CO2 storage, thermal") << "CO2STORE" << true << false << "00001"
                                              << "101"
                                              << "01000";
        QTest::newRow("CO2 storage") << "CO2STORE" << false << false << "00001"
                                     << "100"
                                     << "01000";
        QTest::newRow("K-value thermal") << "KVTHERMAL" << false << false << "00010"
                                         << "011"
                                         << "01000";
    }
    void visibilityByFluidModel() {
        QFETCH(QString, kind);
        QFETCH(bool, thermal);
        QFETCH(bool, noWater);
        QFETCH(QString, fluidGroups);
        QFETCH(QString, thermalItems);
        QFETCH(QString, thermalTables);
        BuilderWindow w(nullptr);
        w.model.thermal.enabled = thermal;
        w.model.fluid.noWater = noWater;
        w.model.fluid.model = kind == "BLACKOIL" ? studio::ModelKind::OilWater : studio::ModelKind::BlackOil;
        w.refreshForms();
        chooseFluidModel(w, kind);
        QCOMPARE(QString(studio::word(w.model.fluid.model)), kind);
        auto shown = [](std::initializer_list<QWidget*> widgets) {
            QString flags;
            for (QWidget* widget : widgets) flags += widget->isHidden() ? '0' : '1';
            return flags;
        };
        const auto& v = w.vis;
        QCOMPARE(shown({v.boPvt, v.water, v.eos, v.kv, v.co2}), fluidGroups);
        QCOMPARE(shown({v.thermalCheck, v.thermalNote, v.thermalGroup}), thermalItems);
        QCOMPARE(shown({v.specheat, v.specrock, v.oilvisct, v.watvisct, v.thermalBlock}), thermalTables);
        QVERIFY(!group(w, kFluidPage, "Fluid model")->isHidden());
        QVERIFY(!group(w, kFluidPage, "Molecular diffusion")->isHidden());
    }

    // Choosing PR stores "PR" and swaps the black-oil groups for the component groups; the aqueous
    // switch then hides the water group. The box lists every fluid model, and shows the model's own.
    void fluidModelChoiceAndNoWater() {
        BuilderWindow w(nullptr);
        auto* box = qobject_cast<QComboBox*>(rowField(w, kFluidPage, "Model:"));
        QCOMPARE(box->count(), 8);
        QCOMPARE(box->toolTip(), QString("Component model of the reservoir fluid"));
        chooseFluidModel(w, "PR");
        QCOMPARE(w.model.fluid.model, studio::ModelKind::Pr);
        QVERIFY(w.changed);
        QVERIFY(w.vis.boPvt->isHidden());
        QVERIFY(!w.vis.eos->isHidden());
        QVERIFY(!w.vis.water->isHidden());
        withText<QCheckBox>(w, kFluidPage, "No aqueous phase (*NOWATER)")->click();
        QVERIFY(w.model.fluid.noWater);
        QVERIFY(w.vis.water->isHidden());

        // Each fluid model has its item, in this order, and the box shows the model's own.
        const QStringList items{"OILWATER (dead oil + water)",
                                "BLACKOIL (water, oil, gas)",
                                "PR (Peng-Robinson EOS)",
                                "PR78 (Peng-Robinson 1978)",
                                "SRK (Soave-Redlich-Kwong)",
                                "CO2STORE (brine + CO2, storage)",
                                "STEAM (IAPWS water/steam + dead oil)",
                                "KVTHERMAL (K-value thermal: water, heavy/light oil, NCG)"};
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(box->itemText(i), items[i]);
            w.changed = false;
            w.model.fluid.model = static_cast<studio::ModelKind>(i);
            w.refreshForms();
            QCOMPARE(box->currentIndex(), i);
            QVERIFY(!w.changed);
        }
    }

    // Fields of the fluid page with their unit labels in FIELD units, and what they write.
    void fluidFieldsReachTheDeck() {
        BuilderWindow w(nullptr);
        w.model.units = studio::ModelUnits::Field;
        w.model.fluid.model = studio::ModelKind::Pr;
        w.model.fluid.comps = {{"C1", 190.6, 46, 0.099, 0.008, 16.04}, {"C3", 369.8, 42.5, 0.2, 0.152, 44.1}};
        w.refreshForms();
        const auto densities = rowSpins(w, kFluidPage, "Surface density oil / water / gas [lb/ft3]:");
        QCOMPARE(densities.size(), 3);
        QCOMPARE(densities[2]->decimals(), 5);
        const auto cvw = rowSpins(w, kFluidPage, "Viscosibility CVW [1/psia]:");
        QCOMPARE(cvw.size(), 1);
        QCOMPARE(cvw[0]->minimum(), -1.0);
        cvw[0]->setValue(2e-4);
        QCOMPARE(w.model.fluid.cvw, 2e-4);
        const auto tres = rowSpins(w, kFluidPage, "Reservoir temperature TRES [F]:");
        QCOMPARE(tres.size(), 1);
        QCOMPARE(tres[0]->minimum(), -273.0);
        QCOMPARE(rowSpins(w, kFluidPage, "Reference p [psia] / T [F] (PRSR, TEMR):").size(), 2);
        QCOMPARE(w.fluidPage->kvComponentTable->horizontalHeaderItem(2)->text(), QString("CMM [lb/lbmol]"));
        QCOMPARE(w.fluidPage->kvComponentTable->horizontalHeaderItem(8)->text(), QString("CP [1/psia]"));
        rowSpins(w, kFluidPage, "Water phase [cm2/s]:")[0]->setValue(1e-5);

        // A binary-interaction text that does not parse is refused and marked; a good one is stored.
        QVERIFY(w.fluidPage->binaryEdit);
        finishEdit(w.fluidPage->binaryEdit, "0.01 x");
        QVERIFY(w.fluidPage->binaryEdit->styleSheet().contains("fde8e8"));
        QVERIFY(w.model.fluid.bin.empty());
        finishEdit(w.fluidPage->binaryEdit, "0.015");
        QCOMPARE(w.model.fluid.bin, std::vector<double>{0.015});
        // A component row without a name is dropped at the next store.
        w.fluidPage->componentTable->item(1, 0)->setText("");
        QCOMPARE(w.model.fluid.comps.size(), std::size_t(1));
        w.fluidPage->componentTable->item(1, 0)->setText("C3");
        const QString deck = QString::fromStdString(w.model.toDeck());
        QVERIFY2(deck.contains("*BIN\n  0.015\n"), qPrintable(deck));
        QVERIFY(deck.contains("*CVW 0.0002\n"));
        QVERIFY(deck.contains("*DIFFUSION *WATER "));
    }

    // The PVT table always shows two rows; empty rows are dropped, empty cells of a kept row are 0.
    void pvtTableKeepsTwoRows() {
        BuilderWindow w(nullptr);
        w.model.fluid.pvt.clear();
        w.refreshForms();
        studio::GridTable* pvt = nullptr;
        for (auto* grid : w.vis.boPvt->findChildren<studio::GridTable*>()) pvt = grid;
        QVERIFY(pvt);
        QCOMPARE(pvt->rowCount(), 2);
        QCOMPARE(pvt->horizontalHeaderItem(0)->text(), QString("p [bar]"));
        pvt->item(1, 0)->setText("150");
        QCOMPARE(w.model.fluid.pvt, (studio::Table{{150, 0, 0, 0, 0, 0}}));
        pvt->item(1, 0)->setText("");
        QVERIFY(w.model.fluid.pvt.empty());
        w.refreshForms();
        QCOMPARE(pvt->rowCount(), 2);
    }

    // Geochemistry: empty names dropped, empty pressure -1 shown empty again, empty p = 2/3, the
    // chemistry pressure's minimum reads "cell pressure", a cancelled file dialog changes nothing.
    void geochemistryPage() {
        BuilderWindow w(nullptr);
        w.model.fluid.geochem = true;
        w.refreshForms();
        QVERIFY(!w.vis.chemSystem->isHidden());
        QVERIFY(!group(w, kGeoPage, "Solutions (pH fixed; element totals in mol/kg water)")->isHidden());
        w.solutionTable->setValues({{QString("sea"), 25.0, 8.1, 200.0, QString("Na 0.48 Cl 0.56")},
                                    {QString(), 25.0, 7.0, QVariant(), QString("Na 1")}});
        w.solutionTable->item(0, 3)->setText("");
        QCOMPARE(w.model.fluid.gcSolutions.size(), std::size_t(1));
        QVERIFY(!w.model.fluid.gcSolutions[0].pres);
        w.fillGeochemistryTables();
        QCOMPARE(w.solutionTable->item(0, 3)->text(), QString());
        w.kineticTable->setValues({{QString("Calcite"), 0.5, 10.0, QVariant(), QString()}});
        w.kineticTable->item(0, 1)->setText("1");
        QCOMPARE(w.model.fluid.gcKinetic[0].p, 2.0 / 3.0);

        auto pchem = rowSpins(w, kGeoPage, "Fixed chemistry pressure [bar]:");
        QCOMPARE(pchem.size(), 1);
        pchem[0]->setValue(150);
        QCOMPARE(w.model.fluid.gcPchem, OptionalNumber(150.0));
        pchem[0]->setValue(pchem[0]->minimum());
        QCOMPARE(pchem[0]->text(), QString("cell pressure"));
        QVERIFY(!w.model.fluid.gcPchem);
        QVERIFY(!QString::fromStdString(w.model.toDeck()).contains("*GCPCHEM"));

        w.changed = false;
        const std::string database = w.model.fluid.gcDatabase;
        cancelFileDialog();
        withText<QPushButton>(w, kGeoPage, "...")->click();
        QCOMPARE(w.model.fluid.gcDatabase, database);
        QVERIFY(!w.changed);
        withText<QCheckBox>(
            w, kGeoPage,
            "Geochemistry (aqueous equilibrium, ion exchange, equilibrium and kinetic minerals; "
            "low-salinity processes)")
            ->click();
        QVERIFY(!w.model.fluid.geochem);
        QVERIFY(w.vis.chemSystem->isHidden());
        QVERIFY(w.vis.kinetics->isHidden());
    }

    // A model without an aqueous-mass convention shows brine mass, the reader's default, even after
    // a model with the solvent convention was shown.
    void aqueousMassWithoutConventionShowsBrineMass() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        auto* solvent = qobject_cast<QComboBox*>(rowField(w, kGeoPage, "Aqueous mass:"));
        QVERIFY(solvent);
        w.openExample("Low-salinity polymer in a carbonate (geochemistry)");
        QVERIFY(solvent->currentText().startsWith("WATER"));
        w.openExample("Waterflood (oil-water)");
        QCOMPARE(w.model.fluid.gcSolvent, studio::GeochemSolvent::None);
        QVERIFY(solvent->currentText().startsWith("PHASE"));
        solvent->setCurrentIndex(1);
        QCOMPARE(w.model.fluid.gcSolvent, studio::GeochemSolvent::Water);
    }

    // Thermal page: four specific-heat columns with unit headers; empty rows dropped, empty cells 0;
    // VISCREF written with the value the form shows for the pair's other half.
    void thermalTablesAndReference() {
        BuilderWindow w(nullptr);
        w.model.units = studio::ModelUnits::Field;
        w.model.thermal.enabled = true;
        w.refreshForms();
        studio::GridTable* specheat = tableUnder(w, kThermalPage, "Specific heats (SPECHEAT)");
        QVERIFY(specheat);
        QCOMPARE(specheat->columnCount(), 4);
        QCOMPARE(specheat->horizontalHeaderItem(3)->text(), QString("cv gas [Btu/(lb F)]"));
        QCOMPARE(tableUnder(w, kThermalPage, "Rock heat capacity (SPECROCK, volumetric)")
                     ->horizontalHeaderItem(1)
                     ->text(),
                 QString("cv rock [Btu/(ft3 F)]"));
        specheat->setValues({{}, {}});
        specheat->item(1, 0)->setText("100");
        specheat->item(1, 2)->setText("1");
        QCOMPARE(w.model.thermal.specheat, (studio::Table{{100, 0, 1, 0}}));

        const auto reference =
            rowSpins(w, kThermalPage, "Viscosity reference pressure [psia] / Rs [scf/STB] (VISCREF):");
        QCOMPARE(reference.size(), 2);
        QVERIFY(!w.model.thermal.viscRefRs);
        reference[0]->setValue(1500);
        QCOMPARE(w.model.thermal.viscRefP, OptionalNumber(1500.0));
        QCOMPARE(w.model.thermal.viscRefRs, OptionalNumber(0.0));
        QVERIFY(QString::fromStdString(w.model.toDeck()).contains("*VISCREF 1500 0\n"));

        const auto watdent = rowSpins(w, kThermalPage, "WATDENT values:");
        QCOMPARE(watdent.size(), 3);
        QVERIFY(watdent[0]->isEnabled());  // enabled whether or not the switch is on
        withText<QCheckBox>(w, kThermalPage,
                            "Water thermal expansion (WATDENT: T_ref absolute [K | R], c1, c2)")
            ->click();
        watdent[1]->setValue(3e-4);
        QVERIFY(QString::fromStdString(w.model.toDeck()).contains("*WATDENT 273.15 0.0003 0\n"));
    }

    // Chemical page: each switch shows its group at once; spin box ranges; empty rows dropped.
    void chemicalSwitchesAndRanges() {
        BuilderWindow w(nullptr);
        QVERIFY(w.vis.polymer->isHidden());
        withText<QCheckBox>(w, kChemicalPage,
                            "Polymer (Todd-Longstaff mixing, adsorption, inaccessible pore volume, residual "
                            "resistance)")
            ->click();
        QVERIFY(w.model.fluid.polymer);
        QVERIFY(w.changed);
        QVERIFY(!w.vis.polymer->isHidden());
        QVERIFY(w.vis.surfactant->isHidden());
        QVERIFY(w.vis.alkaline->isHidden());

        auto* kind = rowSpins(w, kChemicalPage, "Adsorption (1 = reversible, 2 = irreversible):").value(0);
        QVERIFY(kind);
        QCOMPARE(kind->minimum(), 1.0);
        QCOMPARE(kind->maximum(), 2.0);
        QCOMPARE(kind->decimals(), 0);
        const auto salt = rowSpins(w, kChemicalPage, "betaP / Sp / Csep_ref [eq/kg]:");
        QCOMPARE(salt.size(), 3);
        salt[1]->setValue(3);
        QCOMPARE(w.model.fluid.sP, 0.0);
        salt[1]->setValue(-12);
        QCOMPARE(w.model.fluid.sP, -10.0);
        // Six decimals show 1e-9 as 0: a reference salinity set to 0 is stored as the least one.
        salt[2]->setValue(0.5);
        QCOMPARE(w.model.fluid.csepRef, 0.5);
        salt[2]->setValue(0);
        QCOMPARE(w.model.fluid.csepRef, 1e-9);
        QCOMPARE(rowSpins(w, kChemicalPage, "Maximum concentration PLYMAX [kg/m3]:").size(), 1);
        QCOMPARE(rowSpins(w, kChemicalPage, "Rock density [kg/m3]:").size(), 1);

        studio::GridTable* plyvisc =
            tableUnder(w, kChemicalPage, "Viscosity multiplier PLYVISC (c [kg/m3], multiplier)");
        QVERIFY(plyvisc);
        plyvisc->setValues({{}, {}, {}});
        plyvisc->item(0, 0)->setText("0");
        plyvisc->item(0, 1)->setText("1");
        plyvisc->item(2, 0)->setText("1.5");
        QCOMPARE(w.model.fluid.plyvisc, (studio::Table{{0, 1}, {1.5, 0}}));
    }

    // Switching the salinity dependence on in a model that never had it writes parameters the
    // simulator's reader takes (betaP >= 1, Csep_ref > 0), the values the form shows.
    void salinityDependenceWritesShownValues() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.openExample("Low-salinity polymer in a carbonate (geochemistry)");
        QCOMPARE(w.model.fluid.betaP, 0.0);
        withText<QCheckBox>(w, kChemicalPage, "Salinity / hardness dependence (*PLYSALT, needs geochemistry)")
            ->click();
        QVERIFY(w.model.fluid.plysalt);
        const auto salt = rowSpins(w, kChemicalPage, "betaP / Sp / Csep_ref [eq/kg]:");
        QCOMPARE(w.model.fluid.betaP, salt[0]->value());
        QCOMPARE(w.model.fluid.sP, salt[1]->value());
        QCOMPARE(w.model.fluid.csepRef, 1e-9);
        w.checkWithSimulator();
        QVERIFY2(verdict(w) == kValid, qPrintable(w.checkVerdict));
    }

    // Each example that uses one of these pages: one edit on the page as a user makes it, the deck
    // shows it, passes the simulator check, and reopens with the same bytes and the same model.
    void examplesEditSaveReopen_data() {
        QTest::addColumn<QString>("example");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("statement");
        QTest::newRow("fluid: EOS binary interactions")
            << "CO2 EOR (compositional PR)" << kFluidPage << "*BIN\n  0.12\n  0.1 0\n";
        QTest::newRow("fluid: K-value component") << "Steam + N2 into heavy and light oil (K-value thermal)"
                                                  << kFluidPage << "*TCRIT 374.15 650 350 -146.5\n";
        QTest::newRow("thermal: specific heats")
            << "Hot-water flood (thermal)" << kThermalPage << "*SPECHEAT\n  0 2.1 4.18 1\n";
        QTest::newRow("chemical: surfactant IFT") << "ASP flood" << kChemicalPage << "  0.5 0.002\n";
        QTest::newRow("geochemistry: injected water pH")
            << "Low-salinity polymer in a carbonate (geochemistry)" << kGeoPage
            << "*GCSOLUTION 'lsw' 60 7.2 ";
    }
    void examplesEditSaveReopen() {
        QFETCH(QString, example);
        QFETCH(int, page);
        QFETCH(QString, statement);
        QTemporaryDir dir;
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.openExample(example);
        w.showPage(page);
        if (page == kFluidPage && w.model.fluid.model == studio::ModelKind::Pr) {
            finishEdit(w.fluidPage->binaryEdit, "0.12 0.1 0 0.1 0 0");
        } else if (page == kFluidPage) {
            w.fluidPage->kvComponentTable->item(3, 3)->setText("-146.5");
        } else if (page == kThermalPage) {
            tableUnder(w, kThermalPage, "Specific heats (SPECHEAT)")->item(0, 1)->setText("2.1");
        } else if (page == kChemicalPage) {
            tableUnder(w, kChemicalPage, "Oil-water IFT SURFST (c [kg/m3], sigma [N/m])")
                ->item(1, 1)
                ->setText("0.002");
        } else {
            w.solutionTable->item(1, 2)->setText("7.2");
        }
        QVERIFY(w.changed);
        const QByteArray deck = QByteArray::fromStdString(w.model.toDeck());
        QVERIFY2(deck.contains(statement.toUtf8()), deck.constData());
        w.checkWithSimulator();
        QVERIFY2(verdict(w) == kValid, qPrintable(example + ": " + w.checkVerdict));
        const QString path = dir.filePath("edited.dat");
        QVERIFY(w.save(path));
        QCOMPARE(readBytes(path), deck);

        BuilderWindow again(nullptr);
        again.quiet = true;
        QVERIFY2(again.importDeckFile(path), qPrintable(again.lastOpenError));
        QCOMPARE(QByteArray::fromStdString(again.model.toDeck()), deck);
        QVERIFY(again.model == w.model);
        QVERIFY(!again.changed);
    }

    // Every deck of examples/ and tests/fixtures that gives its oil or gas PVT as *PVTO, *PVDG or
    // *PVTG, which the PVT table cannot hold: opened, its PVT table is empty and read-only under a
    // notice naming those keywords and the Additional keywords page, the densities stay editable, the
    // deck keeps the tables, and the table is given back once the kept text no longer holds them. A
    // section kept whole is read-only under the page's own notice.
    void pvtKeptAsTextIsReadOnlyWithItsNotice_data() {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<QStringList>("tables");
        const QRegularExpression table(
            R"(^\s*\*(PVTO|PVDG|PVTG)\b)",
            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        QStringList decks;
        for (const char* folder : {ZAN_SOURCE_DIR "/examples", ZAN_SOURCE_DIR "/tests/fixtures"}) {
            QDirIterator it(folder, {"*.dat"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) decks << it.next();
        }
        decks.sort();
        int rows = 0;
        for (const QString& deck : decks) {
            QStringList tables;
            for (auto m = table.globalMatch(QString::fromUtf8(readBytes(deck))); m.hasNext();) {
                const QString name = "*" + m.next().captured(1).toUpper();
                if (!tables.contains(name)) tables << name;
            }
            if (tables.isEmpty()) continue;
            QTest::newRow(qPrintable(QDir(ZAN_SOURCE_DIR).relativeFilePath(deck))) << deck << tables;
            ++rows;
        }
        QVERIFY(rows >= 3);  // spe1, spe9 and the loader's two-cell deck
    }
    void pvtKeptAsTextIsReadOnlyWithItsNotice() {
        QFETCH(QString, deck);
        QFETCH(QStringList, tables);
        BuilderWindow w(nullptr);
        w.quiet = true;
        if (!w.importDeckFile(deck)) QSKIP(qPrintable("not a designer deck: " + w.lastOpenError));
        auto* notice = w.pages->widget(kFluidPage)->findChild<QLabel*>("pvtNotice");
        QVERIFY(notice);
        if (w.pageKept(kFluidPage)) {  // the whole section kept: the page's own notice speaks
            QVERIFY(!w.pageNotices[kFluidPage]->isHidden());
            QVERIFY(!w.pageBodies[kFluidPage]->isEnabled());
            QVERIFY(notice->isHidden());
            return;
        }
        QVERIFY(!notice->isHidden());
        for (const QString& name : tables)
            QVERIFY2(notice->text().contains(name), qPrintable(notice->text()));
        QVERIFY(notice->text().contains("kept as text"));
        QVERIFY(notice->text().contains("Additional keywords"));
        QGroupBox* pvt = group(w, kFluidPage, "Oil / gas PVT (black-oil)");
        QVERIFY(pvt);
        auto* grid = pvt->findChild<studio::GridTable*>();
        QVERIFY(grid);
        QVERIFY(!grid->isEnabledTo(w.pages->widget(kFluidPage)));
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(w.model.fluid.pvt.empty());
        const QList<QDoubleSpinBox*> densities = pvt->findChildren<QDoubleSpinBox*>();
        QCOMPARE(densities.size(), 3);
        for (QDoubleSpinBox* d : densities) QVERIFY(d->isEnabledTo(w.pages->widget(kFluidPage)));
        const QString written = QString::fromStdString(w.model.toDeck());
        for (const QString& name : tables) QVERIFY2(written.contains(name), qPrintable(name));
        QVERIFY(!written.contains("*PVT\n"));
        QVERIFY(!w.changed);

        w.model.extra[2].clear();  // the kept tables removed, as on the Additional keywords page
        w.refreshForms();
        QVERIFY(notice->isHidden());
        QVERIFY(grid->isEnabledTo(w.pages->widget(kFluidPage)));
        QCOMPARE(grid->rowCount(), 2);
        w.model.extra[2] = "*PVDG\n 14.7 6.0 0.008\n 5000 1500 0.03\n";  // typed back in
        w.refreshForms();
        QVERIFY(!notice->isHidden());
        QVERIFY(notice->text().startsWith("<b>*PVDG kept as text</b>: edit it on"));
        QVERIFY(!grid->isEnabledTo(w.pages->widget(kFluidPage)));
        // *PVT rows of the model's own beside a kept table: the deck writes both, the table shows them.
        w.model.fluid.pvt = {{14.7, 1, 1.06, 6, 1.04, 0.008}, {5000, 100, 1.2, 1500, 0.9, 0.03}};
        w.refreshForms();
        QVERIFY(notice->isHidden());
        QVERIFY(grid->isEnabledTo(w.pages->widget(kFluidPage)));
        QCOMPARE(tableText(grid), rowsText(studio::matrixToTable(w.model.fluid.pvt)));
    }

    // Every example deck opened: its Fluid model and Saturation Functions pages show the deck's
    // values (PVT and component tables, regions, Corey parameters or SWT / SGT tables), unless the
    // section is kept as text. Pictures of both pages when a folder for them is named.
    void fluidAndSaturationPagesShowTheOpenedDeck_data() {
        QTest::addColumn<QString>("deck");
        QDirIterator it(ZAN_SOURCE_DIR "/examples", {"*.dat"}, QDir::Files, QDirIterator::Subdirectories);
        QStringList decks;
        while (it.hasNext()) decks << it.next();
        decks.sort();
        QVERIFY(decks.size() >= 10);
        for (const QString& deck : decks) QTest::newRow(qPrintable(QFileInfo(deck).fileName())) << deck;
    }
    void fluidAndSaturationPagesShowTheOpenedDeck() {
        QFETCH(QString, deck);
        // Shown (with its 3D preview) only for pictures, under a display.
        const QString screens = qEnvironmentVariable("ZAN_DESIGNER_SCREENS");
        BuilderWindow w(nullptr);
        w.quiet = true;
        if (!screens.isEmpty()) w.show();
        QVERIFY2(w.importDeckFile(deck), qPrintable(w.lastOpenError));
        const studio::BuilderModel& m = w.model;
        if (!w.pageKept(kFluidPage)) {
            QGroupBox* pvt = group(w, kFluidPage, "Oil / gas PVT (black-oil)");
            QVERIFY(pvt);
            QCOMPARE(tableText(pvt->findChild<studio::GridTable*>()),
                     rowsText(studio::matrixToTable(m.fluid.pvt)));
            std::vector<std::vector<QVariant>> comps, kvComps;
            for (const auto& c : m.fluid.comps)
                comps.push_back({QString::fromStdString(c.name), c.tc, c.pc, c.vc, c.ac, c.mw});
            for (const auto& c : m.fluid.kvComps)
                kvComps.push_back(
                    {QString::fromStdString(c.name), QString(studio::word(c.kind)), c.cmm, c.tcrit});
            QGroupBox* eos = group(w, kFluidPage,
                                   "Hydrocarbon components (cubic EOS; Tc K, Pc atm, Vc m3/kmol, MW g/mol)");
            QVERIFY(eos);
            QCOMPARE(tableText(eos->findChild<studio::GridTable*>()), rowsText(comps));
            QGroupBox* kv =
                group(w, kFluidPage,
                      "K-value thermal components (order water, oleic, gaseous; 0 = default / none)");
            QVERIFY(kv);
            QString kvShown;
            for (auto row : kv->findChild<studio::GridTable*>()->values()) {
                row.resize(std::min<std::size_t>(row.size(), 4));
                kvShown += rowsText({row});
            }
            QCOMPARE(kvShown, rowsText(kvComps));
        }
        if (!w.pageKept(kSaturationPage)) {
            QComboBox* regions = comboBeside(w, kSaturationPage, "Region:");
            QVERIFY(regions);
            QCOMPARE(regions->count(), int(m.rockFluid.sat.size()));
            if (!m.rockFluid.sat.empty()) {
                const auto& first = m.rockFluid.sat.front();
                QCOMPARE(regions->currentText(), QString("Region 1"));
                auto* corey = withText<QCheckBox>(w, kSaturationPage,
                                                  "Corey / power-law generator (uncheck to enter tables)");
                QVERIFY(corey);
                QCOMPARE(corey->isChecked(), first.corey);
                QDoubleSpinBox* nw = gridSpinBeside(group(w, kSaturationPage, "Corey parameters"), "nw");
                QVERIFY(nw);
                QCOMPARE(nw->value(), std::round(first.nw * 1e4) / 1e4);  // four decimals shown
                QGroupBox* tables = group(w, kSaturationPage, "Tables");
                QVERIFY(tables);
                const auto grids = tables->findChildren<studio::GridTable*>();
                QCOMPARE(grids.size(), 2);
                QCOMPARE(tableText(grids[0]), rowsText(studio::matrixToTable(first.swt)));
                QCOMPARE(tableText(grids[1]), rowsText(studio::matrixToTable(first.sgt)));
            }
        }
        if (!screens.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.previewStale, kWaitMs);  // the window's first deferred preview built
            for (int page : {kFluidPage, kSaturationPage}) {
                w.showPage(page);
                QVERIFY(waitForPaint(&w));
                QVERIFY(w.grab().save(
                    screens + QString("/%1-page%2.png").arg(QFileInfo(deck).completeBaseName()).arg(page)));
            }
        }
    }
};

QTEST_MAIN(DesignerPagesFluidTest)
#include "designer_pages_fluid_test.moc"
