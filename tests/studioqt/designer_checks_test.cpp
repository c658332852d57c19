// The Model Designer's unit switch and validation list as a user sees them, on a display: SPE1
// converted to SI with its free keyword text, a switch refused for text it cannot convert, and the
// inputs that once passed as "No problems found" (two wells of one name, an empty name, a
// perforation cell or a period end typed "x", a deleted schedule, a porosity typed -0.1) each named
// in the list.
// With ZAN_STUDIO_SHOTS set, the window and the boxes are saved there as PNG images.
#include <cmath>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidgetItem>
#include <QTest>
#include <QTimer>

#include "designer_test_typing.hpp"
#include "message_box_answers.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/designer_case_page.hpp"
#include "studioqt/designer_schedule_page.hpp"
#include "studioqt/designer_wells_page.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/widgets.hpp"

using studio::BuilderWindow;

class DesignerChecksTest : public QObject {
    Q_OBJECT

  private slots:
    // SPE1 as opened from examples/, its schedule put into the forms, switched to SI with Convert:
    // the note names the free-text keywords converted, and the deck holds their values in SI.
    void spe1ConvertsItsFreeTextToSi() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.resize(1400, 900);
        w.show();
        QVERIFY2(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"), qPrintable(w.lastOpenError));
        // The schedule forms cannot hold *DRSDT 0: deleted from the kept text, then "Use the forms".
        w.showPage(12);
        QPlainTextEdit* kept = nullptr;
        for (QPlainTextEdit* edit : w.findChildren<QPlainTextEdit*>())
            if (edit->toPlainText().startsWith("*RUN\n")) kept = edit;
        QVERIFY(kept);
        kept->setPlainText(kept->toPlainText().replace("*DRSDT 0\n", ""));
        QVERIFY(w.model.raw[6].find("DRSDT") == std::string::npos);
        w.useFormsFor(6);
        QVERIFY(w.model.raw[6].empty());
        {
            BoxAnswers boxes({"Convert", "OK"}, "i108-studio1-spe1-si-box");
            w.casePage->units->setCurrentIndex(w.casePage->units->findText("SI", Qt::MatchStartsWith));
            QCOMPARE(boxes.seen.size(), std::size_t(2));
            QCOMPARE(boxes.seen[1].icon, QMessageBox::Information);
            QCOMPARE(
                boxes.seen[1].text,
                QString("Converted to SI.<br><br>• Free keyword text: the values of *DTOP, *PVDG, *PVTO, "
                        "*RSVD were converted to SI<br>"));
        }
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("SI"));
        const std::string deck = w.model.toDeck();
        QVERIFY2(deck.find("*DTOP 100*2537.46\n") != std::string::npos, deck.c_str());
        QVERIFY(deck.find("*RSVD\n  2529.84 226.196660482375\n  2575.56 226.196660482375\n") !=
                std::string::npos);
        QVERIFY(deck.find("*REFPRES 33094.83500720813\n") != std::string::npos);  // 4800 psia
        w.showDeckTab();
        w.refreshDeckText();
        QVERIFY(waitForPaint(&w));
        saveShot(&w, "i108-studio1-spe1-si-window");
    }

    // Free text whose values cannot be converted: Convert is refused, naming the keyword, and
    // nothing changes.
    void convertRefusesTextItCannotConvert() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.resize(1400, 900);
        w.show();
        w.model.extra[2] = "*VISCTABLE\n10 1.5\n";
        w.refreshForms();
        const studio::BuilderModel before = w.model;
        {
            BoxAnswers boxes({"Convert", "OK"}, "i108-studio1-refused-box");
            w.casePage->units->setCurrentIndex(w.casePage->units->findText("FIELD", Qt::MatchStartsWith));
            QCOMPARE(boxes.seen.size(), std::size_t(2));
            QCOMPARE(boxes.seen[1].icon, QMessageBox::Warning);
            QVERIFY2(boxes.seen[1].text.startsWith("free keyword text has values with units that cannot be "
                                                   "converted to FIELD - Fluids & Processes: *VISCTABLE."),
                     qPrintable(boxes.seen[1].text));
        }
        QCOMPARE(w.model, before);
        QVERIFY(w.casePage->units->currentText().startsWith("METRIC"));
    }

    // Each input the validation once passed is named in the list, located in its section.
    void validationNamesWhatTheDeckWouldLose() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.resize(1400, 900);
        w.show();
        QVERIFY(validationRows(w).join("\n").startsWith("No problems found."));

        // The porosity typed -0.1: whatever the box takes, the deck never says a rounded "-0".
        auto* por = w.findChild<QDoubleSpinBox*>("porCon");
        QVERIFY(por);
        w.showPage(2);
        por->setFocus();
        por->selectAll();
        QTest::keyClicks(por, "-0.1");
        QTest::keyClick(por, Qt::Key_Return);
        QApplication::processEvents();
        QVERIFY(w.model.toDeck().find("*POR *CON -0\n") == std::string::npos);
        qInfo("the porosity box shows %s, the model holds %g (sign bit %d)", qPrintable(por->text()),
              w.model.grid.por.con, int(std::signbit(w.model.grid.por.con)));
        // The box from 0 keeps -0 of "-0.1": the list says a negative value was typed.
        if (w.model.grid.por.con == 0 && std::signbit(w.model.grid.por.con))
            QVERIFY2(validationRows(w).contains(
                         "[Grid & Rock]  *POR: -0 (a negative value typed) is not a porosity (a "
                         "fraction from 0 to 1)"),
                     qPrintable(validationRows(w).join("\n")));
        else if (w.model.grid.por.con < 0)
            QVERIFY2(validationRows(w).contains(
                         "[Grid & Rock]  *POR: -0.1 is not a porosity (a fraction from 0 to 1)"),
                     qPrintable(validationRows(w).join("\n")));
        else
            QFAIL(qPrintable("the porosity box took -0.1 as " + por->text()));
        saveShot(&w, "i108-studio1-validation-porosity");
        w.model.grid.por.con = -0.1;  // as a stored model or the *KVAR list may hold it
        w.refreshForms();
        w.markChanged();

        // The second well named as the first; a perforation cell typed "x".
        w.showPage(10);
        w.wellsPage->list->setCurrentRow(1);
        w.wellsPage->name->setText("INJ");
        emit w.wellsPage->name->editingFinished();
        typeIntoCell(w.wellsPage->perforations, 0, 0, "x");
        QCOMPARE(w.wellsPage->perforations->item(0, 0)->text(), QString("x"));  // kept as typed
        QCOMPARE(w.model.schedule.wells[1].perfs.size(), std::size_t(1));
        QApplication::processEvents();
        QVERIFY2(validationRows(w).contains(
                     "[Wells & Schedule]  wells 1 and 2 are both named 'INJ': the deck would read "
                     "the second as the first (give each well its own name)"),
                 qPrintable(validationRows(w).join("\n")));
        saveShot(&w, "i108-studio1-validation-wells");
        // The first well without a name.
        w.wellsPage->list->setCurrentRow(0);
        w.wellsPage->name->setText("");
        emit w.wellsPage->name->editingFinished();
        QApplication::processEvents();
        const QStringList rows = validationRows(w);
        for (const QString& want :
             {QString("[Grid & Rock]  *POR: -0.1 is not a porosity (a fraction from 0 to 1)"),
              QString("[Wells & Schedule]  well 1 has no name (give it one on the Wells page)"),
              QString(
                  "[Wells & Schedule]  well INJ: perforation row 1 (x | 1 | 1 | 5 | 1) has a cell that is "
                  "not a number (I, J, K top and K bottom are whole cell numbers)")})
            QVERIFY2(rows.contains(want), qPrintable(want + "\nnot in:\n" + rows.join("\n")));
        const std::string deck = w.model.toDeck();
        QVERIFY2(deck.find("*POR *CON -0.1\n") != std::string::npos, deck.c_str());
        QVERIFY(deck.find("*PERF *GEO 'INJ'\n  x 1 1 5 1\n") != std::string::npos);

        w.wellsPage->name->setText("PROD");
        emit w.wellsPage->name->editingFinished();
        w.wellsPage->list->setCurrentRow(1);
        QApplication::processEvents();
        w.wellsPage->name->setText("PROD");
        emit w.wellsPage->name->editingFinished();
        QApplication::processEvents();
        QVERIFY2(validationRows(w).contains(
                     "[Wells & Schedule]  wells 1 and 2 are both named 'PROD': the deck would "
                     "read the second as the first (give each well its own name)"),
                 qPrintable(validationRows(w).join("\n")));

        // A period end typed "x": the period stays, as typed, and is named.
        w.showPage(11);
        typeIntoCell(w.schedulePage->periods, 0, 0, "x");
        QCOMPARE(w.schedulePage->periods->item(0, 0)->text(), QString("x"));
        QCOMPARE(w.model.schedule.periods.size(), std::size_t(1));
        QVERIFY2(validationRows(w).contains(
                     "[Wells & Schedule]  period 1 (x | 1 | ) has a cell that is not a number (the "
                     "end in days, the reports a whole number, the first step in days or empty)"),
                 qPrintable(validationRows(w).join("\n")));
        QVERIFY(w.model.toDeck().find("\n*TIME x\n*STOP\n") != std::string::npos);
        saveShot(&w, "i108-studio1-validation-period");
        // "inf" is no number of a period either: kept as typed, not read as an endless period.
        typeIntoCell(w.schedulePage->periods, 0, 0, "inf");
        QCOMPARE(w.model.schedule.periods.at(0).typed.at(0), std::string("inf"));
        QVERIFY(w.model.toDeck().find("\n*TIME inf\n*STOP\n") != std::string::npos);

        // A kept schedule whose text is deleted on the Additional keywords page.
        w.model.raw[6] = "*RUN\n*TIME 10\n";
        w.refreshForms();
        w.showPage(12);
        QApplication::processEvents();
        QPlainTextEdit* kept = nullptr;
        for (QPlainTextEdit* edit : w.findChildren<QPlainTextEdit*>())
            if (edit->toPlainText() == "*RUN\n*TIME 10\n") kept = edit;
        QVERIFY(kept);
        kept->selectAll();
        QTest::keyClick(kept, Qt::Key_Delete);
        QApplication::processEvents();
        QVERIFY2(validationRows(w).contains(
                     "[Wells & Schedule]  the section is kept as text and that text is empty: the "
                     "deck has no Wells & Schedule section (type it, or use the forms for this "
                     "section instead)"),
                 qPrintable(validationRows(w).join("\n")));
        saveShot(&w, "i108-studio1-validation-schedule");
    }
};

QTEST_MAIN(DesignerChecksTest)
#include "designer_checks_test.moc"
