#include "studioqt/designer_busy.hpp"

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace studio {

namespace {

// One task at a time for the whole application (GUI thread only, so a plain flag).
bool taskRunning = false;

}  // namespace

bool busyTaskRunning() {
    return taskRunning;
}

void runBusyWork(QWidget* parent, const QString& label, const std::function<void()>& work) {
    if (taskRunning) throw BusyRefused();
    taskRunning = true;
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    {
        QProgressDialog dialog(label, QString(), 0, 0, parent);
        dialog.setWindowTitle("Zan Studio");
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setCancelButton(nullptr);
        dialog.setMinimumDuration(400);
        dialog.setValue(0);  // starts the 400 ms clock after which the dialog shows
        QEventLoop loop;
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);  // a coarse tick may come early and read 1999 ms as "1 s"
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            dialog.setLabelText(QString("%1\n%2 s elapsed - the window stays usable when this finishes")
                                    .arg(label)
                                    .arg(clock.elapsed() / 1000));
        });
        tick.start(1000);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        thread->start(QThread::InheritPriority);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        tick.stop();
        thread->wait();
        thread.reset();
        QApplication::restoreOverrideCursor();
    }
    taskRunning = false;
    if (error) std::rethrow_exception(error);
}

}  // namespace studio
