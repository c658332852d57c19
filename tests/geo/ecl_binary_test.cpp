// Unformatted ECLIPSE files written here byte by byte (big-endian records): keyword index, typed
// reads, EGRID grid data and the model of an EGRID/INIT pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "geo/ecl_writer.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::geo {
namespace {

using zan::testing::EclWriter;
using zan::testing::egridOf;
using zan::testing::errorOf;

class EclBinary : public zan::testing::ScratchFolderTest {};

TEST_F(EclBinary, KeywordsAcrossRecordsReadBackWhole) {
    std::vector<double> reals(1001);
    for (std::size_t i = 0; i < reals.size(); ++i) reals[i] = 0.5 * double(i);
    std::vector<std::string> items(106);
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = "W" + std::to_string(i);
    items[3] = "";
    EclWriter w;
    w.numbers("ZCORN", "REAL", reals).strings("NAMES", items).numbers("INTS", "INTE", {-1, 7});
    w.numbers("MIXED", "REAL", {2.7, -2.7}).numbers("DBL", "DOUB", {1.0 / 3.0});
    w.header("MESSAGE", 0, "MESS");
    w.numbers("INTS", "INTE", {42});
    w.numbers("HUGE", "DOUB", {3e9, -3e9, std::nan("")});
    const EclFile f(file("A.INIT", w.bytes));

    ASSERT_EQ(f.keywords.size(), 8u);
    EXPECT_EQ(f.readDoubles("ZCORN"), reals);
    EXPECT_EQ(f.readStrings("NAMES"), items);
    EXPECT_EQ(f.readDoubles("INTS"), (std::vector<double>{-1.0, 7.0}));
    EXPECT_EQ(f.readInts("INTS", 1), (std::vector<std::int32_t>{42}));
    EXPECT_EQ(f.readInts("MIXED"), (std::vector<std::int32_t>{2, -2}));
    EXPECT_EQ(f.readDoubles("DBL"), (std::vector<double>{1.0 / 3.0}));
    // Values no int holds saturate, NaN reads as 0.
    EXPECT_EQ(f.readInts("HUGE"), (std::vector<std::int32_t>{2147483647, -2147483647 - 1, 0}));
    EXPECT_TRUE(f.readDoubles("MESSAGE").empty());
    EXPECT_TRUE(f.readDoubles("ABSENT").empty());
    EXPECT_EQ(f.find("INTS", 2), -1);
}

TEST_F(EclBinary, TruncatedOrTrailingDataIsNotIndexed) {
    EclWriter w;
    w.numbers("GOOD", "INTE", {1, 2, 3}).numbers("CUT", "REAL", std::vector<double>(1001, 1.0));
    const std::string cut = w.bytes.substr(0, w.bytes.size() - 5);
    EXPECT_EQ(EclFile(file("cut.EGRID", cut)).keywords.size(), 1u);

    EclWriter tail;
    tail.numbers("GOOD", "INTE", {1});
    EXPECT_EQ(EclFile(file("tail.EGRID", tail.bytes + "garbage bytes after the data")).keywords.size(), 1u);
    EXPECT_TRUE(EclFile(file("empty.EGRID", std::string())).keywords.empty());
}

TEST_F(EclBinary, GrowingFileIsIndexedFromWhereTheScanStopped) {
    EclWriter w;
    w.numbers("SEQNUM", "INTE", {0}).numbers("PRESSURE", "REAL", std::vector<double>(1500, 250.0));
    const std::size_t first = 24 + 12;
    const std::string path = file("G.UNRST", w.bytes.substr(0, first + 24 + 2000));
    EclFile f(path);
    ASSERT_EQ(f.keywords.size(), 1u);
    EXPECT_EQ(f.scanned, static_cast<std::int64_t>(first));
    std::ofstream(path, std::ios::binary | std::ios::app) << w.bytes.substr(first + 24 + 2000);
    EXPECT_EQ(f.scan(), 2);
    EXPECT_EQ(f.scanned, static_cast<std::int64_t>(w.bytes.size()));
    EXPECT_EQ(f.readDoubles("PRESSURE"), std::vector<double>(1500, 250.0));
    EXPECT_EQ(f.scan(), 2);  // nothing new: the index stays as it is
}

TEST_F(EclBinary, BadFilesFailWithPathAndKeyword) {
    EclWriter negative;
    negative.header("PORO", -5, "REAL");
    const std::string negativePath = file("neg.INIT", negative.bytes);
    EclWriter head3, type2;
    head3.numbers("GRIDHEAD", "INTE", {1, 2, 1});
    type2.numbers("GRIDHEAD", "INTE", {2, 1, 1, 1});
    EclWriter badCoord = egridOf(2, {});
    badCoord.numbers("GRIDHEAD", "INTE", {1, 3, 1, 1});  // the first GRIDHEAD still counts
    const std::string shortActnum = file("short.EGRID", egridOf(2, {1}).bytes);
    const std::string formatted = file("text.EGRID", "-- formatted\n'GRIDHEAD'  100 'INTE'\n 1 2 1 1\n");
    const std::string empty = file("empty.EGRID", std::string());
    const std::string h3 = file("h3.EGRID", head3.bytes);
    const std::string t2 = file("t2.EGRID", type2.bytes);
    EclWriter coordWrong;
    coordWrong.numbers("GRIDHEAD", "INTE", {1, 1, 1, 1})
        .numbers("COORD", "REAL", {0.0})
        .numbers("ZCORN", "REAL", std::vector<double>(8, 0.0));
    const std::string cw = file("cw.EGRID", coordWrong.bytes);
    // Dimensions whose product overflows 64 bits (found by fuzzing).
    EclWriter hugeHead;
    hugeHead.numbers("GRIDHEAD", "INTE", {1, 2147483647, 2147483647, 2147483647})
        .numbers("COORD", "REAL", std::vector<double>(24, 0.0))
        .numbers("ZCORN", "REAL", std::vector<double>(8, 0.0));
    const std::string huge = file("huge.EGRID", hugeHead.bytes);
    EclWriter marked;
    marked.numbers("PORO", "REAL", {0.2, 0.3});
    marked.bytes[24 + 3] = 9;  // the data record's leading marker no longer gives its length
    const std::string damaged = file("damaged.INIT", marked.bytes);

    const struct {
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {[&] { EclFile{formatted}; },
         formatted + " is not an unformatted ECLIPSE file (formatted files are not supported)"},
        {[&] { readEgrid(shortActnum); }, shortActnum + ": ACTNUM has 1 values for 2 cells"},
        {[&] { EclFile(negativePath).readDoubles("PORO"); },
         negativePath + ": keyword PORO has a negative count"},
        {[&] { EclFile(damaged).readDoubles("PORO"); }, damaged + ": keyword PORO is cut short or damaged"},
        {[&] { readEgrid(empty); }, empty + ": GRIDHEAD missing"},
        {[&] { readEgrid(h3); }, h3 + ": GRIDHEAD missing"},
        {[&] { readEgrid(t2); }, t2 + ": only corner-point EGRID files are supported (GRIDHEAD type 2)"},
        {[&] { readEgrid(cw); }, cw + ": COORD/ZCORN size mismatch"},
        {[&] { readEgrid(huge); }, huge + ": COORD/ZCORN size mismatch"},
        {[&] { EclFile(folder_.string() + "/none.EGRID"); },
         "cannot open " + folder_.string() + "/none.EGRID"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.action), c.message);
    EXPECT_TRUE(EclFile(negativePath).readStrings("PORO").empty());

    // A file cut after it was indexed: the read stops at the end of the file and names the keyword.
    EclWriter big;
    big.numbers("PORO", "REAL", std::vector<double>(2000, 0.2));
    const std::string shrinking = file("shrink.INIT", big.bytes);
    const EclFile indexed(shrinking);
    std::filesystem::resize_file(shrinking, 3000);
    EXPECT_EQ(errorOf([&] { indexed.readDoubles("PORO"); }),
              shrinking + ": keyword PORO is cut short (file truncated)");
}

// Files cut short or damaged: the index says what it could not read, naming the file, the keyword
// and its offset, and a model or reference read from such a file is refused with that text.
TEST_F(EclBinary, CutFilesSayWhatWasCut) {
    EclWriter w;
    w.numbers("SEQNUM", "INTE", {0}).numbers("PRESSURE", "REAL", std::vector<double>(1500, 250.0));
    const std::size_t first = 24 + 12;  // SEQNUM: header and one record of one value
    const struct {
        std::string name;
        std::string bytes;
        std::size_t keywords;
        std::string cut;  // after the path
    } cases[] = {
        {"whole", w.bytes, 2, ""},
        {"data cut", w.bytes.substr(0, first + 24 + 2000), 1,
         ": keyword PRESSURE at offset 36 is cut short: 2024 of its 6040 bytes (file truncated)"},
        {"header cut", w.bytes.substr(0, first + 10), 1,
         ": the file ends inside the keyword header at offset 36 (file truncated)"},
        {"trailing bytes", w.bytes + "garbage bytes after the data", 2,
         ": no keyword header at offset 6076 (damaged file); the 28 bytes from there on are not read"},
    };
    for (const auto& c : cases) {
        const std::string path = file(c.name + ".UNRST", c.bytes);
        const EclFile f(path);
        EXPECT_EQ(f.keywords.size(), c.keywords) << c.name;
        EXPECT_EQ(f.cut, c.cut.empty() ? "" : path + c.cut) << c.name;
    }

    // Every cut inside a keyword of an INIT file of the pair is refused when the model is read: 47
    // cuts spread over the file, none read as a shorter file. (A cut exactly between two keywords
    // leaves a whole, shorter file, which no reader can tell apart.)
    file("CASE.EGRID", egridOf(3, {1, 0, 1}).bytes);
    EclWriter init;
    init.numbers("INTEHEAD", "INTE", {0, 0, 2}).numbers("PORV", "REAL", {100.0, 0.0, 300.0});
    init.numbers("PORO", "REAL", {0.25, 0.125}).numbers("PERMX", "REAL", {100.0, 50.0});
    init.numbers("TRANX", "REAL", {1.0, 2.0}).numbers("TRANY", "REAL", {0.0, 0.0});
    init.numbers("TRANZ", "REAL", {0.0, 0.0});
    const std::string initPath = folder_.string() + "/CASE.INIT";
    ASSERT_EQ(init.bytes.size(), 288u);
    int refused = 0;
    for (int n = 1; n <= 47; ++n) {
        const std::size_t at = 6 * std::size_t(n) + 1;  // of 288 bytes; keywords end at 44, 88, 128 ...
        file("CASE.INIT", init.bytes.substr(0, at));
        const std::string model = errorOf([&] { loadGeoModel(folder_.string() + "/CASE.EGRID"); });
        const std::string reference = errorOf([&] { readReferenceModel(folder_.string() + "/CASE"); });
        EXPECT_EQ(model.rfind(initPath + ": ", 0), 0u) << at << ": " << model;
        EXPECT_NE(model.find("(file truncated)"), std::string::npos) << at << ": " << model;
        EXPECT_EQ(reference, model) << at;
        refused += model.rfind(initPath + ": ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(refused, 47);
    file("CASE.INIT", init.bytes.substr(0, 24 + 12 + 7));
    EXPECT_EQ(errorOf([&] { loadGeoModel(folder_.string() + "/CASE.EGRID"); }),
              initPath + ": keyword INTEHEAD at offset 0 is cut short: 43 of its 44 bytes (file truncated)");
    const EclWriter egrid = egridOf(3, {1, 0, 1});
    file("CASE.EGRID", egrid.bytes.substr(0, egrid.bytes.size() - 1));
    EXPECT_NE(errorOf([&] {
                  loadGeoModel(folder_.string() + "/CASE.EGRID");
              }).find(folder_.string() + "/CASE.EGRID: keyword NNC2 at offset "),
              std::string::npos);
}

// INIT arrays that fit neither the cells nor the active cells, and NNCs outside the grid, are
// refused instead of being padded, cut or read out of bounds.
TEST_F(EclBinary, InitArraysMustFitTheGrid) {
    const std::string initPath = folder_.string() + "/CASE.INIT";
    const auto initWith = [&](const std::function<void(EclWriter&)>& add) {
        EclWriter init;
        init.numbers("INTEHEAD", "INTE", {0, 0, 1});
        add(init);
        file("CASE.INIT", init.bytes);
    };
    file("CASE.EGRID", egridOf(3, {1, 0, 1}).bytes);
    const struct {
        std::string name;
        std::function<void(EclWriter&)> add;
        std::string error;
    } cases[] = {
        {"short PORO", [](EclWriter& i) { i.numbers("PORO", "REAL", {0.2}); },
         initPath + ": keyword PORO has 1 values; the grid has 3 cells, 2 of them active"},
        {"long SATNUM",
         [](EclWriter& i) {
             i.numbers("SATNUM", "INTE", {1, 1, 1, 1});
         },
         initPath + ": keyword SATNUM has 4 values; the grid has 3 cells, 2 of them active"},
        {"NNC outside the grid",
         [](EclWriter& i) {
             i.numbers("TRANX", "REAL", {1, 1})
                 .numbers("TRANY", "REAL", {0, 0})
                 .numbers("TRANZ", "REAL", {0, 0});
             i.numbers("TRANNNC", "REAL", {2.0});
         },
         ""},
    };
    for (const auto& c : cases) {
        initWith(c.add);
        EXPECT_EQ(errorOf([&] { loadGeoModel(folder_.string() + "/CASE.EGRID"); }),
                  c.error.empty() ? "(no error)" : c.error)
            << c.name;
    }
    file("CASE.EGRID", egridOf(1, {}).bytes);  // NNC1 1, NNC2 3 for a grid of 1 cell
    initWith([](EclWriter& i) {
        i.numbers("TRANX", "REAL", {0}).numbers("TRANY", "REAL", {0}).numbers("TRANZ", "REAL", {0});
        i.numbers("TRANNNC", "REAL", {2.0});
    });
    const std::string egridPath = folder_.string() + "/CASE.EGRID";
    EXPECT_EQ(errorOf([&] { loadGeoModel(egridPath); }),
              egridPath + ": NNC pair 1 (cells 1, 3) lies outside the 1 cells of the grid");
    EXPECT_EQ(errorOf([&] { readReferenceModel(folder_.string() + "/CASE"); }),
              egridPath + ": NNC pair 1 (cells 1, 3) lies outside the 1 cells of the grid");
    // Without TRANNNC the reference model still keeps the pairs: they are checked all the same.
    initWith([](EclWriter& i) {
        i.numbers("TRANX", "REAL", {0}).numbers("TRANY", "REAL", {0}).numbers("TRANZ", "REAL", {0});
    });
    EXPECT_EQ(errorOf([&] { readReferenceModel(folder_.string() + "/CASE"); }),
              egridPath + ": NNC pair 1 (cells 1, 3) lies outside the 1 cells of the grid");
}

TEST_F(EclBinary, FieldPairBecomesSiModel) {
    file("CASE.EGRID", egridOf(3, {1, 0, 1}).bytes);
    EclWriter init;
    init.numbers("INTEHEAD", "INTE", {0, 0, 2}).numbers("PORV", "REAL", {100.0, 0.0, 300.0});
    init.numbers("PORO", "REAL", {0.25, 0.125}).numbers("PERMX", "REAL", {100.0, 50.0});
    init.numbers("SATNUM", "INTE", {2, 3});
    init.numbers("TRANX", "REAL", {1.0, 2.0})
        .numbers("TRANY", "REAL", {0.0, 0.0})
        .numbers("TRANZ", "REAL", {0.0, 0.0});
    init.numbers("TRANNNC", "REAL", {4.0});
    file("CASE.INIT", init.bytes);

    for (const std::string name : {"CASE", "CASE.DATA", "CASE.INIT", "CASE.init", "CASE.EGRID"}) {
        EXPECT_EQ(siblingFile(folder_.string() + "/" + name, ".EGRID"), folder_.string() + "/CASE.EGRID")
            << name;
    }
    const GeoModel m = loadGeoModel(folder_.string() + "/CASE.INIT");
    EXPECT_EQ(m.unitSystem, "FIELD");
    EXPECT_EQ(m.source, folder_.string() + "/CASE.EGRID");
    EXPECT_DOUBLE_EQ(m.zcorn[0], 1000.0 * 0.3048);
    EXPECT_EQ(m.intArrays.at("ACTNUM"), (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(m.arrays.at("PORO"), (std::vector<double>{0.25, 0.0, 0.125}));
    EXPECT_DOUBLE_EQ(m.arrays.at("PORV")[2], 300.0 * 0.158987294928);
    EXPECT_DOUBLE_EQ(m.arrays.at("PERMX")[0], 9.869233e-14);
    EXPECT_EQ(m.intArrays.at("SATNUM"), (std::vector<std::int32_t>{2, 1, 3}));
    EXPECT_DOUBLE_EQ(m.connectivity.tranX[2], 2.0 * 2.6688839796532287e-13);
    ASSERT_EQ(m.connectivity.sourceNncs.size(), 1u);
    EXPECT_EQ(m.connectivity.sourceNncs[0].cell1, 0);
    EXPECT_EQ(m.connectivity.sourceNncs[0].cell2, 2);
    EXPECT_TRUE(m.connectivity.sourceTransmissibilities);
    EXPECT_TRUE(m.notes.empty());

    const ReferenceModel r = readReferenceModel(folder_.string() + "/CASE");
    EXPECT_EQ(r.actnum, (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(r.tranNnc.size(), 1u);
}

TEST_F(EclBinary, MissingPiecesBecomeNotes) {
    file("G.EGRID", egridOf(2, {}, "METRES").bytes);
    const GeoModel alone = loadGeoModel(folder_.string() + "/G.EGRID");
    EXPECT_EQ(alone.unitSystem, "METRIC");
    EXPECT_EQ(alone.intArrays.at("ACTNUM"), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(alone.notes, (std::vector<std::string>{"no INIT file next to " + folder_.string() +
                                                     "/G.EGRID: only geometry and ACTNUM are imported"}));
    EclWriter init;
    init.numbers("INTEHEAD", "INTE", {0, 0, 1}).numbers("TRANX", "REAL", {1.0, 1.0});
    file("G.INIT", init.bytes);
    const GeoModel partial = loadGeoModel(folder_.string() + "/G.EGRID");
    EXPECT_FALSE(partial.connectivity.sourceTransmissibilities);
    EXPECT_EQ(partial.connectivity.tranX.size(), 2u);
    ASSERT_EQ(partial.notes.size(), 1u);
    EXPECT_EQ(partial.notes[0].rfind("INIT has no TRANX/TRANY/TRANZ", 0), 0u);

    const std::string missing = folder_.string() + "/none.EGRID";
    EXPECT_EQ(errorOf([&] { loadGeoModel(missing); }), "geological model file not found: " + missing);
    EXPECT_EQ(errorOf([&] { loadGeoModel(folder_.string()); }), folder_.string() + ": not a regular file");
    const std::string epc = file("m.epc", std::string("PK"));
    EXPECT_EQ(errorOf([&] { loadGeoModel(epc); }), epc + " is not a zip (EPC) file");
}

}  // namespace
}  // namespace zan::geo
