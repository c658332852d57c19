#pragma once
// The project hub of zanstudio: the suite's programs and data folder at a glance, and the doors to
// the windows that come with later versions.
#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "studioqt/job_manager.hpp"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QUrl;

namespace studio {

class BuilderWindow;
class DeckEditor;
class GridTable;
class HistoryMatchWindow;

class LauncherWindow : public QMainWindow {
  public:
    explicit LauncherWindow(QWidget* parent = nullptr);
    // Windows still open from the hub go with it: they keep a pointer to it.
    ~LauncherWindow() override;

    // Refills the table of the programs found beside this one.
    void refreshTools();
    // A new history-matching window, shown: on the study of a .hmc path, on a new study of a
    // .dat/.DATA deck, else on a new study.
    HistoryMatchWindow* openHistoryMatch(const QString& path);

    // The jobs the hub runs, shown in its job list.
    JobManager& jobManager() { return jobs_; }
    // The folder new files go to: the projects' root folder.
    QString currentProjectFolder() const;
    // Shows newly written files: the hub has no file browser yet, so there is nothing to refresh.
    void refreshFiles();
    // The modal "Run simulation" dialog for a native deck; submits the job when confirmed.
    void runDeck(const QString& deckPath);
    // A new Deck Editor window (deleted when closed), on `path` when it is not empty.
    DeckEditor* openDeckEditor(const QString& path);
    // A new Model Designer window on the new model (deleted when closed).
    BuilderWindow* openDesigner();
    // A new Model Designer window that opens `path` (when not empty); false when it cannot.
    bool openModelDesigner(const QString& path);
    // Opens the results report of a results file (asked for when `path` is empty): the one beside
    // it (RESULTS_report/report.html) when it is newer than the results, else once zanview's
    // "quick" job has written it.
    void openResultsReport(const QString& resultsPath);
    // Opens a file or folder with the desktop's application for it (or `openUrl` when set).
    bool openPath(const QString& path);
    // Shows a job's log (its log file, else the output collected so far) in the hub's log window.
    void showJobLog(const Job& job);
    std::function<bool(const QUrl&)> openUrl;  // replaces the desktop's opener (tests)
    QString lastOpened, lastMessage;           // the last path opened, the last status message
    QTableWidget* jobTable() const { return jobTable_; }
    static constexpr int kJobRowsShown = 6;  // rows of the job list always shown
    QPlainTextEdit* logView() const;

  private:
    GridTable* tools_ = nullptr;
    QTableWidget* jobTable_ = nullptr;
    QPushButton *logButton_ = nullptr, *folderButton_ = nullptr, *reportButton_ = nullptr,
                *stopButton_ = nullptr;
    QPointer<QPlainTextEdit> logView_;
    JobManager jobs_;
    std::vector<int> viewWhenDone_;     // simulations whose report opens when they finish
    std::vector<int> reportWhenDone_;   // report jobs whose report opens when they finish
    QList<QPointer<QWidget>> windows_;  // the windows opened from the hub

    void refreshJobs();
    std::shared_ptr<Job> selectedJob() const;
    void updateJobActions();
};

// The folder of the results report of a results file: RESULTS_report beside it (".sres.h5" cut).
QString reportFolder(const QString& resultsPath);

// The simulation job for a deck: zansim DECK --out FOLDER/BASE [--threads N] EXTRA..., run in FOLDER.
Job simulationJob(const QString& deckPath, const QString& folder, int threads, const QStringList& extra);
// The results file a simulation job writes.
QString simulationResults(const Job& job);

// The folder that holds zanstudio and its sibling programs.
QString programFolder();

}  // namespace studio
