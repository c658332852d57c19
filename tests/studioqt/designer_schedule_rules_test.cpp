// The Schedule page's box of user quantities and actions: an imported deck's *UDQ statements and
// action blocks shown with their period, edited there, and saved unchanged.
#include <string>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"

using studio::BuilderModel;
using studio::BuilderWindow;

namespace {

const std::string kFirstRules =
    "*UDQ *DEFINE WUHIWCT 'SORTD(WWCT)'\n"
    "*ACTION WCUT *RUNS 2 *WAIT 30\n"
    "*WHEN 'FWCT > 0.8 AND'\n"
    "*WHEN \"WUHIWCT '*' = 1\"\n"
    "  *SHUTIN '?'\n"
    "*END-ACTION\n";
const std::string kLaterRules = "*UDQ *DEFINE FUX 'FOPR + 1'\n";

// The new model's native deck with two periods and the rules before each period's report time.
QString writeDeck(const QTemporaryDir& dir) {
    BuilderModel m;
    m.schedule.periods = {m.schedule.periods.front(), m.schedule.periods.front()};
    m.schedule.periods[0].tEnd = 100;
    m.schedule.periods[0].rules = kFirstRules;
    m.schedule.periods[1].rules = kLaterRules;
    m.syncControls();
    const std::string deck = m.toDeck();
    const QString path = dir.filePath("rules.dat");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const std::string native = deck.substr(deck.find("*TITLE1"));  // without the designer's model line
    file.write(native.data(), static_cast<qint64>(native.size()));
    return path;
}

}  // namespace

class DesignerScheduleRulesTest : public QObject {
    Q_OBJECT

  private slots:
    void rulesShowWithTheirPeriodAndSaveUnchanged() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeDeck(dir);
        QVERIFY(!path.isEmpty());
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY2(w.importDeckFile(path), qPrintable(w.lastOpenError));
        QVERIFY(w.model.raw[6].empty());  // the schedule is in its forms
        w.showPage(11);
        QCOMPARE(w.schedulePage->rules->toPlainText().toStdString(), kFirstRules);
        QCOMPARE(w.schedulePage->rulesCaption->text(),
                 QString("<b>User quantities and actions in period 1</b> (native keyword text)"));
        w.schedulePage->periods->setCurrentCell(1, 0);
        QCOMPARE(w.schedulePage->rules->toPlainText().toStdString(), kLaterRules);
        // An edit reaches the period and the deck.
        w.schedulePage->rules->setPlainText("*UDQ *DEFINE FUY 'FWPR * 2'");
        QCOMPARE(w.model.schedule.periods[1].rules, std::string("*UDQ *DEFINE FUY 'FWPR * 2'\n"));
        const std::string deck = w.model.toDeck();
        QVERIFY2(deck.find(kFirstRules + "*TIME 100\n*UDQ *DEFINE FUY 'FWPR * 2'\n*TIME 365\n") !=
                     std::string::npos,
                 deck.c_str());
        // Saved and opened again: the same bytes and the same model.
        const QString saved = dir.filePath("saved.dat");
        QVERIFY(w.save(saved));
        BuilderWindow again(nullptr);
        again.quiet = true;
        QVERIFY2(again.importDeckFile(saved), qPrintable(again.lastOpenError));
        QVERIFY(again.model == w.model);
        QCOMPARE(again.model.toDeck(), deck);
        again.showPage(11);
        QCOMPARE(again.schedulePage->rules->toPlainText().toStdString(), kFirstRules);
    }

    // The Schedule page with the rules as a picture, when a folder for pictures is named.
    void schedulePagePicture() {
        const QString screens = qEnvironmentVariable("ZAN_DESIGNER_SCREENS");
        if (screens.isEmpty()) QSKIP("ZAN_DESIGNER_SCREENS names no folder");
        QTemporaryDir dir;
        const QString path = writeDeck(dir);
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(w.importDeckFile(path));
        w.resize(1280, 1300);
        w.show();
        w.showPage(11);
        // The page scrolled down to the box.
        for (QWidget* p = w.schedulePage->rules->parentWidget(); p != nullptr; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w.schedulePage->rules);
                break;
            }
        QVERIFY(waitForPaint(&w));
        QVERIFY(w.grab().save(screens + "/designer-schedule-rules.png"));
    }
};

QTEST_MAIN(DesignerScheduleRulesTest)
#include "designer_schedule_rules_test.moc"
