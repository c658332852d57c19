// The history-match window's control file: the text of the forms, saving it and opening a study.
#include <cmath>
#include <exception>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QStatusBar>

#include "hm/control_file.hpp"
#include "studioqt/hm_text.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/queue_form.hpp"
#include "studioqt/recent_files.hpp"

namespace studio {

namespace {

// Any run of blanks and commas counts as one separator, so "A, B  C" splits into three items.
const QRegularExpression& listSeparators() {
    static const QRegularExpression re(R"([\s,]+)");
    return re;
}

QStringList splitList(const QString& text, const QRegularExpression& at) {
    return text.split(at, Qt::SkipEmptyParts);
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// A token read from a study, written back so that it reads the same: quoted, or as it stood when
// it holds both quote characters (then it was an unquoted token without blanks or commas).
QString keptToken(const QString& text) {
    bool ok = false;
    const QString q = quotedText(text, &ok);
    return ok ? q : text;
}

}  // namespace

// Builds the whole control file from the forms, in a fixed order of records. If a text cannot be
// quoted, the first such text goes to problem and the rest is still built, so a caller must look
// at problem before using the result.
QString HistoryMatchWindow::studyText(QString* problem) const {
    QString bad;
    const auto quoted = [&bad](const QString& text) {
        bool ok = false;
        const QString q = quotedText(text, &ok);
        // Only the first failure is kept, since the message in writeStudyFile names a single text.
        if (!ok && bad.isEmpty()) bad = text;
        return q;
    };
    // A blank cell is written as 0, so that records with values in fixed positions, such as
    // *RANGE, keep their number of values even in an unfinished study.
    const auto number = [](const QVariant& v) { return numberText(v.isValid() ? v : QVariant(0.0)); };
    QString out;
    const auto line = [&out](const QString& text) { out += text + "\n"; };

    line("** Zan Match history-matching study (written by Zan Studio, History Matching)");
    const QString title = titleEdit->text().trimmed();
    line("*TITLE " + quoted(title.isEmpty() ? QString("History match") : title));
    const auto pathLine = [&](const char* keyword, const QLineEdit* edit) {
        const QString text = edit->text().trimmed();
        // An empty field writes no record at all. For the work folder that means the default one,
        // which openStudy in turn shows as an empty field.
        if (!text.isEmpty()) line(QString(keyword) + " " + quoted(text));
    };
    pathLine("*TEMPLATE", templateEdit);
    pathLine("*OBSERVED", observedEdit);
    pathLine("*WORKDIR", workFolderEdit);
    pathLine("*SIMULATOR", simulatorEdit);
    // keptRecords holds what no form shows. It is written in two places: *SIMARGS here beside the
    // simulator, and the *ANALYTIC records after the forecast.
    for (const QString& kept : keptRecords)
        if (kept.startsWith("*SIMARGS")) line(kept);
    line("*PARALLEL " + QString::number(parallelSpin->value()));
    line("*THREADS " + QString::number(threadsSpin->value()));
    // A limit of 0 leaves out the *TIMEOUT record.
    if (timeLimitSpin->value() > 0) line("*TIMEOUT " + QString::number(timeLimitSpin->value(), 'g', 6));
    // fullSeed is nonzero when the opened study had a seed too large for the spin box; it is then
    // written instead of the clamped number on display.
    line("*SEED " + (fullSeed ? QString::number(fullSeed) : QString::number(seedSpin->value())));
    line(QString("*OBJECTIVE ") + (objectiveCombo->currentIndex() == 1 ? "*SUMSQ" : "*NORMALIZED"));
    if (keepFilesCheck->isChecked()) line("*KEEPFILES *ALL");
    const zan::hm::QueueSettings queue = queueForm->settings();
    if (queue.slurm) {
        QString text = "*QUEUE *SLURM";
        const auto item = [&](const char* name, const std::string& value) {
            if (!value.empty()) text += QString(" *") + name + " " + quoted(fromUtf8(value));
        };
        item("PARTITION", queue.partition);
        item("ACCOUNT", queue.account);
        item("TIME", queue.time);
        item("MEMORY", queue.memory);
        // A default-constructed object supplies the values to compare with, so *POLL and *RETRIES
        // appear only where the user departed from them.
        const zan::hm::QueueSettings defaults;
        if (queue.poll != defaults.poll) text += " *POLL " + numberText(queue.poll);
        if (queue.retries != defaults.retries) text += " *RETRIES " + QString::number(queue.retries);
        if (!queue.sbatchArgs.empty()) {
            text += " *SBATCH";
            // Each argument is quoted by itself, so one that contains blanks is still read back as
            // a single word.
            for (const std::string& word : queue.sbatchArgs) text += " " + quoted(fromUtf8(word));
        }
        line(text);
    }
    line("");

    for (const auto& row : paramTable->values()) {
        const QString name = row[0].toString().trimmed();
        if (name.isEmpty()) continue;
        const QString type = row[1].toString();
        QString text = "*PARAM " + quoted(name);
        if (type == "continuous" || type == "integer") {
            text +=
                (type == "continuous" ? " *RANGE " : " *INTEGER ") + number(row[2]) + " " + number(row[3]);
            // The log flag is written for continuous parameters only; a tick left on an integer
            // row has no effect on the file.
            if (type == "continuous" && row[4].toBool()) text += " *LOG";
        } else if (type == "choices") {
            text += " *CHOICES";
            // Semicolons separate the choices and each is trimmed and quoted, so "low; mid case"
            // becomes two tokens and the blank inside the second survives.
            for (const QString& part : row[9].toString().split(';', Qt::SkipEmptyParts))
                text += " " + quoted(part.trimmed());
        } else {
            text += " *VALUES";
            for (const QString& part : splitList(row[9].toString(), listSeparators())) text += " " + part;
        }
        const QString init = row[5].toString().trimmed();
        // The initial value of a choices parameter is one of its labels and needs quoting; for the
        // other types it is a number and goes out bare.
        if (!init.isEmpty()) text += " *INIT " + (type == "choices" ? quoted(init) : init);
        // A uniform prior writes nothing. For the others the number of values differs: two for
        // normal and log-normal, and the mode alone for triangular.
        if (type == "continuous") {
            const QString prior = row[6].toString();
            if (prior == "normal")
                text += " *PRIOR *NORMAL " + number(row[7]) + " " + number(row[8]);
            else if (prior == "log-normal")
                text += " *PRIOR *LOGNORMAL " + number(row[7]) + " " + number(row[8]);
            else if (prior == "triangular")
                text += " *PRIOR *TRIANGULAR " + number(row[7]);
        }
        line(text);
    }
    for (const auto& row : derivedTable->values()) {
        const QString name = row[0].toString().trimmed();
        if (!name.isEmpty()) line("*DERIVED " + quoted(name) + " " + quoted(row[1].toString().trimmed()));
    }
    line("");

    for (const auto& row : matchTable->values()) {
        const QString series = row[0].toString().trimmed();
        if (series.isEmpty()) continue;
        QString text = "*MATCH " + quoted(series);
        const QString expr = row[1].toString().trimmed();
        if (!expr.isEmpty()) text += " *EXPR " + quoted(expr);
        // In the order of table columns 2 to 7, so options[c - 2] belongs to column c. A new
        // column must be added in both places.
        const char* options[] = {" *SIGMA ", " *RELATIVE ", " *FLOOR ", " *WEIGHT ", " *TMIN ", " *TMAX "};
        for (int c = 2; c < 8; ++c) {
            if (!hasNumber(row[c])) continue;
            // Column 3 is shown in percent but stored as a fraction: 5 is written as *RELATIVE
            // 0.05, and openStudy multiplies by 100 on the way back. Blank cells are skipped,
            // leaving the option out.
            text += options[c - 2] + (c == 3 ? numberText(row[c].toDouble() / 100.0) : number(row[c]));
        }
        line(text);
    }
    const QStringList forecast = splitList(forecastEdit->text(), listSeparators());
    if (!forecast.isEmpty()) {
        QString text = "*FORECAST";
        for (const QString& name : forecast) text += " " + quoted(name);
        line(text);
    }
    for (const QString& kept : keptRecords)
        if (kept.startsWith("*ANALYTIC")) line(kept);
    line("");

    static const QRegularExpression blanks(R"(\s+)");
    for (const auto& row : stageTable->values()) {
        const QString stage = row[0].toString().trimmed();
        if (stage.isEmpty()) continue;
        QString text = "*STAGE *" + stage;
        for (const QString& part : splitList(row[1].toString(), blanks)) {
            bool isNumber = false;
            part.toDouble(&isNumber);
            // Numbers stay as typed, while words are upper-cased and given one leading star if
            // they lack it: both "runs 40" and "*runs 40" become "*RUNS 40".
            text += " " + (isNumber ? part : part.startsWith('*') ? part.toUpper() : "*" + part.toUpper());
        }
        line(text);
    }
    if (problem) *problem = bad;
    return out;
}

// Writes the forms to path and returns false with the reason in writeError_. Nothing on disk is
// touched until the queue form and all texts have proved usable.
bool HistoryMatchWindow::writeStudyFile(const QString& path) {
    writeError_.clear();
    // Comes first because studyText takes the queue settings from this form.
    if (!queueForm->readable(&writeError_)) return false;
    QString problem;
    const QByteArray bytes = studyText(&problem).toUtf8();
    if (!problem.isEmpty()) {
        writeError_ = "the text " + problem +
                      " holds both quote characters (' and \"), which a study file "
                      "cannot hold";
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a full disk or a
    // failed write leaves the former study intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        writeError_ = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // The message is taken before writing is cancelled, while it still describes the failure.
        writeError_ = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// Saves under the current name, or asks for one when asNew is set or the study has none yet.
// Returns false when the dialog is cancelled or the write fails, and runStudy then goes no
// further.
bool HistoryMatchWindow::saveStudy(bool asNew) {
    QString target = studyPath;
    if (asNew || target.isEmpty()) {
        QString proposed = target;
        if (proposed.isEmpty()) {
            const QString deck = templateEdit->text().trimmed();
            // The dialog starts in the folder of the template deck if one is given, then in the
            // base folder, and in the home folder when there is no launcher.
            const QString folder = !deck.isEmpty() ? QFileInfo(resolvePath(deck)).absolutePath()
                                   : launcher      ? baseFolder()
                                                   : QDir::homePath();
            proposed = QDir(folder).filePath("study.hmc");
        }
        QString chosen = QFileDialog::getSaveFileName(this, "Save history-match study", proposed,
                                                      "History-match studies (*.hmc)");
        if (chosen.isEmpty()) return false;
        if (!chosen.endsWith(".hmc", Qt::CaseInsensitive)) chosen += ".hmc";
        QLineEdit* fields[] = {templateEdit, observedEdit, workFolderEdit, simulatorEdit};
        QString resolved[4];
        // The four paths are resolved while studyPath still has its old value and written back
        // relative to the new one below. Changing studyPath first would resolve relative entries
        // from the wrong folder.
        for (int i = 0; i < 4; ++i) resolved[i] = resolvePath(fields[i]->text());
        studyPath = QFileInfo(chosen).absoluteFilePath();
        filling = true;
        // Empty fields are left empty, as a path put there would turn an unset option into a set
        // one.
        for (int i = 0; i < 4; ++i)
            if (!fields[i]->text().isEmpty()) fields[i]->setText(relativePath(resolved[i]));
        filling = false;
    }
    if (!writeStudyFile(studyPath)) {
        warn("Save", "Cannot write " + studyPath + ": " + writeError_);
        return false;
    }
    // Cleared only after a successful write. checkStudy relies on it to decide whether the file on
    // disk matches the forms.
    modified = false;
    updateTitle();
    noteRecentFile(studyPath);
    if (launcher) launcher->refreshFiles();
    statusBar()->showMessage("Saved " + QDir::toNativeSeparators(studyPath), 5000);
    return true;
}

// Fills every form from a study file. The file is read completely before any field changes, so one
// that cannot be parsed brings a warning and leaves the open study as it was.
bool HistoryMatchWindow::openStudy(const QString& path) {
    zan::hm::ControlFile study;
    try {
        study = zan::hm::readControlFile(path.toStdString(), false);
    } catch (const std::exception& e) {
        warn("Open study", QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Stays set while the code, not the user, changes the fields, and is lowered once the last
    // table is filled.
    filling = true;
    // Set before the path fields are filled, since these are shown relative to the study.
    studyPath = QFileInfo(path).absoluteFilePath();
    const auto pathField = [this](const std::string& p) {
        return p.empty() ? QString() : relativePath(fromUtf8(p));
    };
    titleEdit->setText(fromUtf8(study.title));
    templateEdit->setText(pathField(study.templateDeck));
    observedEdit->setText(pathField(study.observedFile));
    const QFileInfo file(studyPath);
    // For case1.hmc the default is a folder case1_hm beside it. When the study uses that one the
    // field stays empty, so no *WORKDIR is written on saving. Both paths are cleaned first, so
    // that two spellings of one folder compare equal.
    const QString defaultWork = QDir::cleanPath(file.absoluteDir().filePath(file.completeBaseName() + "_hm"));
    const QString work = QDir::cleanPath(fromUtf8(study.workDir));
    workFolderEdit->setText(work == defaultWork ? QString() : relativePath(work));
    simulatorEdit->setText(pathField(study.simulator));
    parallelSpin->setValue(study.parallel);
    threadsSpin->setValue(study.threads);
    timeLimitSpin->setValue(study.timeout);
    // The spin box holds an int, so larger seeds are clamped for display and kept in fullSeed. A
    // seed of 5000000000 shows as 2000000000 but is saved unchanged.
    seedSpin->setValue(static_cast<int>(std::min<std::uint64_t>(study.seed, 2000000000)));
    fullSeed = study.seed > 2000000000 ? study.seed : 0;
    objectiveCombo->setCurrentIndex(
        study.observations.objective == zan::hm::Observations::Objective::SumSq ? 1 : 0);
    keepFilesCheck->setChecked(study.keepAllFiles);
    queueForm->setSettings(study.queue);

    using Kind = zan::hm::Parameter::Kind;
    using Prior = zan::hm::Parameter::Prior;
    std::vector<std::vector<QVariant>> params;
    for (const zan::hm::Parameter& p : study.space.params) {
        const bool ranged = p.kind == Kind::Range || p.kind == Kind::Integer;
        // Both lists are indexed by the enum value, so their order must follow Kind and Prior. The
        // words must also match those that studyText and checkStudy compare with.
        static const char* kinds[] = {"continuous", "integer", "values", "choices"};
        static const char* priors[] = {"uniform", "normal", "log-normal", "triangular"};
        QString init;
        if (p.hasInit) {
            const long long at = std::llround(p.init);
            // For choices the initial value is a position counted from 1: 2 in low, mid, high
            // shows "mid". A position outside the list is shown as the plain number.
            if (p.kind == Kind::Choices && at >= 1 && at <= static_cast<long long>(p.choices.size()))
                init = fromUtf8(p.choices[static_cast<std::size_t>(at - 1)]);
            else
                init = numberText(p.init);
        }
        QStringList list;
        for (double v : p.values) list << numberText(v);
        for (const std::string& c : p.choices) list << fromUtf8(c);
        // The cells are in the column order that studyText reads back. Low and High are blank for
        // lists, and prior values are blank where the prior does not use them.
        params.push_back(
            {fromUtf8(p.name), QString(kinds[static_cast<int>(p.kind)]),
             ranged ? QVariant(p.low) : QVariant(), ranged ? QVariant(p.high) : QVariant(), p.log, init,
             QString(priors[static_cast<int>(p.prior)]),
             p.prior != Prior::Uniform ? QVariant(p.priorA) : QVariant(),
             p.prior == Prior::Normal || p.prior == Prior::LogNormal ? QVariant(p.priorB) : QVariant(),
             list.join(p.kind == Kind::Choices ? "; " : " ")});
    }
    paramTable->setValues(params);
    std::vector<std::vector<QVariant>> derived;
    for (const zan::hm::Derived& d : study.space.derived)
        derived.push_back({fromUtf8(d.name), fromUtf8(d.expr.text)});
    derivedTable->setValues(derived);
    std::vector<std::vector<QVariant>> match;
    // Zero or less becomes a blank cell, which studyText leaves out, so an option the study did
    // not give is not added on saving.
    const auto positive = [](double v) { return v > 0 ? QVariant(v) : QVariant(); };
    // Blank cells also stand for a weight of 1 and for time limits that are not finite. The
    // relative error is turned into percent, 0.05 becoming 5.
    for (const zan::hm::MatchItem& m : study.observations.items)
        match.push_back({fromUtf8(m.name), m.hasExpr ? fromUtf8(m.expr.text) : QString(), positive(m.sigma),
                         positive(100.0 * m.relative), positive(m.floor),
                         m.weight != 1.0 ? QVariant(m.weight) : QVariant(),
                         std::isfinite(m.tmin) ? QVariant(m.tmin) : QVariant(),
                         std::isfinite(m.tmax) ? QVariant(m.tmax) : QVariant()});
    matchTable->setValues(match);
    QStringList forecast;
    for (const std::string& f : study.forecasts) forecast << fromUtf8(f);
    forecastEdit->setText(forecast.join(' '));
    std::vector<std::vector<QVariant>> stages;
    for (const zan::hm::StageSpec& s : study.stages) {
        QStringList words;
        // Each option is followed by its values, so RUNS with 40 reads "RUNS 40"; studyText puts
        // the stars back.
        for (const auto& [option, values] : s.options) {
            words << fromUtf8(option);
            for (const std::string& v : values) words << fromUtf8(v);
        }
        stages.push_back({fromUtf8(s.type), words.join(' ')});
    }
    stageTable->setValues(stages);

    // The records no form holds go back into the file as they were read.
    // The records no form holds go back into the file as they were read.
    keptRecords.clear();
    if (!study.simArgs.empty()) {
        QString text = "*SIMARGS";
        for (const std::string& a : study.simArgs) text += " " + keptToken(fromUtf8(a));
        keptRecords << text;
    }
    for (const zan::hm::Derived& a : study.analytic)
        keptRecords << "*ANALYTIC " + keptToken(fromUtf8(a.name)) + " " + keptToken(fromUtf8(a.expr.text));
    // The first time, the last time and their number are kept, not the times between: 11 times
    // from 0 to 100 give "*ANALYTIC *TIMES 0 100 11". Fewer than two times write no record.
    if (study.analyticTimes.size() >= 2)
        keptRecords << QString("*ANALYTIC *TIMES %1 %2 %3")
                           .arg(numberText(study.analyticTimes.front()),
                                numberText(study.analyticTimes.back()))
                           .arg(study.analyticTimes.size());

    // Set after all the forms are filled, so that no change made while loading leaves the study
    // marked as modified.
    modified = false;
    filling = false;
    updateTitle();
    noteRecentFile(studyPath);
    refreshTemplateInfo();
    refreshObservedInfo();
    // Messages of an earlier check belong to the study that was open before.
    checkList->clear();
    return true;
}

}  // namespace studio
