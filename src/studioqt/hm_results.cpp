// The history-match window's run: the study as a job of the hub, following it, and the results
// page read from the work folder.
#include <cmath>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>

#include "studioqt/hm_text.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/job_manager.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/queue_form.hpp"

namespace studio {

namespace {

// The lines of a text file, or false when it cannot be opened.
bool readLines(const QString& path, QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // A final line end yields an extra empty element: "a\nb\n" gives a, b and an empty string.
    // Callers must skip blank or short lines. When the file cannot be opened, lines keeps its
    // former content.
    lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    return true;
}

// Column codes of parameters.csv and the titles shown for them; a code missing here appears in the
// table as it stands in the file.
const QMap<QString, QString>& headerNames() {
    static const QMap<QString, QString> names = {{"PARAMETER", "Parameter"},
                                                 {"LOW", "Low"},
                                                 {"HIGH", "High"},
                                                 {"BASE", "Base"},
                                                 {"BEST", "Best"},
                                                 {"LM_VALUE", "LM value"},
                                                 {"LM_SD", "LM std. dev."},
                                                 {"POST_P10", "Posterior P10"},
                                                 {"POST_P50", "Posterior P50"},
                                                 {"POST_P90", "Posterior P90"},
                                                 {"POST_MEAN", "Posterior mean"},
                                                 {"POST_SD", "Posterior std. dev."}};
    return names;
}

}  // namespace

// The hub's job of the last run, when there is one.
std::shared_ptr<Job> HistoryMatchWindow::currentJob() const {
    // A negative jobId means nothing was submitted from this window. The result may be null, so
    // callers test it before use.
    return launcher && jobId >= 0 ? launcher->jobManager().job(jobId) : nullptr;
}

// Saves first and checks second, so that checkStudy finds an unmodified file and can include the
// engine's own check. Submission follows only when both succeed.
void HistoryMatchWindow::runStudy() {
    // Passing false keeps the current file name; a study without one still brings up the file
    // dialog, and cancelling that ends the run here.
    if (!saveStudy(false)) return;
    if (!checkStudy()) {
        warn("Run study", "The study has errors - see the check messages.");
        return;
    }
    if (!launcher) return;
    // A second job would work in the same folder as the one in progress, so it is refused before
    // anything is submitted.
    if (const auto job = currentJob(); job && job->inProgress()) {
        warn("Run study", QString("This study is already running (job %1).").arg(jobId), true);
        return;
    }
    Job job;
    job.kind = Job::HistoryMatch;
    job.title = QFileInfo(studyPath).completeBaseName();
    job.file = studyPath;
    job.folder = workFolder();
    job.program = matchEnginePath();
    job.arguments = {studyPath};
    job.threads = threadsSpin->value();
    // The engine submits the members itself; the hub shows their states and gives Stop the time
    // the engine needs to cancel them.
    job.queue = queueForm->settings();
    job.slurm = job.queue.slurm;
    job.bestObjective = -1.0;
    QDir().mkpath(job.folder);  // the job's log goes there before the engine makes it
    JobManager& jobs = launcher->jobManager();
    jobId = jobs.submit(job, false);
    // Zero is the answer of a refused submission. Setting -1 makes currentJob return null again
    // instead of asking the manager for job 0.
    if (jobId == 0) {
        jobId = -1;
        warn("Run study", jobs.lastRefusal);
        return;
    }
    jobs.start(jobId);
    // Row 4 is the results page, where followJob shows the log and the state of the job.
    pageList->setCurrentRow(4);
    jobTimer->start();
    statusBar()->showMessage(QString("History-match job %1 started (Project Hub job list).").arg(jobId),
                             8000);
}

// One step of following the job: it copies the latest output and state into the page, and once the
// job has ended stops the timer and loads the final results.
void HistoryMatchWindow::followJob() {
    const auto job = currentJob();
    if (!job) {
        // Without a job there is nothing left to follow, so the timer must not keep running.
        jobTimer->stop();
        return;
    }
    // The whole text is replaced on each step, so it is cut to the last 20000 characters to keep a
    // long run from slowing the window.
    engineLog->setPlainText(job->output.right(20000));
    // setPlainText puts the cursor back at the start; moving it to the end keeps the newest lines
    // in view.
    engineLog->moveCursor(QTextCursor::End);
    resultsLabel->setText(QString("<b>Job %1:</b> ").arg(jobId) + job->statusText().toHtmlEscaped());
    if (job->inProgress()) return;
    // Stopped before the results are read, so the final load happens once per job.
    jobTimer->stop();
    refreshResults();
}

// Rebuilds the results page from the files in the work folder, so it also serves a study that was
// run earlier. Without parameters.csv it empties the table and says whether a run is under way.
void HistoryMatchWindow::refreshResults() {
    const QString work = workFolder();
    const QDir folder(work);
    const QString parametersPath = folder.filePath("parameters.csv");
    const auto job = currentJob();
    const bool running = job && job->inProgress();
    if (work.isEmpty() || !QFileInfo::exists(parametersPath)) {
        resultsLabel->setText(running ? "<b>Running</b> - " + job->statusText().toHtmlEscaped()
                                      : QString("No results yet. Check the study (F7), then run it (F5)."));
        // clear removes items and headers but keeps the dimensions, so rows and columns are set to
        // zero separately.
        resultsTable->clear();
        resultsTable->setRowCount(0);
        resultsTable->setColumnCount(0);
        return;
    }

    int evaluations = 0, failed = 0;
    // Stands for "no objective yet"; if it is still there at the end, the label shows a dash.
    double best = 1e300;
    std::set<QString> runs;
    QStringList lines;
    if (readLines(folder.filePath("evaluations.csv"), lines)) {
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList f = splitCsvFields(lines[i]);
            // Drops the empty last element from readLines and any line that is not complete; the
            // fields up to index 5 are used below.
            if (f.size() < 6) continue;
            ++evaluations;
            // insert reports true only for a run key not met before, so a failed run that several
            // evaluations share counts once. Keys 7, 7, 8 with run 7 failed give 3 evaluations, 2
            // distinct runs and 1 failed.
            if (runs.insert(f[3]).second && f[4] != "OK") ++failed;
            bool ok = false;
            const double objective = f[5].toDouble(&ok);
            if (ok && std::isfinite(objective) && objective < best) best = objective;
        }
    }

    QStringList table;
    if (!readLines(parametersPath, table)) return;
    const QStringList header = splitCsvFields(table.value(0));
    resultsTable->clear();
    resultsTable->setColumnCount(static_cast<int>(header.size()));
    QStringList titles;
    for (const QString& h : header) titles << headerNames().value(h, h);
    resultsTable->setHorizontalHeaderLabels(titles);
    // Gives -1 when the file has no BEST column; no column index equals that, so nothing is set in
    // bold.
    const int bestColumn = static_cast<int>(header.indexOf("BEST"));
    std::vector<QStringList> rows;
    for (int i = 1; i < table.size(); ++i)
        if (!table[i].trimmed().isEmpty()) rows.push_back(splitCsvFields(table[i]));
    resultsTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < resultsTable->columnCount(); ++c) {
            // value returns an empty string past the end, so a row shorter than the header leaves
            // blank cells.
            const QString field = rows[r].value(c);
            auto* item = new QTableWidgetItem(field);
            // Column 0 holds names and stays as it is. Other cells that are numbers are cut to
            // five significant digits, 1234.5678 becoming 1234.6, and other text is kept.
            if (c > 0) {
                bool ok = false;
                const double v = field.toDouble(&ok);
                if (ok) item->setText(QString::number(v, 'g', 5));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (c == bestColumn) {
                QFont bold = item->font();
                bold.setWeight(QFont::Bold);
                item->setFont(bold);
            }
            resultsTable->setItem(r, c, item);
        }
    resultsTable->resizeColumnsToContents();
    resultsLabel->setText(
        QString("%1<b>Best objective %2</b> &middot; %3 evaluations, %4 distinct runs, %5 failed "
                "&middot; work folder %6")
            .arg(QString(), best < 1e300 ? QString::number(best, 'g', 5) : QString("-"))
            .arg(evaluations)
            .arg(runs.size())
            .arg(failed)
            .arg(QDir::toNativeSeparators(work).toHtmlEscaped()));
    // During a run the log box shows the live output from followJob, which the file must not
    // overwrite.
    if (running) return;
    QStringList log;
    if (readLines(folder.filePath("zanmatch.log"), log)) {
        QStringList kept;
        for (const QString& line : log)
            if (!line.startsWith("  run ")) kept << line;
        engineLog->setPlainText(kept.join('\n'));
    } else {
        engineLog->setPlainText(
            "(the engine log is shown here when the study runs from Zan Studio: zanmatch.log in the work "
            "folder)");
    }
}

}  // namespace studio
