#include "post/zanview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>

#include "core/number_text.hpp"
#include "core/printf_text.hpp"
#include "post/ecl_writer.hpp"
#include "post/format.hpp"
#include "post/output_file.hpp"

namespace post {

namespace {

const char* const kUsage =
    "zanview - reservoir simulation post-processing engine\n"
    "  zanview info     CASE\n"
    "  zanview quick    CASE [OUTDIR]\n"
    "  zanview run      JOB.json\n"
    "  zanview snapshot CASE PROPERTY STEP OUT.png [--camera=iso|top|front|side --zscale=5 --colormap=turbo "
    "--log "
    "--opacity=F\n"
    "                   --filter=PROP:lo:hi --slice=K:3 --nomesh --nogrid --title=TEXT --range=all|step\n"
    "                   --continuum=matrix|fracture|both --background=gradient|white|dark|presentation\n"
    "                   --azimuth=DEG --elevation=DEG --zoom=F --size=WxH --min=V --max=V\n"
    "                   --noaxes --nooutline --notitle --nobar --nowells --ijk=i1:i2,j1:j2,k1:k2 --fit]\n"
    "  zanview convert  CASE OUTBASE          (ECLIPSE EGRID/INIT/UNRST/SMSPEC/UNSMRY)\n"
    "  zanview summary  CASE OUT.csv [VECTOR ...]\n"
    "CASE: *.sres.h5 (Zan Suite results file) or an ECLIPSE/OPM case (*.EGRID / *.UNRST / *.DATA)\n";

}  // namespace

const char* usageText() {
    return kUsage;
}

bool isHelpRequest(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

double optionNumber(const std::string& option, const std::string& text) {
    double value = 0.0;
    if (!zan::parseFiniteNumber(text, value))
        throw OptionError("option " + option + ": " + zan::quotedExcerpt(text) + " is not a number");
    return value;
}

std::int32_t optionInteger(const std::string& option, const std::string& text) {
    double value = 0.0;
    if (!zan::parseFiniteNumber(text, value) || value != std::floor(value) || std::abs(value) > 2147483647.0)
        throw OptionError("option " + option + ": " + zan::quotedExcerpt(text) + " is not a whole number");
    return static_cast<std::int32_t>(value);
}

void warnIncomplete(const ResultCase& rc, std::ostream& err) {
    if (!rc.runNote().empty()) err << "warning: " << rc.path << ": " << rc.runNote() << "\n";
}

std::string caseInfo(const ResultCase& rc) {
    std::string s;
    s += zan::printfText(
        "case      : %s\nformat    : %s\nsimulator : %s\ngrid      : %d x %d x %d (%d cells, %d active)\n",
        rc.name.c_str(), rc.format.c_str(), rc.simulator.c_str(), rc.nx, rc.ny, rc.nz, rc.nx * rc.ny * rc.nz,
        rc.activeCellCount());
    s += zan::printfText("bounds    : x [%g, %g]  y [%g, %g]  z [%g, %g] %s\n", rc.xmin, rc.xmax, rc.ymin,
                         rc.ymax, rc.zmin, rc.zmax, rc.lengthUnit.c_str());
    s += zan::printfText("steps     : %d", rc.stepCount());
    if (!rc.stepTimes.empty())
        s += zan::printfText("  (t = %g ... %g days)", rc.stepTimes.front(), rc.stepTimes.back());
    s += "\n";
    if (!rc.runNote().empty()) s += "run       : " + rc.runNote() + "\n";
    s += "properties:\n";
    for (const PropertyInfo& p : rc.propertyList()) {
        if (p.source == "@geom") continue;
        const char* kind = p.kind == 0 ? "static" : p.kind == 1 ? "dynamic" : "derived";
        s += zan::printfText("  %-10s %-8s %s\n", p.name.c_str(), p.unit.c_str(), kind);
    }
    s += "wells     :";
    for (const Well& w : rc.wells)
        s += zan::printfText(" %s(%s, %zu conn)", w.name.c_str(), w.type.c_str(), w.cells.size());
    s += zan::printfText("\nsummary   : %zu vectors x %zu times\n", rc.summary.names.size(),
                         rc.summary.times.size());
    for (std::size_t j = 0; j < rc.summary.names.size(); ++j) {
        const std::string unit = j < rc.summary.units.size() ? rc.summary.units[j] : "";
        s += zan::printfText("  %-18s %s%s", rc.summary.names[j].c_str(), unit.c_str(),
                             j % 3 == 2 ? "\n" : "\t");
    }
    s += "\n";
    return s;
}

std::size_t writeSummaryCsv(const ResultCase& rc, const std::string& path,
                            const std::vector<std::string>& patterns) {
    std::vector<std::string> selection;
    if (patterns.empty()) {
        selection = rc.summary.names;
    } else {
        for (const std::string& p : patterns)
            for (const std::string& n : rc.summary.match(p)) selection.push_back(n);
    }
    std::vector<std::vector<double>> series;
    for (const std::string& n : selection) series.push_back(rc.summary.series(n));
    OutputFile out(path);
    std::vector<std::string> header = {"time_d"};
    header.insert(header.end(), selection.begin(), selection.end());
    out.write(csvLine(header));
    for (std::size_t r = 0; r < rc.summary.times.size(); ++r) {
        std::string line = formatNumber(rc.summary.times[r]);
        for (const auto& v : series)
            line.append(",").append(
                formatNumber(r < v.size() ? v[r] : std::numeric_limits<double>::quiet_NaN()));
        out.write(line + "\n");
    }
    out.commit();
    return selection.size();
}

int zanviewMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CommandHandler& snapshot) {
    if (isHelpRequest(args)) {
        out << kUsage;
        return 0;
    }
    if (args.size() < 2) {
        out << kUsage;
        return 1;
    }
    const std::string& command = args[0];
    const std::size_t given = args.size() - 1;
    struct Command {
        const char* word;
        std::size_t minimum;
    };
    static const Command commands[] = {{"info", 1},    {"run", 1},     {"quick", 1},
                                       {"convert", 2}, {"summary", 2}, {"snapshot", 4}};
    bool known = false;
    for (const Command& c : commands) known = known || (command == c.word && given >= c.minimum);
    if (!known) {
        out << "unknown command or missing arguments\n";
        return 1;
    }
    try {
        if (command == "info") {
            const auto rc = ResultCase::open(args[1], "");
            out << caseInfo(*rc);
        } else if (command == "summary") {
            const auto rc = ResultCase::open(args[1], "");
            refuseOutputOverInputs(args[2], rc->inputFiles());
            warnIncomplete(*rc, err);
            makeOutputFolder(args[2]);
            const std::vector<std::string> patterns(args.begin() + 3, args.end());
            const std::size_t count = writeSummaryCsv(*rc, args[2], patterns);
            out << zan::printfText("written %s (%zu vectors, %zu times)\n", args[2].c_str(), count,
                                   rc->summary.times.size());
        } else if (command == "convert") {
            const auto rc = ResultCase::open(args[1], "");
            for (const std::string& file : ecl::eclipseCaseFiles(args[2]))
                refuseOutputOverInputs(file, rc->inputFiles());
            warnIncomplete(*rc, err);
            makeOutputFolder(args[2] + ".EGRID");
            ecl::writeEclipseCase(*rc, args[2], err);
            out << zan::printfText("written %s.EGRID/.INIT/.UNRST/.SMSPEC/.UNSMRY\n", args[2].c_str());
        } else if (command == "snapshot" && snapshot) {
            snapshot(args, out);
        } else {
            throw std::runtime_error("zanview " + command + " is not available in this build yet");
        }
    } catch (const OptionError& e) {
        err << "ERROR: " << clipExcerpts(e.what()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "ERROR: " << clipExcerpts(e.what()) << "\n";
        return 2;
    }
    return 0;
}

}  // namespace post
