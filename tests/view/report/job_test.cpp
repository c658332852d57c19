// Running job files: cases, calculated properties, the case overview, failing items, report.html.
#include "view/report/job.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "output/output_lock.hpp"

#include "view/report/report_fixtures.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::readText;
using testing::reportFixture;
using testing::runJobText;
using testing::ScratchDir;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class JobRun : public ::testing::Test {
  protected:
    void SetUp() override {
        reportFixture({0.0, 365.25, 3652.5}).write(dir.file("a.sres.h5"));
        reportFixture({0.5}, false).write(dir.file("b.sres.h5"));
    }
    std::string page(const std::string& folder = "out") const {
        return readText(dir.file(folder + "/report.html"));
    }
    ScratchDir dir;
    std::string console;
};

TEST_F(JobRun, FailingItemIsReportedAndTheJobGoesOn) {
    const int code = runJobText(dir, R"({
        // comments are allowed
        "output": "out", "defaults": {"width": 400, "height": 300},
        "cases": [["a", "a.sres.h5"]],
        "items": [{"type": "text", "section": "Notes", "text": "<i>first</i>"},
                  {"type": "text"},
                  {"type": "bogus", "text": "before the failure"},
                  /* a bad option fails its item only */
                  {"type": "map", "agg": "median"},
                  {"type": "x<y&z"},
                  {"type": "text", "text": "after"}]})",
                                console);
    EXPECT_EQ(code, 1);
    EXPECT_NE(console.find("[item 3 bogus] ERROR: unknown item type 'bogus'\n"), std::string::npos)
        << console;
    EXPECT_NE(console.find("[item 4 map] ERROR: unknown map aggregation 'median'\n"), std::string::npos);
    EXPECT_NE(console.find("[item 5 x<y&z] ERROR: unknown item type 'x<y&z'\n"), std::string::npos);
    EXPECT_NE(console.find("[item 6] text       done ("), std::string::npos);
    EXPECT_NE(console.find("/report.html (0 figures, 2 tables, 3 errors)\n"), std::string::npos);

    const std::string html = page();
    EXPECT_NE(html.find("<p><i>first</i></p>"), std::string::npos);
    EXPECT_NE(
        html.find("<p>before the failure</p>\n<p><b style='color:#c33'>Item 3 (bogus) failed: unknown item "
                  "type 'bogus'</b></p>"),
        std::string::npos);
    EXPECT_NE(html.find("failed: unknown item type 'x&lt;y&amp;z'</b>"), std::string::npos);
    EXPECT_NE(html.find("<nav><a href='#s1'>Case overview</a><a href='#s2'>Notes</a></nav>"),
              std::string::npos);
    EXPECT_NE(html.find("<p>after</p>"), std::string::npos);
}

TEST_F(JobRun, ErrorsOutsideItemsEndTheJobWithoutReport) {
    // Each message names the job file and the value it concerns; none carries the JSON library's tag.
    struct Case {
        const char* job;
        const char* error;  // start of the message after "<job file>: "
    };
    const Case cases[] = {
        {R"({"output": "out", "cases": {"a": "a.sres.h5"}, "items": [{"type": "text"}, {"text": "no type"}]})",
         "/items/1: key 'type' not found"},
        {R"({"output": "out", "items": []})", "key 'cases' not found"},
        {R"({"output": "out", "cases": {"a": "a.sres.h5"}})", "key 'items' not found"},
        {R"({"output": "out", "cases": [["a"]], "items": []})", "/cases/0: array index 1 is out of range"},
        {R"({"output": "out", "cases": {"a": "a.sres.h5"}, "default_case": 3, "items": []})",
         "/default_case: type must be string, but is number"},
        {R"({"output": "out", "cases": {"a": "a.sres.h5"}, "derived": [{"name": "X", "expr": "SWAT +* 2"}],
             "items": []})",
         "/derived/0: calculator"},
        {R"({"output": "out", "cases": {"a": "missing.sres.h5"}, "items": []})", "case 'a': cannot open"},
        {R"([1, 2])", "cannot use value() with array"},
        {R"({"output": "out", "defaults": {"width": "wide"}, "cases": {"a": "a.sres.h5"}, "items": [
             {"type": "histogram", "property": "SWAT"}]})",
         ""},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { runJobText(dir, c.job, console); });
        if (*c.error == '\0') continue;
        EXPECT_EQ(error.rfind(dir.file("job.json") + ": " + c.error, 0), 0u) << error;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/report.html"))) << c.job;
    }
    // Parse errors give the line and column; a default of the wrong type is named by its key.
    EXPECT_EQ(errorOf([&] { runJobText(dir, "{\"output\": \"out\",\n  ]", console); }),
              dir.file("job.json") +
                  ":2:3: syntax error while parsing object key - unexpected ']'; expected string literal");
    runJobText(dir,
               R"({"output": "o3", "defaults": {"width": "wide"}, "cases": {"a": "a.sres.h5"},
                   "items": [{"type": "histogram", "property": "SWAT"}]})",
               console);
    EXPECT_NE(console.find("[item 1 histogram] ERROR: /defaults/width: type must be number, but is string\n"),
              std::string::npos)
        << console;
    // Numbers beyond int's range are refused, not cast.
    const std::pair<const char*, const char*> widths[] = {
        {"4.3e119", "4.3e+119"}, {"2147483648", "2147483648"}, {"-2147483649", "-2147483649"}};
    for (const auto& [written, shown] : widths) {
        console.clear();
        runJobText(
            dir,
            std::string(R"({"output": "o4", "defaults": {"width": )") + written +
                R"(}, "cases": {"a": "a.sres.h5"}, "items": [{"type": "histogram", "property": "SWAT"}]})",
            console);
        EXPECT_NE(console.find(std::string("[item 1 histogram] ERROR: /defaults/width: number ") + shown +
                               " is outside the whole numbers from -2147483648 to 2147483647\n"),
                  std::string::npos)
            << console;
    }
    // An item's own whole numbers are refused alike (a section's index once was cast, undefined).
    const std::pair<const char*, const char*> items[] = {
        {R"({"type": "section", "property": "SWAT", "dir": "I", "index": 4.4e84})",
         "[item 1 section] ERROR: /items/0/index: number 4.4e+84 is outside"},
        {R"({"type": "histogram", "property": "SWAT", "bins": -3000000000})",
         "[item 1 histogram] ERROR: /items/0/bins: number -3000000000 is outside"},
    };
    for (const auto& [item, error] : items) {
        console.clear();
        runJobText(dir,
                   std::string(R"({"output": "o5", "cases": {"a": "a.sres.h5"}, "items": [)") + item + "]}",
                   console);
        EXPECT_NE(console.find(error), std::string::npos) << console;
    }
    EXPECT_EQ(errorOf([&] { runJobFile("missing.json", std::cout); }), "cannot read missing.json");
}

TEST_F(JobRun, CasesOpenInListOrderAndOverviewInNameOrder) {
    // An object lists its names in byte order, an array as written.
    ASSERT_EQ(runJobText(dir,
                         R"({"output": "o1", "cases": {"b": "b.sres.h5", "a": "a.sres.h5"},
                             "items": [{"type": "text"}]})",
                         console),
              0);
    EXPECT_LT(console.find("[case] a: "), console.find("[case] b: "));
    EXPECT_NE(
        page("o1").find("<p>a (2&times;2&times;3, 3 report steps) &middot; b (2&times;2&times;3, 1 report "
                        "steps)</p>"),
        std::string::npos);

    ASSERT_EQ(
        runJobText(dir, R"({"output": "o2", "cases": [["b", "b.sres.h5"], ["a", "a.sres.h5"]], "items": []})",
                   console),
        0);
    EXPECT_LT(console.find("[case] b: "), console.find("[case] a: "));
    EXPECT_NE(console.find("[case] b: " + dir.file("b.sres.h5") + " ("), std::string::npos);
    const std::string html = page("o2");
    EXPECT_NE(html.find("<p>b (2&times;2&times;3, 1 report steps) &middot; a ("), std::string::npos);
    // Overview rows a then b; end times 10 y and 12 h; b has no wells and so no well table.
    EXPECT_LT(html.find("<tr><td>a</td>"), html.find("<tr><td>b</td>"));
    EXPECT_NE(
        html.find("<td>a</td><td>SRES</td><td>2 x 2 x 3</td><td>12</td><td>3</td><td>10 y</td><td>2</td>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>1</td><td>12 h</td><td>0</td>"), std::string::npos);
    EXPECT_NE(html.find("Wells of case a."), std::string::npos);
    EXPECT_EQ(html.find("Wells of case b."), std::string::npos);
    EXPECT_NE(html.find("<tr><td>INJ</td><td>INJECTOR</td><td>2</td><td>(1, 2, 3)</td></tr>"),
              std::string::npos);
    EXPECT_NE(console.find("(0 figures, 2 tables, 0 errors)"), std::string::npos);
}

// A results file whose run did not finish was reported as a shorter run: the console line, the
// overview's end time and a line under the overview say so.
TEST_F(JobRun, AnIncompleteRunIsSaidSo) {
    {
        zan::SresWriter w;
        w.setRunFile(true);
        reportFixture({0.0, 30.0}).write(w, dir.file("cut.sres.h5"));
    }
    ASSERT_EQ(
        runJobText(dir, R"({"output": "o", "cases": {"a": "a.sres.h5", "cut": "cut.sres.h5"}, "items": []})",
                   console),
        0);
    EXPECT_NE(console.find("[case] cut: " + dir.file("cut.sres.h5") +
                           " (SRES, 2 x 2 x 3, 2 steps, incomplete run (ended at day 30))\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(count(console, "incomplete run"), 1u);
    const std::string html = page("o");
    EXPECT_NE(html.find("<td>30 d (incomplete run)</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<b>Case cut: incomplete run (ended at day 30).</b>"), std::string::npos);
    EXPECT_EQ(count(html, "incomplete run"), 2u);
}

TEST_F(JobRun, DerivedPropertiesGoToTheSelectedCases) {
    struct Case {
        const char* selection;
        bool inA, inB;
    };
    for (const Case& c : {Case{"*", true, true}, Case{"a", true, false}, Case{"zz", false, false}}) {
        JobContext ctx;
        ctx.baseFolder = dir.path().string();
        ctx.job = Json::parse(R"({"output": "d", "cases": {"a": "a.sres.h5", "b": "b.sres.h5"}, "items": [],
                                  "derived": [{"name": "SO", "expr": "1 - SWAT - SGAS"}]})");
        ctx.job["derived"][0]["case"] = c.selection;
        std::ostringstream out;
        ASSERT_EQ(runJob(ctx, out), 0);
        EXPECT_EQ(ctx.cases.at("a")->hasProperty("SO"), c.inA) << c.selection;
        EXPECT_EQ(ctx.cases.at("b")->hasProperty("SO"), c.inB) << c.selection;
        if (c.inA) {
            EXPECT_NEAR(ctx.cases.at("a")->values("SO", -1)->at(0), 0.5, 1e-6);
        }
    }
}

TEST_F(JobRun, PathsResolveAgainstTheJobFolder) {
    std::filesystem::create_directories(dir.file("jobs"));
    reportFixture({1.0}).write(dir.file("jobs/c.sres.h5"));
    const std::string absolute = dir.file("abs/report");
    ASSERT_EQ(runJobText(dir, R"({"output": "rel", "cases": {"c": "c.sres.h5"}, "items": []})", console,
                         "jobs/j.json"),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("jobs/rel/report.html")));
    ASSERT_EQ(runJobText(dir,
                         R"({"output": ")" + absolute + R"(", "cases": {"c": ")" +
                             dir.file("jobs/c.sres.h5") + R"("}, "items": []})",
                         console, "jobs/k.json"),
              0);
    EXPECT_TRUE(std::filesystem::exists(absolute + "/report.html"));
    JobContext ctx;
    EXPECT_EQ(resolveJobPath(ctx, "x/y"), "x/y");
    ctx.baseFolder = "jobs";
    EXPECT_EQ(resolveJobPath(ctx, "x/y"), "jobs/x/y");
    EXPECT_EQ(resolveJobPath(ctx, "/x/y"), "/x/y");
}

TEST_F(JobRun, UnwrittenReportEndsTheJob) {
    std::filesystem::create_directories(dir.file("out/report.html"));
    const std::string error = errorOf(
        [&] { runJobText(dir, R"({"output": "out", "cases": {"a": "a.sres.h5"}, "items": []})", console); });
    EXPECT_EQ(error,
              dir.file("job.json") + ": cannot write " + dir.file("out") + "/report.html: Is a directory");
    EXPECT_EQ(console.find("[report]"), std::string::npos);
    EXPECT_EQ(count(console, "[case]"), 1u);
}

// A job never writes over its own inputs (its cases' files, the job file): the job ends with the
// output and the input named, before the item writes anything, and every input keeps its bytes.
TEST_F(JobRun, AnOutputThatIsAnInputEndsTheJob) {
    const std::string a = dir.file("a.sres.h5");
    const std::string before = readText(a);
    const struct {
        const char* jobName;
        const char* items;
        std::string output, input;
    } rows[] = {
        {"job.json", R"([{"type": "export", "properties": ["SWAT"], "file": "a.sres.h5"}])",
         dir.file("./a.sres.h5"), a},
        {"job.json",
         R"([{"type": "text", "text": "first"}, {"type": "export", "properties": ["SWAT"], "file": "job.json"}])",
         dir.file("./job.json"), dir.file("job.json")},
        {"report.html", "[]", dir.file("./report.html"), dir.file("report.html")},
    };
    for (const auto& row : rows) {
        const std::string job =
            std::string(R"({"output": ".", "cases": {"a": "a.sres.h5"}, "items": )") + row.items + "}";
        const std::string error = errorOf([&] { runJobText(dir, job, console, row.jobName); });
        EXPECT_EQ(error, dir.file(row.jobName) + ": " + row.output + ": is an input of this command (" +
                             row.input + "); choose another output")
            << row.jobName;
        EXPECT_EQ(readText(a), before);
        EXPECT_EQ(readText(dir.file(row.jobName)), job);
        EXPECT_EQ(console.find("[report]"), std::string::npos) << console;
    }
}

// A case still being written by its run is said to be running, not interrupted.
TEST_F(JobRun, ARunningCaseIsSaidSo) {
    {
        zan::SresWriter w;
        w.setRunFile(true);
        reportFixture({0.0, 30.0}).write(w, dir.file("live.sres.h5"));
    }
    zan::OutputLock lock(dir.file("live"));
    ASSERT_EQ(runJobText(dir, R"({"output": "o", "cases": {"live": "live.sres.h5"}, "items": []})", console),
              0);
    EXPECT_NE(console.find(" (SRES, 2 x 2 x 3, 2 steps, running (at day 30))\n"), std::string::npos)
        << console;
    const std::string html = page("o");
    EXPECT_NE(html.find("<td>30 d (running)</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<b>Case live: running (at day 30).</b> Its run goes on"), std::string::npos);
    EXPECT_EQ(count(html, "incomplete"), 0u);
}

}  // namespace
}  // namespace post
