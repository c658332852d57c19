#pragma once
// The history-matching window: a study in five pages (setup, parameters, observed data and
// matching, workflow, run and results), saved as a .hmc control file, checked form by form and by
// zanmatch --check, and run by zanmatch as a job of the project hub.
#include <memory>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "studioqt/widgets.hpp"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace studio {

class LauncherWindow;
class QueueForm;
struct Job;

// The row of table buttons "Add row", "Remove", "Up" and "Down"; each change calls changed.
// Callers may insert further buttons at position 4.
QWidget* rowButtons(GridTable* table, std::function<void()> changed);

class HistoryMatchWindow : public QMainWindow {
  public:
    explicit HistoryMatchWindow(LauncherWindow* launcher, QWidget* parent = nullptr);
    ~HistoryMatchWindow() override;

    // Study state.
    void newStudy(const QString& templatePath);
    void showPage(int index);
    void updateTitle();
    void markModified();
    bool maybeSave();

    // Paths between the forms and the file system.
    QString resolvePath(const QString& path) const;
    QString relativePath(const QString& path) const;
    QString workFolder() const;

    // Pages.
    void applyPreset(int index);
    void describeStage();
    void onPageChanged(int row);

    // The control file: its text, saving and opening.
    // The control-file text of the forms; *problem names a text that cannot be written (it holds
    // both quote characters), else it is left empty.
    QString studyText(QString* problem = nullptr) const;
    bool writeStudyFile(const QString& path);
    // Why the last writeStudyFile failed.
    const QString& writeError() const { return writeError_; }
    bool saveStudy(bool asNew);
    bool openStudy(const QString& path);

    // Template placeholders and observed data.
    QStringList templatePlaceholders(QStringList* errors = nullptr) const;
    void refreshTemplateInfo();
    void addUndefinedNames();
    QStringList observedInfo(QString* info = nullptr) const;
    void refreshObservedInfo();

    // Checking, running and the results.
    bool checkStudy();
    void addObservedColumns();
    void runStudy();
    void followJob();
    void refreshResults();

    LauncherWindow* launcher = nullptr;
    QString studyPath;
    QMenu* recentMenu = nullptr;  // the studies opened or saved lately
    bool modified = false;
    bool filling = false;
    int jobId = -1;
    QListWidget* pageList = nullptr;
    QStackedWidget* pages = nullptr;
    QListWidget* checkList = nullptr;
    QLineEdit *titleEdit = nullptr, *templateEdit = nullptr, *observedEdit = nullptr,
              *workFolderEdit = nullptr, *simulatorEdit = nullptr;
    QSpinBox *parallelSpin = nullptr, *threadsSpin = nullptr, *seedSpin = nullptr;
    QDoubleSpinBox* timeLimitSpin = nullptr;
    QComboBox* objectiveCombo = nullptr;
    QCheckBox* keepFilesCheck = nullptr;
    QueueForm* queueForm = nullptr;  // where the members run: this machine or Slurm
    QLabel* placeholderLabel = nullptr;
    GridTable *paramTable = nullptr, *derivedTable = nullptr, *matchTable = nullptr, *stageTable = nullptr;
    QLabel *observedInfoLabel = nullptr, *stageHelpLabel = nullptr;
    QLineEdit* forecastEdit = nullptr;
    QComboBox* presetCombo = nullptr;
    QLabel* resultsLabel = nullptr;
    QTableWidget* resultsTable = nullptr;
    QPlainTextEdit* engineLog = nullptr;
    QTimer* jobTimer = nullptr;

    // Records of an opened study that no form holds (*SIMARGS, *ANALYTIC), written back as read.
    QStringList keptRecords;
    // A seed above the seed box's range, kept until the box is changed.
    quint64 fullSeed = 0;
    // How long the engine's own check may take.
    int engineCheckTimeoutMs = 60000;
    // Warnings go to standard error instead of message boxes (command-line use).
    bool quiet = false;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildUi();
    QWidget* pageSetup();
    QWidget* pageParams();
    QWidget* pageMatch();
    QWidget* pageFlow();
    QWidget* pageResults();
    // A table of a form page whose edits mark the study modified, and its row buttons with an
    // optional extra button.
    GridTable* formTable(std::vector<ColSpec> columns);
    QWidget* tableButtons(GridTable* table, const QString& extra, std::function<void()> action);
    QWidget* browseRow(QLineEdit*& edit, const QString& filter, bool folder, const QString& extra,
                       std::function<void()> action);
    void engineCheck(const std::function<void(int, int, const QString&)>& addItem);
    void openOutput(const QString& name, const QString& missing, bool deck);
    void warn(const QString& title, const QString& text, bool information = false);
    std::shared_ptr<Job> currentJob() const;
    // The folder that relative paths start from when the study has no file.
    QString baseFolder() const;
    QString writeError_;
};

}  // namespace studio
