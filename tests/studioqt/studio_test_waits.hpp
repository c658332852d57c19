#pragma once
// Waits of the studio tests on what each test expects to happen, never on the clock: a loaded
// machine makes a wait longer, never a test fail. Each wait gives up after kWaitMs, far longer than
// the event takes on a busy machine, so the time never decides whether a test passes.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QWidget>

inline constexpr int kWaitMs = 30000;

// A gate that the worker thread of a busy task waits at until the GUI thread opens it: the task
// lasts exactly until the test has seen what it looks for while the task runs.
class Gate {
  public:
    void open() { semaphore_.release(); }
    // On the worker: true once opened, false when nobody opened it within kWaitMs.
    bool pass() { return semaphore_.tryAcquire(1, kWaitMs); }

  private:
    QSemaphore semaphore_;
};

// Runs `check` from the event loop until it returns true (it has found what it answers), or
// kWaitMs have passed: the dialogs and boxes a test answers are looked for as they show.
template <class Check>
void whenShown(Check check, QDeadlineTimer deadline = QDeadlineTimer(kWaitMs)) {
    QTimer::singleShot(10, [check, deadline]() mutable {
        if (!check() && !deadline.hasExpired()) whenShown(check, deadline);
    });
}

// Calls `answer` with the application's active modal dialog once one of type Dialog shows.
template <class Dialog, class Answer>
void whenModalShown(Answer answer) {
    whenShown([answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return false;
        answer(dialog);
        return true;
    });
}

// True once `widget` has painted itself after this call: its window exposed, a repaint asked for
// and the paint event delivered (its layouts are settled and a picture of it is what a user sees).
inline bool waitForPaint(QWidget* widget) {
    if (!QTest::qWaitForWindowExposed(widget->window(), kWaitMs)) return false;
    struct PaintSeen : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted = true;
            return false;
        }
    } seen;
    widget->installEventFilter(&seen);
    widget->update();
    const bool painted = QTest::qWaitFor([&seen] { return seen.painted; }, kWaitMs);
    widget->removeEventFilter(&seen);
    return painted;
}

// Shows `window` and makes it the active window of the display. The windows of other tests share
// the display and take the focus at any time, and a display without a window manager may drop an
// activation asked for before the window maps, so the request is repeated until it holds.
inline bool showActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, kWaitMs)) return false;
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        window.raise();
        window.activateWindow();
        if (QTest::qWaitForWindowActive(&window, 1000)) return true;
    }
    return false;
}

// Delivers the events already posted (work a window queued for later, deferred deletes), so that
// what a call queued is done; no timer is waited for.
inline void deliverPostedEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
