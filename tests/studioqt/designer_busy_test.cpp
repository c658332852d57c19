// The designer's busy worker: short work shows no dialog, long work counts seconds, an exception
// reaches the caller after everything is cleaned up, and a second task never nests in the first.
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QMainWindow>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"

namespace {

QProgressDialog* dialogOf(QWidget* parent) {
    return parent->findChild<QProgressDialog*>();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

class DesignerBusyTest : public QObject {
    Q_OBJECT

  private slots:
    void shortWorkShowsNoDialog() {
        QMainWindow window;
        bool sawDialog = true, cursor = false;
        QTimer::singleShot(150, &window, [&] {
            sawDialog = dialogOf(&window) && dialogOf(&window)->isVisible();
            cursor = QApplication::overrideCursor() != nullptr;
        });
        const int result = studio::runBusy(&window, "Quick ...", [] {
            sleepMs(300);
            return 42;
        });
        QCOMPARE(result, 42);
        QVERIFY(!sawDialog);
        QVERIFY(cursor);  // the busy cursor applies while the work runs
        QVERIFY(!dialogOf(&window));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void longWorkCountsSeconds() {
        QMainWindow window;
        QString label;
        bool visible = false;
        QTimer::singleShot(2500, &window, [&] {
            if (QProgressDialog* d = dialogOf(&window)) {
                label = d->labelText();
                visible = d->isVisible();
            }
        });
        studio::runBusy(&window, "Reading case1.dat ...", [] { sleepMs(2800); });
        QCOMPARE(label,
                 QString("Reading case1.dat ...\n2 s elapsed - the window stays usable when this finishes"));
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
        QTimer::singleShot(100, &designer, [&] {
            try {
                studio::runBusy(&designer, "Inner ...", [&] { innerRan = true; });
            } catch (const studio::BusyRefused&) {
                refused = true;
            }
            designer.previewStale = false;
            designer.updatePreview();
        });
        studio::runBusy(&designer, "Outer ...", [] { sleepMs(400); });
        QVERIFY(refused);
        QVERIFY(!innerRan);
        QVERIFY(designer.previewStale);
        designer.updatePreview();
        QVERIFY(!designer.previewStale);
    }
};

QTEST_MAIN(DesignerBusyTest)
#include "designer_busy_test.moc"
