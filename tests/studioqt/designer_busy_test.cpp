// The designer's busy worker: short work shows no dialog, long work counts seconds, an exception
// reaches the caller after everything is cleaned up, and a second task never nests in the first.
#include <stdexcept>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "studio_test_waits.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"

namespace {

QProgressDialog* dialogOf(QWidget* parent) {
    return parent->findChild<QProgressDialog*>();
}

}  // namespace

class DesignerBusyTest : public QObject {
    Q_OBJECT

  private slots:
    // The work lasts until its first look from the event loop: no dialog yet, the busy cursor on.
    void shortWorkShowsNoDialog() {
        QMainWindow window;
        bool sawDialog = true, cursor = false;
        Gate looked;
        QTimer::singleShot(0, &window, [&] {
            sawDialog = dialogOf(&window) && dialogOf(&window)->isVisible();
            cursor = QApplication::overrideCursor() != nullptr;
            looked.open();
        });
        bool passed = false;
        const int result = studio::runBusy(&window, "Quick ...", [&] {
            passed = looked.pass();
            return 42;
        });
        QVERIFY(passed);
        QCOMPARE(result, 42);
        QVERIFY(!sawDialog);
        QVERIFY(cursor);  // the busy cursor applies while the work runs
        QVERIFY(!dialogOf(&window));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The work lasts until the shown dialog has counted two seconds. Each label on the way reads
    // the dialog's words with whole seconds that grow and never run ahead of the time the work has
    // run (a late tick on a loaded machine may skip a second).
    void longWorkCountsSeconds() {
        QMainWindow window;
        const QString label = "Reading case1.dat ...";
        const QRegularExpression counted(QRegularExpression::escape(label) +
                                         "\n(\\d+) s elapsed - the window stays usable when this finishes");
        QStringList wrong;
        int last = 0;
        bool visible = false;
        Gate counting;
        QElapsedTimer clock;  // started before the work's own clock
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &window, [&] {
            QProgressDialog* d = dialogOf(&window);
            if (!d || d->labelText() == label) return;  // no second counted yet
            const QRegularExpressionMatch match = counted.match(d->labelText());
            const int shown = match.hasMatch() ? match.captured(1).toInt() : -1;
            if (shown == last) return;
            if (shown < last || shown > clock.elapsed() / 1000) wrong << d->labelText();
            last = shown;
            if (shown < 2 && wrong.isEmpty()) return;
            visible = d->isVisible();
            look.stop();
            counting.open();
        });
        clock.start();
        look.start(20);
        bool passed = false;
        studio::runBusy(&window, label, [&] { passed = counting.pass(); });
        QVERIFY(passed);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
        QVERIFY(last >= 2);
        QVERIFY(visible);
        QVERIFY(!dialogOf(&window));
    }

    void exceptionReachesCallerAfterCleanUp() {
        QMainWindow window;
        try {
            studio::runBusy(&window, "Failing ...",
                            []() -> int { throw std::invalid_argument("bad deck line"); });
            QFAIL("no exception");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), QString("bad deck line"));
        }
        QVERIFY(!dialogOf(&window));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!studio::busyTaskRunning());
        QCOMPARE(studio::runBusy(&window, "Again ...", [] { return 7; }), 7);  // the next task runs
    }

    // A timer inside one busy loop starts no second worker; the preview asked for meanwhile is
    // marked stale instead.
    void secondTaskDoesNotNest() {
        studio::BuilderWindow designer(nullptr);
        bool refused = false, innerRan = false;
        Gate tried;
        QTimer::singleShot(0, &designer, [&] {
            try {
                studio::runBusy(&designer, "Inner ...", [&] { innerRan = true; });
            } catch (const studio::BusyRefused&) {
                refused = true;
            }
            designer.previewStale = false;
            designer.updatePreview();
            tried.open();
        });
        bool passed = false;
        studio::runBusy(&designer, "Outer ...", [&] { passed = tried.pass(); });
        QVERIFY(passed);
        QVERIFY(refused);
        QVERIFY(!innerRan);
        QVERIFY(designer.previewStale);
        designer.updatePreview();
        QVERIFY(!designer.previewStale);
    }
};

QTEST_MAIN(DesignerBusyTest)
#include "designer_busy_test.moc"
