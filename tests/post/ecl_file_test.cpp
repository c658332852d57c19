// Keyword files of ECLIPSE format: record layout, trimming, look-ups and files that grow.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "post/ecl_file.hpp"
#include "post/ecl_writer.hpp"
#include "post_fixtures.hpp"

namespace post::ecl {
namespace ecl_file_test {

using testing::errorOf;
using testing::ScratchDir;

// The value goes through an unsigned type so that the shifts are well defined for negative counts
// too. The top byte comes out first: 16 becomes 00 00 00 10.
std::string bigEndian(std::int32_t v) {
    std::string s(4, '\0');
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(u >> (24 - 8 * i));
    return s;
}

// One keyword with hand-made records: `payloads` are the data records' bytes.
std::string rawKeyword(const std::string& name8, std::int32_t count, const std::string& type,
                       const std::vector<std::string>& payloads) {
    std::string s = bigEndian(16) + name8 + bigEndian(count) + type + bigEndian(16);
    for (const std::string& p : payloads)
        s += bigEndian(static_cast<std::int32_t>(p.size())) + p +
             bigEndian(static_cast<std::int32_t>(p.size()));
    return s;
}

// The stream closes on return, so the bytes are in the file before the caller opens it for
// reading. Without `append` the old content is dropped, which lets a test reuse one path.
void put(const std::string& path, const std::string& bytes, bool append = false) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The payload lengths of the data records of the only keyword of a file.
std::vector<std::int32_t> recordLengths(const std::string& bytes) {
    std::vector<std::int32_t> out;
    // The walk starts behind the 24-byte header and steps over each payload plus its two markers.
    // With a second keyword in `bytes`, that keyword's header would be listed as a record of
    // length 16. A file of only a header gives an empty list.
    for (std::size_t p = 24; p + 4 <= bytes.size();) {
        const auto* u = reinterpret_cast<const unsigned char*>(bytes.data() + p);
        const std::int32_t n = (u[0] << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
        out.push_back(n);
        p += 8 + static_cast<std::size_t>(n);
    }
    return out;
}

TEST(EclFile, RecordsSplitIntoBlocksAndReadBack) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::function<void(std::ostream&)> write;
        std::vector<std::int32_t> records;
    };
    // The sizes are chosen to leave a remainder: 1001 doubles are 1000 * 8 = 8000 bytes and one of
    // 8, and 106 strings are 105 * 8 = 840 bytes and one of 8.
    std::vector<double> doubles(1001);
    // Multiples of 0.25 are exact in binary, so the values read back can be compared with plain
    // equality.
    for (std::size_t i = 0; i < doubles.size(); ++i) doubles[i] = 0.5 * static_cast<double>(i) - 7.25;
    std::vector<std::string> strings(106);
    for (std::size_t i = 0; i < strings.size(); ++i) strings[i] = "S" + std::to_string(i);
    const Case cases[] = {
        {"1001 DOUB", [&](std::ostream& o) { writeDoub(o, "X", doubles); }, {8000, 8}},
        {"106 CHAR", [&](std::ostream& o) { writeChar(o, "X", strings); }, {840, 8}},
        {"2500 INTE",
         [&](std::ostream& o) { writeInte(o, "X", std::vector<std::int32_t>(2500, 3)); },
         {4000, 4000, 2000}},
        {"MESS", [&](std::ostream& o) { writeMess(o, "X"); }, {}},
    };
    for (const Case& c : cases) {
        std::ostringstream bytes;
        c.write(bytes);
        EXPECT_EQ(recordLengths(bytes.str()), c.records) << c.what;
        const std::string path = dir.file("k.bin");
        put(path, bytes.str());
        const EclFile f(path);
        ASSERT_EQ(f.keywords.size(), 1u) << c.what;
        EXPECT_EQ(f.scanned, static_cast<std::int64_t>(bytes.str().size())) << c.what;
        // The offset is that of the data's first length marker, not of the first value. For MESS,
        // which has no data, it equals the file size.
        EXPECT_EQ(f.keywords[0].offset, 24) << c.what;
        if (f.keywords[0].type == "DOUB") {
            EXPECT_EQ(f.readDoubles(f.keywords[0]), doubles);
        }
        if (f.keywords[0].type == "CHAR") {
            EXPECT_EQ(f.readStrings(f.keywords[0]), strings);
        }
        if (f.keywords[0].type == "INTE") {
            EXPECT_EQ(f.readInts(f.keywords[0]), std::vector<int>(2500, 3));
        }
        if (f.keywords[0].type == "MESS") {
            EXPECT_TRUE(f.readDoubles(f.keywords[0]).empty());
        }
    }
}

TEST(EclFile, CharacterTypesAndTrimming) {
    ScratchDir dir;
    // At 105 strings a record, the 106 strings of 10 characters need one record of 1050 bytes and
    // a second of 10.
    std::string c010(106 * 10, ' ');
    std::memcpy(&c010[0], "LONG NAME1", 10);
    // Element 105 is the first of the second record, so reading it correctly depends on crossing
    // the record boundary. Its leading blanks test trimming at the front.
    std::memcpy(&c010[105 * 10], "  last", 6);
    // The explicit length 8 keeps the zero bytes after "AB". Built from the bare literal, the
    // string would end at the first zero and the record would hold 18 bytes instead of 24.
    const std::string bytes =
        rawKeyword("PORO    ", 3, "CHAR",
                   {std::string(8, ' ') + " W1     " + std::string("AB\0\0\0\0\0\0", 8)}) +
        rawKeyword("NAMES   ", 106, "C010", {c010.substr(0, 1050), c010.substr(1050)});
    put(dir.file("c.bin"), bytes);
    const EclFile f(dir.file("c.bin"));
    ASSERT_EQ(f.keywords.size(), 2u);
    EXPECT_EQ(f.keywords[0].name, "PORO");
    // An all-blank element stays in the list as an empty string, so positions still match the
    // element numbers.
    EXPECT_EQ(f.readStrings(f.keywords[0]), (std::vector<std::string>{"", "W1", "AB"}));
    EXPECT_EQ(elementSize("C010"), 10);
    const std::vector<std::string> names = f.readStrings(f.keywords[1]);
    ASSERT_EQ(names.size(), 106u);
    EXPECT_EQ(names[0], "LONG NAME1");
    EXPECT_EQ(names[105], "last");
    EXPECT_EQ(f.keywords[1].type, "C010");
}

TEST(EclFile, FindCountsOccurrencesAndIntsTruncate) {
    ScratchDir dir;
    std::ostringstream o;
    for (int s = 0; s < 3; ++s) {
        writeInte(o, "SEQNUM", {s});
        writeDoub(o, "DOUBHEAD", {2.9, -2.9});
    }
    put(dir.file("r.bin"), o.str());
    const EclFile f(dir.file("r.bin"));
    // The keywords alternate SEQNUM, DOUBHEAD, so SEQNUM sits at indices 0, 2 and 4. Occurrences
    // count from zero, and the result is an index into `keywords`, with -1 for none.
    EXPECT_EQ(f.find("SEQNUM", 2), 4);
    EXPECT_EQ(f.find("SEQNUM", 3), -1);
    EXPECT_EQ(f.find("seqnum"), -1);
    // Conversion drops the fraction towards zero: -2.9 gives -2, where rounding down would give
    // -3.
    EXPECT_EQ(f.readInts(f.keywords[1]), (std::vector<int>{2, -2}));
}

TEST(EclFile, FileCutMidKeywordIsTakenOnceItGrows) {
    ScratchDir dir;
    std::ostringstream o;
    writeInte(o, "SEQNUM", {0});
    const std::size_t first = o.str().size();
    writeReal(o, "PRESSURE", std::vector<float>(1500, 250.0f));
    writeMess(o, "ENDSOL");
    const std::string all = o.str();
    const std::string path = dir.file("g.UNRST");
    // The cuts fall inside the PRESSURE header, inside its data, and one byte before the end of
    // the ENDSOL header.
    for (const std::size_t cut : {first + 10, first + 24 + 2000, all.size() - 1}) {
        put(path, all.substr(0, cut));
        EclFile f(path);
        // ENDSOL is a bare 24-byte header, so `all.size() - 24` is where it starts. A cut beyond
        // that point leaves PRESSURE complete and indexed.
        EXPECT_EQ(f.keywords.size(), cut < all.size() - 24 ? 1u : 2u) << cut;
        if (cut < all.size() - 24) {
            // `scanned` stays at the end of the last complete keyword, which is where a later scan
            // has to resume to pick up the partial one.
            EXPECT_EQ(f.scanned, static_cast<std::int64_t>(first)) << cut;
        }
        put(path, all.substr(cut), true);
        // The result is the total number of keywords, not the number added: it is 3 whether one or
        // two of them are new.
        EXPECT_EQ(f.scan(), 3) << cut;
        EXPECT_EQ(f.readDoubles(f.keywords[1]), std::vector<double>(1500, 250.0)) << cut;
    }
}

TEST(EclFile, RefusesWhatIsNotAnUnformattedFile) {
    ScratchDir dir;
    put(dir.file("empty.EGRID"), "");
    // 23 bytes are one short of a header, so the file counts as not yet written far enough, and
    // its content raises no error.
    put(dir.file("short.EGRID"), std::string(23, 'x'));
    EXPECT_TRUE(EclFile(dir.file("empty.EGRID")).keywords.empty());
    EXPECT_TRUE(EclFile(dir.file("short.EGRID")).keywords.empty());

    put(dir.file("text.FEGRID"), " 'GRIDHEAD'         100 'INTE'\n           1          10          10\n");
    EXPECT_EQ(
        errorOf([&] { EclFile f(dir.file("text.FEGRID")); }),
        dir.file("text.FEGRID") + " is not an unformatted ECLIPSE file (formatted files are not supported)");
    EXPECT_EQ(errorOf([&] { EclFile f(dir.file("none.EGRID")); }), "cannot open " + dir.file("none.EGRID"));

    // A damaged header after the first keyword ends the index quietly.
    std::ostringstream o;
    writeInte(o, "FILEHEAD", {3});
    // The 40 bytes are more than a header needs, so it is their content that stops the scan. The
    // same kind of content at the very start of a file is an error, as with the text file above.
    put(dir.file("bad.EGRID"), o.str() + std::string(40, 'z'));
    EXPECT_EQ(EclFile(dir.file("bad.EGRID")).keywords.size(), 1u);
}

TEST(EclFile, ReadsFailLoudlyOnceTheFileIsGoneOrDamaged) {
    ScratchDir dir;
    std::ostringstream o;
    writeInte(o, "ACTNUM", std::vector<std::int32_t>(10, 1));
    std::string bytes = o.str();
    put(dir.file("a.EGRID"), bytes);
    const EclFile f(dir.file("a.EGRID"));
    // Ten integers make a 40-byte record. This is the low byte of its leading marker, which now
    // says 9 while the trailing one still says 40.
    bytes[24 + 3] = 9;  // the data record's length marker no longer matches
    put(dir.file("a.EGRID"), bytes);
    EXPECT_NE(errorOf([&] { f.readInts(f.keywords[0]); }).find("keyword ACTNUM is cut short or damaged"),
              std::string::npos);
    // What remains is the header, the leading marker and 16 of the 40 data bytes. The marker still
    // says 9, yet the error expected is the truncation.
    put(dir.file("a.EGRID"), bytes.substr(0, 24 + 20));  // the file lost its tail after the scan
    EXPECT_EQ(errorOf([&] { f.readInts(f.keywords[0]); }),
              dir.file("a.EGRID") + ": keyword ACTNUM is cut short (file truncated)");
    // `f` keeps its index, but each read opens the file again, so the removal shows up at the next
    // read.
    std::filesystem::remove(dir.file("a.EGRID"));
    EXPECT_EQ(errorOf([&] { f.readInts(f.keywords[0]); }), "cannot open " + dir.file("a.EGRID"));
    Keyword negative{"X", "INTE", -5, 24};
    // The intact file is put back so that the negative count is the only thing left to fail on.
    put(dir.file("a.EGRID"), o.str());
    EXPECT_NE(errorOf([&] { f.readInts(negative); }).find("keyword X has a negative count"),
              std::string::npos);
}

}  // namespace ecl_file_test
}  // namespace post::ecl
