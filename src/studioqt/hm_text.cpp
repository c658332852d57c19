/*
 * Stateless helpers that turn table cells into text, give the stages of a workflow their words,
 * descriptions and default options, and look up the engine's executable. The stage words tie three
 * functions together: stageNames lists them, stageDescription uses them as keys and presetRows
 * puts them in its rows, so a word that is renamed in one must be renamed in the others. Between
 * calls only two constant tables are kept, each built on first use; the search for the executable
 * reads the settings and the disk again every time.
 */
#include "studioqt/hm_text.hpp"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include "hm/table.hpp"

namespace studio {

QString numberText(const QVariant& value) {
    // Twelve digits drop binary rounding noise: 0.1 + 0.2 is written as 0.3. From 1e12 on the
    // format turns to an exponent, so 1234567890123 becomes 1.23456789012e+12.
    return QString::number(value.toDouble(), 'g', 12);
}

bool hasNumber(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return false;
    if (value.toString().trimmed().isEmpty()) return false;
    return !std::isnan(value.toDouble());
}

QStringList splitCsvFields(const QString& line) {
    QStringList fields;
    // The text travels as UTF-8 in both directions, so column names with letters beyond ASCII come
    // back unchanged.
    for (const std::string& f : zan::hm::splitCsvLine(line.toStdString()))
        fields << QString::fromStdString(f);
    return fields;
}

const QStringList& stageNames() {
    static const QStringList names = {"BASE",  "OAT", "MORRIS", "LHS", "PROXY", "SOBOL",
                                      "CMAES", "DE",  "PSO",    "LM",  "ESMDA"};
    return names;
}

QString stageDescription(const QString& stage) {
    static const QMap<QString, QString> texts = {
        {"BASE",
         "<b>Base case</b> - runs the deck with every parameter at its initial value (always done "
         "first anyway)."},
        {"OAT",
         "<b>One-at-a-time sensitivity (tornado)</b> - each parameter at its low and high value, the "
         "others at their initial value: 2 runs per parameter.<br>Options: SPAN p (0 = bounds; e.g. "
         "0.1 = prior P10 / P90)."},
        {"MORRIS",
         "<b>Morris screening</b> - elementary effects of every parameter on the misfit (mu* = "
         "importance, sigma = non-linearity / interactions): TRAJ x (parameters + 1) runs.<br>"
         "Options: TRAJ r (10), LEVELS p (4)."},
        {"LHS",
         "<b>Latin hypercube design</b> - space-filling (maximin) sample of the parameter space.<br>"
         "Options: RUNS n (max(10, 2 x parameters + 2))."},
        {"PROXY",
         "<b>Proxy-assisted optimisation</b> - a Gaussian-process proxy of the misfit learns from "
         "every run and proposes batches (proxy minimum + expected improvement) for the parallel "
         "slots.<br>Options: RUNS n (10 x parameters), BATCH q (parallel runs), INIT n0."},
        {"SOBOL",
         "<b>Global sensitivity (Sobol indices)</b> - first-order and total indices of the misfit "
         "and of every matched series, computed on the proxy.<br>Options: SAMPLES N (4096), RUNS "
         "n (extra design runs)."},
        {"CMAES",
         "<b>CMA-ES</b> - robust evolution strategy started from the best run so far.<br>Options: "
         "RUNS n (20 x parameters), POP lambda, SIGMA0 s (0.3)."},
        {"DE",
         "<b>Differential evolution</b> - population search seeded with the three best runs.<br>"
         "Options: RUNS n, POP n, F (0.8), CR (0.9)."},
        {"PSO",
         "<b>Particle swarm</b> - swarm search seeded with the three best runs.<br>Options: RUNS n, "
         "POP n."},
        {"LM",
         "<b>Levenberg-Marquardt</b> - least-squares refinement from the best run with "
         "finite-difference sensitivities; also gives each parameter's standard deviation and the "
         "correlation map (non-identifiable parameters are flagged).<br>Options: ITER (10), STEP h "
         "(0.01), TRIALS k, TOLF (1e-4), RUNS n."},
        {"ESMDA",
         "<b>ES-MDA</b> - ensemble data assimilation: samples the prior, conditions it to the data "
         "in several steps and gives posterior parameter percentiles and P10 / P50 / P90 forecast "
         "bands.<br>Options: ENSEMBLE Ne (50), ALPHA Na (4) or ALPHAS a1 a2 ..., SVD e (1)."},
    };
    return texts.value(stage);
}

std::vector<std::pair<QString, QString>> presetRows(int index, int parameters, int parallel) {
    const int n = std::max(parameters, 1);
    switch (index) {
        case 0:
            // With 3 parameters the proxy gets max(20, 8 x 3) = 24 runs; with 2 or fewer the
            // minimum of 20 applies.
            return {{"OAT", ""},
                    {"PROXY", QString("RUNS %1 BATCH %2").arg(std::max(20, 8 * n)).arg(parallel)},
                    {"LM", "ITER 8"},
                    {"ESMDA", "ENSEMBLE 50 ALPHA 4"}};
        case 1:
            return {{"OAT", ""}, {"MORRIS", "TRAJ 8"}, {"SOBOL", ""}};
        case 2:
            return {{"LHS", ""}, {"CMAES", QString("RUNS %1").arg(20 * n)}, {"LM", "ITER 8"}};
        // Any index other than 0 to 2 lands here, including the -1 of a combo box without a
        // selection.
        default:
            return {{"ESMDA", "ENSEMBLE 100 ALPHA 4"}};
    }
}

QString quotedText(const QString& text, bool* ok) {
    *ok = true;
    // Nothing is escaped; the quote character that the text does not contain is chosen. An empty
    // text gives a pair of single quotes, so an empty result occurs only on failure.
    if (!text.contains('\'')) return "'" + text + "'";
    if (!text.contains('"')) return "\"" + text + "\"";
    *ok = false;
    return {};
}

QString matchEnginePath() {
    const QString set = QSettings().value("tools/zanmatch").toString();
    // A setting that no longer names a file is passed over and the search goes on.
    if (!set.isEmpty() && QFileInfo(set).isFile()) return set;
#ifdef _WIN32
    const QStringList names = {"zanmatch.exe", "zanmatch"};
    const QString fallback = "zanmatch.exe";
#else
    const QStringList names = {"zanmatch"};
    const QString fallback = "zanmatch";
#endif
    const QDir app(QCoreApplication::applicationDirPath());
    const QStringList folders = {app.path(), app.filePath(".."), app.filePath("post"),
                                 app.filePath("../post")};
    // Names form the outer loop, so the first name found in any folder wins over the second name
    // in an earlier folder.
    for (const QString& name : names)
        for (const QString& folder : folders) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            // The canonical form removes the ".." of the folder list and resolves symbolic links.
            if (candidate.isFile()) return candidate.canonicalFilePath();
        }
    return fallback;
}

}  // namespace studio
