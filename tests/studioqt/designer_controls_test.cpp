// The Schedule page's controls table as a user types into it, on a display: a Target and a BHP limit
// typed as no number stay in the cell and the model as typed, the validation list names the well,
// the period and the column, and zansim refuses the saved deck at the line of the typed cell.
// With ZAN_STUDIO_SHOTS set, the window is saved there as PNG images.
#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QTest>

#include "designer_test_typing.hpp"
#include "studioqt/designer_schedule_page.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/widgets.hpp"

using studio::BuilderWindow;

namespace {

// The 1-based line of the deck that is `line` whole; 0 when there is none.
int lineOf(const std::string& deck, const std::string& line) {
    const std::size_t at = deck.find("\n" + line + "\n");
    if (at == std::string::npos) return 0;
    int n = 1;
    for (std::size_t k = 0; k <= at; ++k) n += deck[k] == '\n';
    return n;
}

}  // namespace

class DesignerControlsTest : public QObject {
    Q_OBJECT

  private slots:
    // The default model's producer PROD (row 2): its Target typed "x", then its BHP limit "fifty".
    void typedControlCellsAreKeptAndNamed() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.resize(1400, 900);
        w.show();
        QVERIFY(validationRows(w).join("\n").startsWith("No problems found."));
        w.showPage(11);
        studio::GridTable* controls = w.schedulePage->controls;
        QCOMPARE(controls->item(1, 0)->text(), QString("PROD"));
        QCOMPARE(QString(studio::kControlColumns[0]), controls->horizontalHeaderItem(3)->text());

        typeIntoCell(controls, 1, 3, "x");
        QCOMPARE(controls->item(1, 3)->text(), QString("x"));  // kept as typed in the cell
        const auto& control = w.model.schedule.periods[0].ctl[1];
        QCOMPARE(control.typed.size(), studio::kControlColumns.size());
        QCOMPARE(QString::fromStdString(control.typed[0]), QString("x"));
        QVERIFY2(validationRows(w).contains(
                     "[Wells & Schedule]  well PROD, period 1, Target: 'x' is not a number"),
                 qPrintable(validationRows(w).join("\n")));
        // Shown again from the model (another period chosen and back): still as typed.
        w.refreshForms();
        QCOMPARE(w.schedulePage->controls->item(1, 3)->text(), QString("x"));

        typeIntoCell(controls, 1, 4, "fifty");
        QCOMPARE(controls->item(1, 4)->text(), QString("fifty"));
        QVERIFY2(validationRows(w).contains(
                     "[Wells & Schedule]  well PROD, period 1, BHP limit: 'fifty' is not a number"),
                 qPrintable(validationRows(w).join("\n")));
        saveShot(&w, "i108-studio3-controls-typed");

        // The deck carries both cells as typed; zansim stops at the first of them.
        const std::string deck = w.model.toDeck();
        const int line = lineOf(deck, "*OPERATE *MAX *STO x");
        QVERIFY2(line > 0, deck.c_str());
        QVERIFY(lineOf(deck, "*OPERATE *MIN *BHP fifty") == line + 1);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("typed.dat");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(deck.data(), static_cast<qint64>(deck.size())) ==
                static_cast<qint64>(deck.size()));
        file.close();
        QProcess zansim;
        zansim.setProcessChannelMode(QProcess::MergedChannels);
        zansim.start(ZANSIM_PATH, {path, "--check"});
        QVERIFY(zansim.waitForFinished(120000));
        const QString said = QString::fromUtf8(zansim.readAll());
        QCOMPARE(zansim.exitCode(), 2);
        QVERIFY2(said.contains(path + ":" + QString::number(line) + ":"), qPrintable(said));

        // Typed again as numbers: read, and the list is clear of them.
        typeIntoCell(controls, 1, 3, "150");
        typeIntoCell(controls, 1, 4, "40");
        QVERIFY(w.model.schedule.periods[0].ctl[1].typed.empty());
        QCOMPARE(w.model.schedule.periods[0].ctl[1].rate, 150.0);
        QCOMPARE(*w.model.schedule.periods[0].ctl[1].bhp, 40.0);
        QVERIFY2(validationRows(w).join("\n").startsWith("No problems found."),
                 qPrintable(validationRows(w).join("\n")));
    }
};

QTEST_MAIN(DesignerControlsTest)
#include "designer_controls_test.moc"
