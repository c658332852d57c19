#include "studioqt/launcher_window.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include "studioqt/deck_editor.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/queue_form.hpp"
#include "studioqt/recent_files.hpp"
#include "studioqt/widgets.hpp"

namespace studio {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

namespace {

struct Tool {
    const char* program;
    const char* role;
};

const Tool kTools[] = {{"zansim", "simulator"},          {"zanview", "post-processing engine"},
                       {"zanmatch", "history matching"}, {"zanimport", "foreign-deck import"},
                       {"zangeo", "geology import"},     {"zanl", "study language"}};

// The height of a table that shows its header and `rows` rows without scrolling.
int tableHeight(const QTableWidget* table, int rows) {
    return table->horizontalHeader()->sizeHint().height() +
           rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
}

}  // namespace

LauncherWindow::LauncherWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Zan Suite");
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);

    auto* title = new QLabel(
        "<span style='font-size:18pt; font-weight:600'>Zan Suite</span><br>"
        "Reservoir simulation for enhanced oil recovery and subsurface storage");
    title->setTextFormat(Qt::RichText);
    layout->addWidget(title);

    auto* doors = new QGroupBox("Windows");
    auto* grid = new QGridLayout(doors);
    auto* designer = new QPushButton("Model Designer");
    designer->setMinimumHeight(36);
    designer->setToolTip("Build a model in forms and generate its deck");
    connect(designer, &QPushButton::clicked, this, [this] { openDesigner(); });
    grid->addWidget(designer, 0, 0);
    auto* deckEditor = new QPushButton("Deck Editor");
    deckEditor->setMinimumHeight(36);
    deckEditor->setToolTip("Edit, check and run native decks and ZANL studies");
    connect(deckEditor, &QPushButton::clicked, this, [this] { openDeckEditor(QString()); });
    grid->addWidget(deckEditor, 0, 1);
    auto* historyMatch = new QPushButton("History Matching");
    historyMatch->setMinimumHeight(36);
    historyMatch->setToolTip("Set up, check and run history-match studies");
    connect(historyMatch, &QPushButton::clicked, this, [this] { openHistoryMatch(QString()); });
    grid->addWidget(historyMatch, 1, 0);
    auto* results = new QPushButton("Results report");
    results->setMinimumHeight(36);
    results->setToolTip("Choose a results file and open its report (written by zanview)");
    connect(results, &QPushButton::clicked, this, [this] { openResultsReport(QString()); });
    grid->addWidget(results, 1, 1);
    // The files opened or saved lately in any window: a study opens in the history-matching window,
    // any other file in the Deck Editor.
    auto* recent = new QPushButton("Recent files");
    recent->setMinimumHeight(36);
    recent->setToolTip("Open a deck or study opened or saved lately in any window");
    recent->setMenu(recentFilesMenu(this, {}, [this](const QString& path) {
        if (path.endsWith(".hmc", Qt::CaseInsensitive))
            openHistoryMatch(path);
        else
            openDeckEditor(path);
    }));
    grid->addWidget(recent, 2, 0, 1, 2);
    layout->addWidget(doors);

    auto* toolsBox = new QGroupBox("Programs of the suite");
    auto* toolsLayout = new QVBoxLayout(toolsBox);
    tools_ = new GridTable({{"", 'r', 26, "found or missing", {}},
                            {"Program", 'r', 100, "", {}},
                            {"Role", 'r', 170, "", {}},
                            {"Path", 'r', 360, "", {}}});
    tools_->verticalHeader()->hide();
    tools_->horizontalHeader()->setStretchLastSection(true);
    tools_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tools_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolsLayout->addWidget(tools_);
    layout->addWidget(toolsBox);

    auto* jobsBox = new QGroupBox("Jobs");
    auto* jobsLayout = new QVBoxLayout(jobsBox);
    jobTable_ = new QTableWidget(0, 3);
    jobTable_->setHorizontalHeaderLabels({"Job", "Title", "Status"});
    jobTable_->verticalHeader()->hide();
    jobTable_->horizontalHeader()->setStretchLastSection(true);
    jobTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    jobTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    jobTable_->setColumnWidth(0, 50);
    jobTable_->setColumnWidth(1, 220);
    jobsLayout->addWidget(jobTable_);
    // What a finished run left: its log, its folder and the results report.
    auto* jobActions = new QHBoxLayout;
    logButton_ = new QPushButton("Log");
    logButton_->setToolTip("Show the job's log");
    folderButton_ = new QPushButton("Results folder");
    folderButton_->setToolTip("Open the folder the job wrote to");
    reportButton_ = new QPushButton("Report");
    stopButton_ = new QPushButton("Stop");
    stopButton_->setToolTip("End the selected running or queued job and every program it started");
    for (QPushButton* b : {logButton_, folderButton_, reportButton_, stopButton_}) jobActions->addWidget(b);
    jobActions->addStretch(1);
    jobsLayout->addLayout(jobActions);
    connect(logButton_, &QPushButton::clicked, this, [this] {
        if (const auto job = selectedJob()) showJobLog(*job);
    });
    connect(folderButton_, &QPushButton::clicked, this, [this] {
        if (const auto job = selectedJob()) openPath(job->folder);
    });
    connect(reportButton_, &QPushButton::clicked, this, [this] {
        if (const auto job = selectedJob()) openResultsReport(simulationResults(*job));
    });
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        if (const auto job = selectedJob(); job && job->inProgress()) {
            jobs_.stop(job->id);
            lastMessage = QString("Stopping job %1: %2").arg(job->id).arg(job->title);
            statusBar()->showMessage(lastMessage, 6000);
        }
    });
    connect(jobTable_, &QTableWidget::itemSelectionChanged, this, [this] { updateJobActions(); });
    connect(jobTable_, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        const auto job = selectedJob();
        if (!job) return;
        if (job->state == Job::Finished && job->kind == Job::Simulation)
            openResultsReport(simulationResults(*job));
        else
            showJobLog(*job);
    });
    layout->addWidget(jobsBox, 1);
    jobs_.onChange = [this] { refreshJobs(); };
    jobs_.onEnded = [this](const Job& job) {
        const auto it = std::find(viewWhenDone_.begin(), viewWhenDone_.end(), job.id);
        if (it != viewWhenDone_.end()) {
            viewWhenDone_.erase(it);
            if (job.state == Job::Finished) openResultsReport(simulationResults(job));
        }
        const auto report = std::find(reportWhenDone_.begin(), reportWhenDone_.end(), job.id);
        if (report == reportWhenDone_.end()) return;
        reportWhenDone_.erase(report);
        if (job.state == Job::Finished) {
            openPath(QDir(job.arguments.value(2)).filePath("report.html"));
        } else {
            lastMessage = "The report was not written: see the log of job " + QString::number(job.id);
            statusBar()->showMessage(lastMessage, 10000);
        }
    };

    const QString data = qEnvironmentVariable("ZAN_SUITE_DATA");
    const bool hasDatabase = !data.isEmpty() && QFileInfo::exists(QDir(data).filePath("phreeqc.dat"));
    auto* dataRow = new QHBoxLayout;
    auto* dataIcon = new QLabel;
    dataIcon->setPixmap(statusIcon(hasDatabase ? 0 : data.isEmpty() ? 2 : 1).pixmap(16, 16));
    dataRow->addWidget(dataIcon);
    dataRow->addWidget(new QLabel(data.isEmpty() ? QString("Data folder: not found (set ZAN_SUITE_DATA)")
                                                 : "Data folder: " + QDir::toNativeSeparators(data)));
    dataRow->addStretch();
    layout->addLayout(dataRow);
    layout->addWidget(new QLabel("Project root: " + QDir::toNativeSeparators(projectRoot())));

    setCentralWidget(central);
    statusBar()->showMessage("Ready");
    refreshTools();
    updateJobActions();
    // The programs table shows its rows and no more; the job list gets the rest of the window and
    // always room for kJobRowsShown rows, so a few jobs show without scrolling.
    tools_->setFixedHeight(tableHeight(tools_, tools_->rowCount()));
    jobTable_->setMinimumHeight(tableHeight(jobTable_, kJobRowsShown));
    resize(QSize(760, 640).expandedTo(minimumSizeHint()));
}

LauncherWindow::~LauncherWindow() {
    for (const QPointer<QWidget>& w : windows_) delete w.data();
}

HistoryMatchWindow* LauncherWindow::openHistoryMatch(const QString& path) {
    auto* window = new HistoryMatchWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows_.append(window);
    window->show();
    if (path.endsWith(".hmc", Qt::CaseInsensitive))
        window->openStudy(path);
    else if (path.endsWith(".dat", Qt::CaseInsensitive) || path.endsWith(".data", Qt::CaseInsensitive))
        window->newStudy(QFileInfo(path).absoluteFilePath());
    return window;
}

void LauncherWindow::refreshTools() {
    std::vector<std::vector<QVariant>> rows;
    std::vector<bool> found;
    const QDir dir(programFolder());
    for (const Tool& t : kTools) {
        const QString path = dir.filePath(t.program);
        const bool ok = QFileInfo(path).isExecutable();
        found.push_back(ok);
        rows.push_back({QString(), QString(t.program), QString(t.role),
                        ok ? QDir::toNativeSeparators(path) : "not found"});
    }
    tools_->setValues(rows);
    for (int r = 0; r < tools_->rowCount(); ++r)
        if (QTableWidgetItem* it = tools_->item(r, 0)) it->setIcon(statusIcon(found[r] ? 0 : 2));
}

void LauncherWindow::refreshJobs() {
    const auto& jobs = jobs_.jobs();
    jobTable_->setRowCount(static_cast<int>(jobs.size()));
    for (int r = 0; r < static_cast<int>(jobs.size()); ++r) {
        const Job& job = *jobs[r];
        const QString texts[3] = {QString::number(job.id), job.title, job.statusText()};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = jobTable_->item(r, c);
            if (!item) jobTable_->setItem(r, c, item = new QTableWidgetItem);
            item->setText(texts[c]);
            if (c == 1) item->setToolTip(QDir::toNativeSeparators(JobManager::logPath(job)));
        }
    }
    updateJobActions();
}

QString LauncherWindow::currentProjectFolder() const {
    return projectRoot();
}

void LauncherWindow::refreshFiles() {}

Job simulationJob(const QString& deckPath, const QString& folder, int threads, const QStringList& extra) {
    const QFileInfo deck(deckPath);
    Job job;
    job.kind = Job::Simulation;
    job.title = deck.completeBaseName();
    job.file = deck.absoluteFilePath();
    job.folder = QDir::cleanPath(folder.isEmpty() ? deck.absolutePath() : QDir(folder).absolutePath());
    job.program = toolPath("zansim");
    job.arguments = {job.file, "--out", QDir(job.folder).filePath(job.title)};
    if (threads > 0) job.arguments << "--threads" << QString::number(threads);
    job.arguments << extra;
    job.threads = threads;
    return job;
}

QString simulationResults(const Job& job) {
    return QDir(job.folder).filePath(job.title + ".sres.h5");
}

void LauncherWindow::runDeck(const QString& deckPath) {
    QDialog dialog(this);
    dialog.setWindowTitle("Run simulation");
    auto* form = new QFormLayout(&dialog);
    const QFileInfo deck(deckPath);
    form->addRow("Deck:", new QLabel(QDir::toNativeSeparators(deck.absoluteFilePath())));
    auto* folderRow = new QHBoxLayout;
    auto* folder = new QLineEdit(QDir::toNativeSeparators(deck.absolutePath()));
    auto* browse = new QPushButton("...");
    connect(browse, &QPushButton::clicked, &dialog, [&dialog, folder] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, "Output folder", folder->text());
        if (!chosen.isEmpty()) folder->setText(QDir::toNativeSeparators(chosen));
    });
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    form->addRow("Output folder:", folderRow);
    auto* threads = new QSpinBox;
    threads->setRange(1, std::max(1, QThread::idealThreadCount()));
    threads->setValue(std::min(4, threads->maximum()));
    form->addRow("CPU threads:", threads);
    auto* extra = new QLineEdit;
    extra->setPlaceholderText("for example --tend 365 --verbose 1");
    form->addRow("Simulator options:", extra);
    auto* queueForm = new QueueForm("the partition's limit", false);
    // The queue of the last run the dialog started: a cluster's items are typed once.
    queueForm->setSettings(savedQueue("runDialog/queue"));
    form->addRow("Run on:", queueForm);
    auto* runNow = new QRadioButton("Run now");
    auto* queue = new QRadioButton("Add to the job queue");
    runNow->setChecked(true);
    auto* when = new QHBoxLayout;
    when->addWidget(runNow);
    when->addWidget(queue);
    form->addRow("Start:", when);
    auto* view = new QCheckBox("Open the results report when the run finishes");
    form->addRow(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("Run");
    // The options are split into arguments as a command line would be, but no shell ever runs.
    auto jobOfDialog = [&] {
        Job job = simulationJob(deck.absoluteFilePath(), QDir::fromNativeSeparators(folder->text().trimmed()),
                                threads->value(), QProcess::splitCommand(extra->text()));
        job.queue = queueForm->settings();
        job.slurm = job.queue.slurm;
        return job;
    };
    // A run never writes over results that a queued or running job uses: the dialog stays open for
    // another output folder.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (QString why; !queueForm->readable(&why)) {
            lastMessage = "Slurm: " + why;
            QMessageBox::warning(&dialog, "Slurm options", lastMessage);
            return;
        }
        const Job job = jobOfDialog();
        if (const auto other = jobs_.jobInTheWay(job)) {
            lastMessage = JobManager::inTheWayText(job, *other);
            QMessageBox::warning(&dialog, "Output folder in use", lastMessage);
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return;

    const Job job = jobOfDialog();
    saveQueue("runDialog/queue", job.queue);
    const int id = jobs_.submit(job, queue->isChecked());
    if (id == 0) {
        lastMessage = jobs_.lastRefusal;
        QMessageBox::warning(this, "Output folder in use", lastMessage);
        return;
    }
    if (view->isChecked()) viewWhenDone_.push_back(id);
    if (runNow->isChecked()) jobs_.start(id);
    statusBar()->showMessage(QString("Simulation job %1: %2").arg(id).arg(job.title), 6000);
}

DeckEditor* LauncherWindow::openDeckEditor(const QString& path) {
    auto* window = new DeckEditor(this, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows_.append(window);
    window->show();
    if (!path.isEmpty()) window->openFile(path);
    return window;
}

BuilderWindow* LauncherWindow::openDesigner() {
    auto* window = new BuilderWindow(this, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows_.append(window);
    window->show();
    return window;
}

bool LauncherWindow::openModelDesigner(const QString& path) {
    BuilderWindow* window = openDesigner();
    return path.isEmpty() || window->importDeckFile(path);
}

QString reportFolder(const QString& resultsPath) {
    const QFileInfo results(resultsPath);
    QString base = results.fileName();
    if (base.endsWith(".sres.h5")) base.chop(8);
    return results.dir().filePath(base + "_report");
}

void LauncherWindow::openResultsReport(const QString& resultsPath) {
    QString file = resultsPath;
    if (file.isEmpty()) {
        file = QFileDialog::getOpenFileName(this, "Open results", currentProjectFolder(),
                                            "Results (*.sres.h5 *.h5 *.EGRID);;All files (*)");
        if (file.isEmpty()) return;
    }
    if (!QFileInfo(file).isFile()) {
        lastMessage = "No results file " + QDir::toNativeSeparators(file) + " - run the case first.";
        statusBar()->showMessage(lastMessage, 8000);
        return;
    }
    const QString folder = reportFolder(file);
    const QString report = QDir(folder).filePath("report.html");
    // A report newer than its results is shown as it is; otherwise zanview writes it first.
    if (QFileInfo(report).isFile() && QFileInfo(report).lastModified() >= QFileInfo(file).lastModified()) {
        openPath(report);
        return;
    }
    Job job;
    job.kind = Job::Report;
    job.title = QFileInfo(folder).fileName();
    job.file = QFileInfo(file).absoluteFilePath();
    job.folder = QFileInfo(file).absolutePath();
    job.program = toolPath("zanview");
    job.arguments = {"quick", job.file, folder};
    const int id = jobs_.submit(job, false);
    if (id == 0) {
        lastMessage = "The report is not written now: " + jobs_.lastRefusal;
        statusBar()->showMessage(lastMessage, 10000);
        return;
    }
    reportWhenDone_.push_back(id);
    jobs_.start(id);
    lastMessage = QString("Report job %1: %2").arg(id).arg(job.title);
    statusBar()->showMessage(lastMessage, 6000);
}

bool LauncherWindow::openPath(const QString& path) {
    lastOpened = path;
    const bool ok =
        openUrl ? openUrl(QUrl::fromLocalFile(path)) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    lastMessage = (ok ? "Opened " : "Cannot open ") + QDir::toNativeSeparators(path);
    statusBar()->showMessage(lastMessage, 6000);
    return ok;
}

void LauncherWindow::showJobLog(const Job& job) {
    QFile file(JobManager::logPath(job));
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : job.output;
    if (!logView_) {
        logView_ = new QPlainTextEdit;
        logView_->setAttribute(Qt::WA_DeleteOnClose);
        logView_->setReadOnly(true);
        logView_->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono("Consolas", 9);
        mono.setStyleHint(QFont::Monospace);
        logView_->setFont(mono);
        logView_->resize(820, 520);
        windows_.append(logView_.data());
    }
    logView_->setWindowTitle(QString("Log of job %1: %2").arg(job.id).arg(job.title));
    logView_->setPlainText(text);
    logView_->show();
    logView_->raise();
}

QPlainTextEdit* LauncherWindow::logView() const {
    return logView_.data();
}

std::shared_ptr<Job> LauncherWindow::selectedJob() const {
    const int row = jobTable_->currentRow();
    const auto& all = jobs_.jobs();
    return row >= 0 && row < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(row)] : nullptr;
}

void LauncherWindow::updateJobActions() {
    const std::shared_ptr<Job> job = selectedJob();
    const bool done = job && !job->inProgress();
    logButton_->setEnabled(job != nullptr);
    stopButton_->setEnabled(job && job->inProgress());
    folderButton_->setEnabled(done && QFileInfo(job->folder).isDir());
    reportButton_->setEnabled(done && job->state == Job::Finished && job->kind == Job::Simulation);
    reportButton_->setToolTip(reportButton_->isEnabled()
                                  ? "Open the results report of the run (zanview writes it on first use)"
                                  : "The report of a finished simulation");
}

}  // namespace studio
