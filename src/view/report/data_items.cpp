// The "plume" and "export" items: CO2 plume metrics as a table, CSV and chart, and cases or
// properties written to files for other tools.
#include <stdexcept>

#include "post/ecl_writer.hpp"
#include "view/report/items.hpp"

namespace post {

// Computes the metrics once per step and keeps them as numbers by column, for the CSV and chart,
// and as formatted rows for the table. An item without "steps" or "step" gets all steps.
void plumeItem(JobContext& ctx, const Json& item, int number) {
    ResultCase& rc = ctx.findCaseRef(item);
    const double sgMin = item.value("sg_min", 0.01), xMin = item.value("x_min", 0.001);
    const std::vector<int> steps = item.contains("steps") || item.contains("step")
                                       ? selectSteps(item, rc)
                                       : selectSteps(Json{{"steps", "all"}}, rc);
    // series[k][r] is metric k at selected step r, in the order of values below. The CSV heading
    // and the chart depend on that order: 0 is time, 1 to 4 are total, mobile, trapped and
    // dissolved CO2.
    std::vector<std::vector<double>> series(9);
    std::vector<std::vector<std::string>> rows;
    for (const int s : steps) {
        const PlumeMetrics m = plumeMetrics(rc, s, sgMin, xMin);
        // Mobile gas is the gas left after the trapped part: 10 kg of gas with 4 kg trapped gives
        // 6 kg.
        const double values[9] = {m.time,       m.co2Total,     m.co2Gas - m.co2Trapped,
                                  m.co2Trapped, m.co2Dissolved, m.plumeVolume,
                                  m.footprint,  m.maxDistance,  m.plumeTop};
        for (int k = 0; k < 9; ++k) series[static_cast<std::size_t>(k)].push_back(values[k]);
        // The table shows the footprint in km2, so 2500000 m2 reads as 2.5, while the CSV keeps
        // m2. The centre of mass goes to the table only.
        rows.push_back({formatTime(m.time), formatNumber(values[1]), formatNumber(values[2]),
                        formatNumber(values[3]), formatNumber(values[4]), formatNumber(values[5]),
                        formatNumber(m.footprint / 1000000.0), formatNumber(values[7]),
                        formatNumber(values[8]),
                        formatNumber(m.centroidX) + ", " + formatNumber(m.centroidY) + ", " +
                            formatNumber(m.centroidZ)});
    }
    const std::string csvName = itemFilePrefix("plume_" + rc.name, number, ".csv");
    std::string csv =
        "time_d,co2_total_kg,mobile_gas_kg,trapped_gas_kg,dissolved_kg,plume_volume_m3,footprint_m2,"
        "max_distance_m,plume_top_z_m\n";
    for (std::size_t r = 0; r < steps.size(); ++r) {
        for (std::size_t k = 0; k < 9; ++k) csv.append(k ? "," : "").append(formatNumber(series[k][r]));
        csv += "\n";
    }
    writeTextFile(ctx.report.file(csvName), csv);
    const std::string caption =
        item.value("caption", "CO2 plume metrics (plume: SGAS > " + formatNumber(sgMin) + " or XCO2 > " +
                                  formatNumber(xMin) + "), case " + rc.name + ".");
    ctx.report.table({"Time", "CO2 total [kg]", "Mobile gas [kg]", "Trapped gas [kg]", "Dissolved [kg]",
                      "Plume volume [m3]", "Footprint [km2]", "Max distance from injector [m]",
                      "Plume top Z [m]", "CO2 center of mass (x, y, z)"},
                     rows, caption, csvName);
    // A curve needs two points to show a line, so a single step ends with the table and its CSV.
    // The test also makes back() below valid.
    if (steps.size() < 2) return;
    const double last = series[0].back();
    // The last selected time, in days, picks the unit for the whole axis: 2000 gives years, 400
    // days and 0.5 hours.
    const std::string unit = last > 1095.75 ? "years" : last < 1.0 ? "hours" : "days";
    const double factor = timeUnitFactor(unit);
    std::vector<double> x = series[0];
    for (double& v : x) v *= factor;
    PlotStyle style;
    style.title = rc.name + ": CO2 inventory by trapping state";
    style.xTitle = timeAxisLabel(unit);
    style.yTitle = "CO2 mass [kg]";
    style.fontSize = ctx.optInt(item, "font", 15);
    Chart chart;
    chart.setStyle(style);
    const char* names[4] = {"total", "mobile gas", "residually trapped gas", "dissolved"};
    for (std::size_t k = 0; k < 4; ++k) {
        Chart::Series line;
        line.name = names[k];
        line.x = x;
        // k + 1 skips the time column, so names has to follow columns 1 to 4. The total is added
        // first and drawn wider, so the other curves lie over it.
        line.y = series[k + 1];
        line.width = k == 0 ? 3.0f : 2.0f;
        chart.addSeries(line);
    }
    // No columns are passed, so no second CSV is written; the table's file already holds these
    // numbers.
    saveFigure(ctx, chart, item, number, "plume_inventory_" + rc.name,
               "CO2 inventory by trapping state, case " + rc.name + ".");
}

// "eclipse" hands over the whole case without choosing a step or properties, "grdecl" writes each
// property on its own, and any other format gives the cell table. The last two use the first
// selected step.
void exportItem(JobContext& ctx, const Json& item, int number) {
    ResultCase& rc = ctx.findCaseRef(item);
    const std::string format = item.value("format", std::string("csv"));
    const std::string& out = ctx.report.output;
    if (format == "eclipse") {
        const std::string file = item.value("file", rc.name);
        checkOutputName(file, "export: \"file\"", "a file");
        // Passes each name through report.file before the writer runs; the writer gets its own
        // path, made from the output directory and the base name.
        for (const std::string& f : ecl::eclipseCaseFiles(file)) ctx.report.file(f);
        ecl::writeEclipseCase(rc, out + "/" + file);
        ctx.report.paragraph("Exported case " + rc.name + " to ECLIPSE binary format: <code>" +
                             htmlEscape(file) + ".EGRID/.INIT/.UNRST/.SMSPEC/.UNSMRY</code>.");
        return;
    }
    const int step = firstSelectedStep(item, rc);
    // at() throws when "properties" is missing; the "eclipse" branch has returned by now and does
    // not need it.
    const std::vector<std::string> names = textList(item.at("properties"));
    if (format == "grdecl") {
        for (const std::string& p : names) {
            // Without "file" the property names the file, so PORO goes to PORO.GRDECL. The name is
            // checked with its extension, before a path is made from it.
            const std::string g = (item.contains("file") ? item["file"].get<std::string>() : p) + ".GRDECL";
            checkOutputName(g, "export: \"file\"", "a file");
            exportGrdecl(rc, ctx.report.file(g), p, *rc.values(p, step));
            ctx.report.paragraph("Exported <a href='" + g + "'>" + g + "</a>.");
        }
        return;
    }
    std::vector<CsvColumn> columns;
    for (const std::string& p : names) columns.emplace_back(p, rc.values(p, step));
    const std::string file = item.value("file", itemFilePrefix("cells_" + rc.name, number, ".csv"));
    checkOutputName(file, "export: \"file\"", "a file");
    // Taken at the same step as the columns, so a filter on values that change with time selects
    // cells by the state being exported.
    const std::vector<std::int32_t> mask = readCellFilter(item).mask(rc, step);
    exportCellsCsv(rc, ctx.report.file(file), columns, mask);
    ctx.report.paragraph("Exported cell table <a href='" + file + "'>" + file + "</a>.");
}

}  // namespace post
