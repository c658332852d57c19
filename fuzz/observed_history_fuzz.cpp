// Observed-history and summary tables: the input is a CSV file read as the observed history of a
// study (every series bound as a matched item) and as a run's summary (scored against a fixed
// observation). A reader may refuse the file; the refusal must name the file (and the line, for a
// fault in a data line) and quote at most a short excerpt. A crash, a sanitizer report, another
// exception, an unlocated or overlong message, or an accepted table that does not hold whole
// columns of finite numbers (the observed history) is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "hm/records.hpp"
#include "hm/table.hpp"

namespace {

zan::fuzz::Tally tally("observed_history_fuzz");

void writeSeeds(const std::string& dir) {
    const std::vector<std::string> seeds = {
        "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\n"
        "TIME_DAYS,WOR:P1,WWR:P1,WBHP:P1,WWR:I1\n0,1000,0,3500,\n31,995.5,1.25,3410.75,5000\n"
        "59,990,2.5,,5000\n90,,,3300,5000\n",
        "TIME_DAYS, \"A,B\" ,C\r\n\r\n10,,3\r\n  # a comment\n20,2,3\n30,2,3,,\n",
        "TIME_DAYS,QO,QW\n30,60,1\n60,59.5,2\n90,59,3e0\n120,-5.5E-1,4\n",
        "TIME_DAYS,QO\n0,nan\n10,inf\n20,-1e300\n",
    };
    for (std::size_t i = 0; i < seeds.size(); ++i)
        zan::fuzz::writeSeed(dir, "table_" + std::to_string(i) + ".csv",
                             std::vector<std::uint8_t>(seeds[i].begin(), seeds[i].end()));
}

// A refusal names the file first ("PATH:LINE: ..." or "PATH: ...", or "cannot read PATH") and is
// short: the path, a fixed text and excerpts of at most 40 bytes.
void checkRefusal(const std::string& path, const std::string& message) {
    const bool located = message.rfind(path + ":", 0) == 0 || message == "cannot read " + path;
    if (!located) zan::fuzz::finding("unlocated error: " + message.substr(0, 300));
    ++tally.refused;
    if (message.size() > path.size() + 240) zan::fuzz::finding("overlong error: " + message.substr(0, 300));
}

template <class Call>
bool readOrRefuse(const std::string& path, Call&& call) {
    try {
        call();
        return true;
    } catch (const std::runtime_error& e) {
        checkRefusal(path, e.what());
    } catch (const std::bad_alloc&) {
        zan::fuzz::finding("memory exhausted reading a table of at most 64 KiB");
    } catch (const std::exception& e) {
        zan::fuzz::finding(std::string("unexpected exception: ") + e.what());
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zan::hm::Table;
    static const std::string path = zan::fuzz::scratchFolder() + "/observed.csv";
    zan::fuzz::writeBytes(path, data, size);
    ++tally.inputs;

    Table observed;
    if (readOrRefuse(path, [&] { observed = Table::read(path); })) {
        ++tally.accepted;
        // An accepted observed history holds equal columns of finite numbers, NaN only where a field
        // was empty, and a time on every row.
        for (std::size_t c = 0; c < observed.columns.size(); ++c) {
            if (observed.columns[c].size() != observed.columns[0].size())
                zan::fuzz::finding("ragged columns");
            for (const double v : observed.columns[c])
                if (std::isinf(v) || (c == 0 && std::isnan(v)))
                    zan::fuzz::finding("non-finite value accepted");
        }
        // Every series bound as a matched item: refusals are the binding's own messages.
        for (std::size_t c = 1; c < observed.names.size(); ++c) {
            zan::hm::MatchItem item;
            item.name = observed.names[c];
            item.sigma = 1.0;
            try {
                item.bind(observed);
            } catch (const std::runtime_error&) {
            }
        }
    }

    Table summary;
    if (readOrRefuse(path, [&] { summary = Table::read(path, Table::Values::Summary); })) {
        ++tally.accepted;
        zan::hm::Observations observations;
        zan::hm::MatchItem item;
        item.name = summary.names.size() > 1 ? summary.names[1] : "QO";
        item.sigma = 1.0;
        item.times = {0.0, 10.0, 1e6};
        item.observed = {1.0, 2.0, 3.0};
        item.sd = {1.0, 1.0, 1.0};
        observations.items = {item};
        (void)observations.misfit(summary);  // never throws for bad data
    }
    return 0;
}
