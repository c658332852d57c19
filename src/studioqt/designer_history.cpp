// The Model Designer's undo and redo: the model after every committed change, as its JSON.
#include <QAction>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

#include "studioqt/designer_window.hpp"

namespace studio {

void BuilderWindow::resetHistory() {
    if (historyTimer) historyTimer->stop();
    history.assign(1, model.toJson());
    historyAt = 0;
    historySaved = changed ? -1 : 0;
    updateHistoryActions();
}

void BuilderWindow::noteChangeForHistory() {
    if (showingHistory) return;
    // Typing into a free-text box changes the model at every key: the change is recorded once the
    // typing pauses, so a large model is not written out at every key.
    if (qobject_cast<QPlainTextEdit*>(focusWidget())) {
        if (!historyTimer) {
            historyTimer = new QTimer(this);
            historyTimer->setSingleShot(true);
            historyTimer->setInterval(800);
            connect(historyTimer, &QTimer::timeout, this, [this] { recordHistory(); });
        }
        historyTimer->start();
        if (undoAction) undoAction->setEnabled(true);
        return;
    }
    flushHistory();
    recordHistory();
}

void BuilderWindow::flushHistory() {
    if (!historyTimer || !historyTimer->isActive()) return;
    historyTimer->stop();
    recordHistory();
}

void BuilderWindow::recordHistory() {
    if (showingHistory || history.empty()) return;
    std::string now = model.toJson();
    if (now == history[historyAt]) return;
    history.resize(historyAt + 1);  // the undone entries go
    if (historySaved > static_cast<std::ptrdiff_t>(historyAt)) historySaved = -1;
    history.push_back(std::move(now));
    // The oldest entries go beyond the entry and size limits (the shown one always stays).
    std::size_t bytes = 0;
    for (const std::string& entry : history) bytes += entry.size();
    std::size_t drop = 0;
    while (history.size() - drop > 1 && (history.size() - drop > kHistoryEntries || bytes > kHistoryBytes))
        bytes -= history[drop++].size();
    if (drop > 0) {
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop));
        historySaved = historySaved >= static_cast<std::ptrdiff_t>(drop)
                           ? historySaved - static_cast<std::ptrdiff_t>(drop)
                           : -1;
    }
    historyAt = history.size() - 1;
    updateHistoryActions();
}

void BuilderWindow::showHistoryEntry() {
    BuilderModel entry;
    std::string error;
    if (!entry.fromJson(history[historyAt], error)) {
        // Never expected (the entry is the model's own JSON): the model stays as it is.
        statusBar()->showMessage("Cannot restore the model: " + QString::fromStdString(error), 10000);
        return;
    }
    showingHistory = true;
    model = std::move(entry);
    changed = static_cast<std::ptrdiff_t>(historyAt) != historySaved;
    showModel();
    showingHistory = false;
    updateHistoryActions();
}

void BuilderWindow::undo() {
    storeFocusField();  // a value typed but not yet stored is the change undone first
    flushHistory();
    if (!canUndo()) return;
    --historyAt;
    showHistoryEntry();
}

void BuilderWindow::redo() {
    storeFocusField();
    flushHistory();
    if (!canRedo()) return;
    ++historyAt;
    showHistoryEntry();
}

void BuilderWindow::updateHistoryActions() {
    if (undoAction) undoAction->setEnabled(canUndo());
    if (redoAction) redoAction->setEnabled(canRedo());
}

}  // namespace studio
