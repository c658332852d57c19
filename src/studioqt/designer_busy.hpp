#pragma once
// Long work of the Model Designer on a worker thread behind a window-modal busy dialog: the GUI
// keeps painting and running timers, holds back user input, and gets the result or the exception.
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QString>

class QWidget;

namespace studio {

// Thrown by runBusy when another busy task of the application is still running: no second worker
// is started (a timer inside one busy loop must not nest a second one).
class BusyRefused : public std::runtime_error {
  public:
    BusyRefused() : std::runtime_error("another task is still running") {}
};

// True while a runBusy task of this application runs.
bool busyTaskRunning();

// Runs `work` on a new thread behind the busy dialog of `parent` with `label`; returns when the
// thread has finished. An exception of `work` is rethrown here after the dialog, the busy cursor and
// the thread are gone. Throws BusyRefused, starting nothing, while another task runs.
void runBusyWork(QWidget* parent, const QString& label, const std::function<void()>& work);

// runBusy with the task's result.
template <class Task>
auto runBusy(QWidget* parent, const QString& label, Task&& task) -> decltype(task()) {
    using Result = decltype(task());
    if constexpr (std::is_void_v<Result>) {
        runBusyWork(parent, label, [&] { task(); });
    } else {
        std::optional<Result> result;
        runBusyWork(parent, label, [&] { result.emplace(task()); });
        return std::move(*result);
    }
}

}  // namespace studio
