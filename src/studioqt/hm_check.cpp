// The history-match window's checks: template placeholders, the observed data file, the study
// form by form and the engine's own check of the saved study.
#include <algorithm>
#include <exception>
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextStream>

#include "hm/expression.hpp"
#include "studioqt/hm_text.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/job_manager.hpp"
#include "studioqt/queue_form.hpp"

namespace studio {

namespace {

// Parses text as one whole expression; throws the parser's message when it is not one.
zan::hm::Expression parseWhole(const QString& text) {
    zan::hm::Expression e;
    e.text = text.toStdString();
    zan::hm::ExpressionParser parser(e);
    e.root = parser.parseExpression();
    // Trailing blanks are skipped first, so "A+B " passes, while "A+B C" stops at C and is refused
    // through the parser's own error.
    parser.skipSpace();
    if (e.pos < e.text.size()) parser.fail(std::string("unexpected '") + e.text[e.pos] + "'");
    return e;
}

// The upper-cased, trimmed Name cells of the parameter and derived tables.
std::set<QString> definedNames(const GridTable* params, const GridTable* derived) {
    // Trimming and upper-casing make a cell " permx " count as PERMX; callers must upper-case a
    // name before they look it up here.
    std::set<QString> names;
    for (const GridTable* t : {params, derived})
        for (const auto& row : t->values()) names.insert(row[0].toString().trimmed().toUpper());
    return names;
}

}  // namespace

// Reads the template afresh on each call and parses what stands inside every <<...>> as an
// expression, returning the names it uses in order of first appearance. A file that cannot be
// opened gives an empty list and no error text, so callers test for its existence themselves.
QStringList HistoryMatchWindow::templatePlaceholders(QStringList* errors) const {
    QFile file(resolvePath(templateEdit->text().trimmed()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The match is lazy, so "<<A>> <<B>>" gives A and B rather than one long piece, and the dot
    // also matches line ends, so a placeholder may run over several lines.
    static const QRegularExpression placeholder("<<(.*?)>>", QRegularExpression::DotMatchesEverythingOption);
    QStringList names;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        // What follows the first | is not part of the expression: "<<A*2 | x>>" is parsed as
        // "A*2".
        const QString inside = it.next().captured(1).section('|', 0, 0).trimmed();
        zan::hm::Expression e;
        try {
            e = parseWhole(inside);
        } catch (const std::exception& ex) {
            // A placeholder that does not parse adds its message, when the caller wants messages,
            // and is left out; the ones after it are still read.
            if (errors) *errors << QString::fromLocal8Bit(ex.what());
            continue;
        }
        for (const zan::hm::Expression::Node& node : e.nodes) {
            // Nodes with another op carry no name of interest here; an expression such as A*B+2
            // contributes A and B.
            if (node.op != 1) continue;
            const QString name = QString::fromStdString(node.name);
            // Names compare without case, so <<Kx>> followed by <<KX>> is listed once, in the
            // first spelling.
            if (!names.contains(name, Qt::CaseInsensitive)) names << name;
        }
    }
    return names;
}

// Shows the placeholder names in the label, green when a parameter or derived row defines them and
// red when none does. It works from the current table contents and the deck on disk, so it has to
// be called again after either changes; checkStudy and openStudy both end with it.
void HistoryMatchWindow::refreshTemplateInfo() {
    const QString field = templateEdit->text().trimmed();
    if (field.isEmpty()) {
        placeholderLabel->setText("<i>No template deck selected.</i>");
        return;
    }
    if (!QFileInfo::exists(resolvePath(field))) {
        placeholderLabel->setText("<span style='color:#b42318'>Template deck not found.</span>");
        return;
    }
    QStringList errors;
    const QStringList names = templatePlaceholders(&errors);
    if (names.isEmpty()) {
        placeholderLabel->setText(
            "<span style='color:#b42318'>No &lt;&lt;placeholders&gt;&gt; in the template "
            "yet - open it in the Deck Editor and mark the uncertain values.</span>");
        return;
    }
    // The set holds upper-cased names, hence the toUpper in the lookup below.
    const std::set<QString> defined = definedNames(paramTable, derivedTable);
    QStringList pieces;
    for (const QString& name : names)
        pieces << (defined.count(name.toUpper())
                       ? "<span style='color:#2a7d3f'>" + name.toHtmlEscaped() + "</span>"
                       : "<span style='color:#b42318'><b>" + name.toHtmlEscaped() +
                             "</b> (undefined)</span>");
    QString text = pieces.join(", ");
    if (!errors.isEmpty()) {
        // The label is given HTML, and a parser message can quote characters of the deck such as <
        // or &, which would otherwise be taken as markup.
        for (QString& e : errors) e = e.toHtmlEscaped();
        text += "<br><span style='color:#b42318'>" + errors.join("<br>") + "</span>";
    }
    placeholderLabel->setText(text);
}

// Appends one parameter row per template name that neither table defines. templatePlaceholders
// already drops repeats, so no name is added twice in one call.
void HistoryMatchWindow::addUndefinedNames() {
    auto rows = paramTable->values();
    const std::set<QString> defined = definedNames(paramTable, derivedTable);
    int added = 0;
    for (const QString& name : templatePlaceholders()) {
        if (defined.count(name.toUpper())) continue;
        // The ten cells follow the column order that checkStudy, studyText and openStudy index by
        // number. Low and High stay blank on purpose: checkStudy then reports the row until the
        // user gives a range.
        rows.push_back({name, QString("continuous"), QVariant(), QVariant(), false, QString(),
                        QString("uniform"), QVariant(), QVariant(), QString()});
        ++added;
    }
    paramTable->setValues(rows);
    markModified();
    statusBar()->showMessage(added > 0 ? QString("%1 parameters added - give their ranges.").arg(added)
                                       : QString("Every placeholder name is already defined."),
                             6000);
}

// Returns the series columns of the observed file, without the time column, and optionally an HTML
// summary. An empty result can mean no file, an unreadable file or no header, so checkStudy does
// not test series names against it.
QStringList HistoryMatchWindow::observedInfo(QString* info) const {
    const QString field = observedEdit->text().trimmed();
    QFile file(resolvePath(field));
    if (field.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (info)
            *info = field.isEmpty() ? "No observed data file selected (Study setup)."
                                    : "Cannot read the observed data file.";
        return {};
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QStringList header;
    bool haveHeader = false;
    int rows = 0;
    double first = 0, last = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Blank lines and # comments may stand anywhere, also before the header; the first line
        // that is neither is taken as the header.
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList fields = splitCsvFields(line);
        if (!haveHeader) {
            header = fields;
            haveHeader = true;
            continue;
        }
        bool ok = false;
        // value(0) yields an empty string when the field is missing, and that fails the conversion
        // too. A row whose first field is no number, such as a line of units, is therefore passed
        // over and not counted.
        const double t = fields.value(0).toDouble(&ok);
        if (!ok) continue;
        // The first data row sets both ends, since starting from the initial 0 would give a wrong
        // minimum for times 30, 60, 90. Taking min and max means the rows need not be in time
        // order.
        first = rows == 0 ? t : std::min(first, t);
        last = rows == 0 ? t : std::max(last, t);
        ++rows;
    }
    if (!haveHeader) return {};
    // Removing the time name here keeps it out of both the column list in the summary and the
    // returned series.
    const QString timeName = header.takeFirst();
    if (info)
        *info = QString("<b>%1</b>: %2 rows, %3 = %4 .. %5 d; columns: %6")
                    .arg(QFileInfo(file.fileName()).fileName().toHtmlEscaped())
                    .arg(rows)
                    .arg(timeName.toHtmlEscaped(), QString::number(first, 'g', 6),
                         QString::number(last, 'g', 6), header.join(", ").toHtmlEscaped());
    return header;
}

void HistoryMatchWindow::refreshObservedInfo() {
    QString info;
    observedInfo(&info);
    observedInfoLabel->setText(info);
}

// Adds a row for each observed column the match table lacks, compared without case. The other
// seven cells stay blank, so checkStudy asks for Sigma or Relative % before the study can run.
void HistoryMatchWindow::addObservedColumns() {
    auto rows = matchTable->values();
    std::set<QString> present;
    for (const auto& row : rows) present.insert(row[0].toString().toUpper());
    for (const QString& column : observedInfo())
        if (!present.count(column.toUpper()))
            rows.push_back(
                {column, QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    matchTable->setValues(rows);
    markModified();
    statusBar()->showMessage("Give the measurement error (Sigma and / or Relative %) of every series.", 8000);
}

// Goes through the forms page by page, listing every finding instead of stopping at the first.
// Returns true when no error was listed; warnings do not block a run. The set of names grows on
// the way: parameters first, then derived quantities, then the template is compared with both, so
// this order matters.
bool HistoryMatchWindow::checkStudy() {
    checkList->clear();
    int errors = 0;
    // Level 0 is good news, 1 a warning and 2 an error. The page is the one the message concerns:
    // 0 setup, 1 parameters, 2 matched series, 3 workflow, 4 results.
    const auto addItem = [&](int level, int page, const QString& text) {
        auto* item = new QListWidgetItem(statusIcon(level), text);
        item->setData(Qt::UserRole, page);
        checkList->addItem(item);
        // Counting inside the lambda lets engineCheck, which is handed the same function, turn the
        // verdict into a failure.
        if (level == 2) ++errors;
    };
    const auto addError = [&](int page, const QString& text) { addItem(2, page, text); };

    // Setup page.
    const QString templateField = templateEdit->text().trimmed();
    const QString templateFile = resolvePath(templateField);
    // A study of analytic responses runs no simulator and needs no template.
    const bool analytic = std::any_of(keptRecords.begin(), keptRecords.end(), [](const QString& r) {
        // The *TIMES form gives the output times and defines no response, so a study holding that
        // record alone still needs a template.
        return r.startsWith("*ANALYTIC") && !r.startsWith("*ANALYTIC *TIMES");
    });
    // An analytic study may leave the template empty, but a template that is named must exist in
    // either case.
    if (templateField.isEmpty()) {
        if (!analytic) addError(0, "Select the template deck.");
    } else if (!QFileInfo::exists(templateFile)) {
        addError(0, "Template deck not found: " + QDir::toNativeSeparators(templateFile));
    }
    if (observedEdit->text().trimmed().isEmpty())
        addError(0, "Select the observed data file (CSV).");
    else if (!QFileInfo::exists(resolvePath(observedEdit->text().trimmed())))
        addError(0, "Observed data file not found.");
    // The simulator is optional: an empty field is accepted, and a filled one must name an
    // existing file.
    if (!simulatorEdit->text().trimmed().isEmpty() &&
        !QFileInfo::exists(resolvePath(simulatorEdit->text().trimmed())))
        addError(0, "Simulator not found.");
    if (QString why; !queueForm->readable(&why)) addError(0, "Slurm: " + why + ".");
    const bool engineFound = QFileInfo::exists(matchEnginePath());
    if (!engineFound) addError(0, "The history-matching engine (zanmatch) was not found next to Zan Studio.");

    // Parameters.
    std::set<QString> names;
    const auto params = paramTable->values();
    if (params.empty()) addError(1, "Define at least one parameter.");
    static const QRegularExpression namePattern("^[A-Za-z_][A-Za-z0-9_]*$");
    static const QRegularExpression listSplit(R"([\s,]+)");
    for (std::size_t r = 0; r < params.size(); ++r) {
        const auto& row = params[r];
        const QString name = row[0].toString();
        const QString type = row[1].toString();
        const QString label = QString("Parameter %1 (%2)").arg(r + 1).arg(name.isEmpty() ? "no name" : name);
        if (name.isEmpty()) {
            addError(1, label + ": give a name.");
            continue;
        }
        if (!namePattern.match(name).hasMatch()) addError(1, label + ": use letters, digits and _ only.");
        // Upper-casing makes Perm and PERM the same parameter. The first one stays in the set, so
        // the derived and template checks below still find the name after a duplicate was
        // reported.
        if (names.count(name.toUpper()))
            addError(1, label + ": defined twice.");
        else
            names.insert(name.toUpper());
        if (type != "continuous" && type != "integer") {
            // Choices split at semicolons alone, so one choice may contain blanks; values split at
            // blanks or commas, so "10, 20 30" is three values. Empty pieces do not count towards
            // the two required.
            const QStringList items = type == "choices"
                                          ? row[9].toString().split(';', Qt::SkipEmptyParts)
                                          : row[9].toString().split(listSplit, Qt::SkipEmptyParts);
            if (items.size() < 2)
                addError(1, label + ": give at least two " +
                                (type == "choices" ? "choices (separated by ;)" : "values"));
            if (type == "values")
                for (const QString& item : items) {
                    bool ok = false;
                    item.toDouble(&ok);
                    if (!ok) {
                        addError(1, label + ": '" + item + "' is not a number.");
                        // One bad value per parameter is reported, to keep a wholly wrong list
                        // from filling the page.
                        break;
                    }
                }
            // Values and choices have no Low, High or prior, so the range checks below do not
            // apply to them.
            continue;
        }
        const bool bounds = hasNumber(row[2]) && hasNumber(row[3]);
        const double low = row[2].toDouble(), high = row[3].toDouble();
        if (bounds) {
            // Equal bounds fail as well, and the negated form also catches a NaN. With Log set, a
            // range of 0 to 10 is refused because a logarithm needs Low above zero.
            if (!(high > low))
                addError(1, label + ": High must exceed Low.");
            else if (row[4].toBool() && !(low > 0))
                addError(1, label + ": a log-scale range must be positive.");
        } else {
            addError(1, label + ": give Low and High.");
        }
        const QString init = row[5].toString();
        if (!init.isEmpty()) {
            bool ok = false;
            const double v = init.toDouble(&ok);
            // The initial value is compared with the range only when both bounds are given, so a
            // missing Low does not bring a second, misleading message. A value equal to Low or
            // High is accepted.
            if (!ok || (bounds && (v < low || v > high))) addError(1, label + ": Initial outside Low-High.");
        }
        const QString prior = row[6].toString();
        // Prior a may be any number, but Prior b must be above zero: normal with 5 and 0 is an
        // error.
        if (type == "continuous" && (prior == "normal" || prior == "log-normal") &&
            (!hasNumber(row[7]) || !hasNumber(row[8]) || !(row[8].toDouble() > 0)))
            addError(1, label + ": a " + prior + " prior needs Prior a and a positive Prior b.");
        if (type == "continuous" && prior == "triangular" && !hasNumber(row[7]))
            addError(1, label + ": a triangular prior needs its mode (Prior a).");
        // Only a warning, because studyText writes a *PRIOR for continuous parameters alone and so
        // drops this one.
        if (type == "integer" && prior != "uniform")
            addItem(1, 1, label + ": priors apply to continuous parameters only (ignored).");
    }

    // Derived quantities.
    for (const auto& row : derivedTable->values()) {
        const QString name = row[0].toString();
        if (name.isEmpty()) continue;
        // Parameters and derived quantities share one set of names, so a derived row may not
        // repeat a parameter or an earlier derived row, whatever the case.
        if (names.count(name.toUpper()))
            addError(1, "Derived " + name + ": the name is already used.");
        else
            names.insert(name.toUpper());
        try {
            // The parsed expression is thrown away; the call is made for the exception it raises
            // on bad syntax.
            parseWhole(row[1].toString());
        } catch (const std::exception& e) {
            addError(1, "Derived " + name + ": " + QString::fromLocal8Bit(e.what()));
        }
    }

    // Template placeholders.
    if (!templateField.isEmpty() && QFileInfo::exists(templateFile)) {
        QStringList problems;
        const QStringList used = templatePlaceholders(&problems);
        for (const QString& p : problems) addError(0, "Template placeholder: " + p);
        for (const QString& name : used)
            if (!names.count(name.toUpper()))
                addError(1,
                         "Template uses " + name + ", which is neither a parameter nor a derived quantity.");
        if (used.isEmpty())
            addError(0, "The template has no <<placeholders>>: nothing would change between runs.");
        for (const auto& row : params) {
            const QString name = row[0].toString();
            if (!name.isEmpty() && !used.contains(name, Qt::CaseInsensitive))
                addItem(1, 1,
                        "Parameter " + name +
                            " is not used in the template (it may be used in an include file or a derived "
                            "quantity).");
        }
    }

    // Matched series.
    const QStringList columns = observedInfo();
    int matched = 0;
    for (const auto& row : matchTable->values()) {
        const QString series = row[0].toString();
        if (series.isEmpty()) continue;
        // An empty column list means the observed file gave no header, so the test is skipped
        // rather than reporting every series as unknown.
        if (!columns.isEmpty() && !columns.contains(series, Qt::CaseInsensitive))
            addError(2, "Series " + series + " is not a column of the observed data.");
        // One positive error measure is enough. A zero counts as not given, in line with
        // openStudy, which shows zero as a blank cell.
        const bool sigma = hasNumber(row[2]) && row[2].toDouble() > 0;
        const bool relative = hasNumber(row[3]) && row[3].toDouble() > 0;
        if (!sigma && !relative) addError(2, "Series " + series + ": give Sigma and / or Relative %.");
        // A blank weight is accepted; studyText then writes no *WEIGHT.
        if (hasNumber(row[5]) && !(row[5].toDouble() > 0))
            addError(2, "Series " + series + ": the weight must be positive.");
        if (!row[1].toString().isEmpty()) {
            try {
                parseWhole(row[1].toString());
            } catch (const std::exception& e) {
                addError(2, "Series " + series + ": " + QString::fromLocal8Bit(e.what()));
            }
        }
        // Rows with errors count too, so the message about having no series appears only when
        // every row is unnamed.
        ++matched;
    }
    if (matched == 0) addError(2, "Choose at least one observed series to match.");
    if (forecastEdit->text().trimmed().isEmpty())
        addItem(1, 2, "No forecast series (optional): the report then shows the matched series only.");

    // Workflow.
    const auto stages = stageTable->values();
    if (stages.empty()) addError(3, "The workflow has no stage.");
    static const QRegularExpression blanks(R"(\s+)");
    for (const auto& row : stages) {
        const QStringList parts = row[1].toString().split(blanks, Qt::SkipEmptyParts);
        bool number = false;
        // Looks at the first word alone: "40" is an error, "RUNS 40" is fine, and empty options
        // pass because number stays false.
        if (!parts.isEmpty()) parts.first().toDouble(&number);
        if (number)
            addError(3, "Stage " + row[0].toString() + ": options start with a keyword (e.g. RUNS 40).");
    }

    // Verdict.
    if (errors == 0) {
        // The engine reads the study from disk, so its check makes sense only when the file exists
        // and the forms have not changed since it was written. It also waits for the form checks
        // to pass.
        const bool engine = !studyPath.isEmpty() && !modified;
        if (engine) engineCheck(addItem);
        // Tested a second time because engineCheck may have added an error through addItem.
        if (errors == 0)
            addItem(0, 4,
                    engine ? QString("Ready to run.")
                           : QString("No errors. Save the study (Run saves it) for the engine's own check."));
    }
    refreshTemplateInfo();
    return errors == 0;
}

// Runs the engine on the saved study with --check and turns its outcome into one list item. It
// blocks the caller while waiting, up to engineCheckTimeoutMs for the start and as long again for
// the finish.
void HistoryMatchWindow::engineCheck(const std::function<void(int, int, const QString&)>& addItem) {
    QProcess process;
    process.setProcessEnvironment(studioEnvironment());
    // Error output is merged into standard output, so a message is found below whichever stream
    // the engine used.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = matchEnginePath();
    process.start(program, {studyPath, "--check"}, QIODevice::ReadWrite);
    QString reason;
    if (!process.waitForStarted(engineCheckTimeoutMs)) {
        reason = "cannot start " + QDir::toNativeSeparators(program) + ": " + process.errorString();
    } else if (!process.waitForFinished(engineCheckTimeoutMs)) {
        process.kill();
        // kill returns at once; this wait lets the process really end before the QProcess object
        // is destroyed.
        process.waitForFinished(5000);
        reason = QString("no answer within %1 s").arg(engineCheckTimeoutMs / 1000.0);
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // Considered only when no reason is set yet, because a process killed after the timeout also
    // ends as a crash and would hide the real cause.
    if (reason.isEmpty() && process.exitStatus() == QProcess::CrashExit)
        reason = "the engine crashed (" + process.errorString() + ")";
    // The last line of the output is taken as the reason for a failure, with the exit code as a
    // fallback when nothing was printed. On success, below, it is the first line that is shown.
    if (reason.isEmpty() && process.exitCode() != 0)
        reason =
            output.isEmpty() ? QString("exit code %1").arg(process.exitCode()) : output.section('\n', -1);
    if (!reason.isEmpty()) {
        addItem(2, 0, "Engine check: " + reason);
        return;
    }
    addItem(0, 0, "Engine check: " + output.section('\n', 0, 0));
}

}  // namespace studio
