// EPC packages written with libzip and damaged byte by byte, RESQML arrays inline and in HDF5
// datasets, and the mapping of property kinds and length units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geo/epc_package.hpp"
#include "geo/resqml_access.hpp"
#include "geo/resqml_model.hpp"
#include "geo/resqml_writer.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::geo {
namespace {

using zan::testing::errorOf;
using zan::testing::ZipPart;

class ResqmlPackage : public zan::testing::ScratchFolderTest {
  protected:
    std::string zipOf(const std::string& name, const std::vector<ZipPart>& parts,
                      const std::string& comment = "") {
        const std::string path = (folder_ / name).string();
        zan::testing::writeZip(path, parts, comment);
        return path;
    }
};

// An end record of an archive without entries.
std::string emptyArchive() {
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

TEST_F(ResqmlPackage, EndRecordSearchAndObjectNames) {
    const std::vector<ZipPart> parts = {{"obj_IjkGridRepresentation_0a1b.xml", "<a/>"},
                                        {"obj_A_B_C.xml", "<b/>"},
                                        {"obj_X.xml", "<c/>"},
                                        {"OBJ_X_Y.xml", "<c/>"},
                                        {"obj_X_Y.XML", "<c/>"},
                                        {"sub/obj_X_Y.xml", "<c/>"},
                                        {"_rels/obj_X_Y.xml.rels", "<c/>"}};
    const EpcPackage named(zipOf("named.epc", parts, std::string(65535, 'c')));
    ASSERT_EQ(named.objects.size(), 2u);
    EXPECT_EQ(named.objects.at("0a1b").type, "IjkGridRepresentation");
    EXPECT_EQ(named.objects.at("0a1b").part, "obj_IjkGridRepresentation_0a1b.xml");
    EXPECT_EQ(named.objects.at("C").type, "A_B");
    EXPECT_EQ(named.zip.entries.size(), parts.size());
    EXPECT_EQ(named.zip.read("sub/obj_X_Y.xml"), "<c/>");

    const std::string plain = zan::testing::readBytes(zipOf("plain.zip", {{"obj_A_B.xml", "<x/>"}}));
    const struct {
        std::string name;
        std::string bytes;
        std::string error;  // "" when the package opens
    } cases[] = {
        {"trailing 65535", plain + std::string(65535, 'x'), ""},
        {"trailing 65536", plain + std::string(65536, 'x'), " is not a zip (EPC) file"},
        {"21 bytes", emptyArchive().substr(0, 21), " is not a zip (EPC) file"},
        {"empty", "", " is not a zip (EPC) file"},
        {"count 0", emptyArchive(), ""},
    };
    for (const auto& c : cases) {
        const std::string path = (folder_ / (c.name + ".epc")).string();
        zan::testing::writeBytes(path, c.bytes);
        const std::string error = errorOf([&] { EpcPackage p(path); });
        EXPECT_EQ(error, c.error.empty() ? "(no error)" : path + c.error) << c.name;
    }
    EXPECT_TRUE(EpcPackage((folder_ / "count 0.epc").string()).zip.entries.empty());
    EXPECT_EQ(errorOf([&] { EpcPackage p((folder_ / "absent.epc").string()); }),
              "cannot open " + (folder_ / "absent.epc").string());
}

// CRC-32 (IEEE) of a byte string, for hand-written zip records.
std::uint32_t crc32Of(const std::string& s) {
    std::uint32_t c = 0xffffffffu;
    for (const char ch : s) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

TEST_F(ResqmlPackage, DataDescriptorEntryReadsWithCentralSizes) {
    const std::string name = "obj_T_u.xml", body = "<root>data descriptor</root>";
    const std::uint32_t crc = crc32Of(body), size = std::uint32_t(body.size());
    std::string z = "PK\x03\x04" + le(20, 2) + le(8, 2) + le(0, 2) + le(0, 4) + le(0, 4) + le(0, 4) +
                    le(0, 4) + le(std::uint32_t(name.size()), 2) + le(0, 2) + name + body;
    z += "PK\x07\x08" + le(crc, 4) + le(size, 4) + le(size, 4);
    const std::uint32_t central = std::uint32_t(z.size());
    z += "PK\x01\x02" + le(20, 2) + le(20, 2) + le(8, 2) + le(0, 2) + le(0, 4) + le(crc, 4) + le(size, 4) +
         le(size, 4) + le(std::uint32_t(name.size()), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) +
         le(0, 4) + le(0, 4) + name;
    const std::uint32_t centralSize = std::uint32_t(z.size()) - central;
    z += "PK\x05\x06" + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) + le(centralSize, 4) + le(central, 4) +
         le(0, 2);
    const std::string path = (folder_ / "dd.epc").string();
    zan::testing::writeBytes(path, z);
    EpcPackage p(path);
    EXPECT_EQ(p.zip.read(name), body);
    EXPECT_EQ(p.objects.at("u").type, "T");
}

TEST_F(ResqmlPackage, DamagedPackagesFailNamingThePart) {
    const std::string body(4000, 'a');
    const std::string good = zan::testing::readBytes(zipOf("good.epc", {{"obj_A_B.xml", body}}));
    const std::string stored = zan::testing::readBytes(zipOf("stored.epc", {{"obj_A_B.xml", body, false}}));
    const std::size_t local = 0, central = zan::testing::field32(good, good.size() - 6);
    const std::size_t storedCentral = zan::testing::field32(stored, stored.size() - 6);
    const std::size_t dataStart = 30 + std::string("obj_A_B.xml").size();
    // Changes a 32-bit field of the first entry in both its local and its central header.
    const auto both = [](std::string b, std::size_t centralAt, std::size_t localField, std::uint32_t v) {
        zan::testing::setField32(b, localField, v);
        zan::testing::setField32(b, centralAt + localField + 2, v);
        return b;
    };
    std::string badCentral = good, badLocal = good, badDeflate = good;
    badCentral[central + 1] = 'X';
    badLocal[local + 1] = 'X';
    for (std::size_t i = dataStart; i < dataStart + 8; ++i) badDeflate[i] = char(0xff);
    const std::string crc = both(good, central, 14, 0x12345678u);
    const struct {
        std::string name;
        std::string bytes;
        std::string error;  // after the package path
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), " is not a zip (EPC) file"},
        {"bad central directory", badCentral, ": corrupt zip central directory"},
        {"bad local header", badLocal, ": corrupt local header of obj_A_B.xml"},
        {"corrupt deflate", badDeflate, ": cannot inflate obj_A_B.xml"},
        {"wrong CRC", crc, ": CRC-32 mismatch in obj_A_B.xml"},
        {"huge declared size", both(good, central, 22, 0xfffff000u),
         ": part obj_A_B.xml declares 4294963200 bytes"},
        {"deflate shorter than declared", both(good, central, 22, 5000),
         ": cannot inflate obj_A_B.xml (4000 of 5000"},
        {"stored past the end", both(both(stored, storedCentral, 18, 9000), storedCentral, 22, 9000),
         ": part obj_A_B.xml runs past the end of the file"},
    };
    for (const auto& c : cases) {
        const std::string path = (folder_ / (c.name + ".epc")).string();
        zan::testing::writeBytes(path, c.bytes);
        const std::string error = errorOf([&] {
            EpcPackage p(path);
            p.zip.read("obj_A_B.xml");
        });
        EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << c.name << ": " << error;
    }
}

// A zip bomb: a package of about one megabyte whose grid part inflates to 1 GiB. Refused by the
// size its central directory declares, before anything is inflated, naming the part; with that
// size forged smaller, reading stops at the declared size.
TEST_F(ResqmlPackage, PartsInflatingBeyondTheLimitAreRefused) {
    struct Zeros {
        std::uint64_t size = std::uint64_t(1) << 30;
        std::uint64_t at = 0;
    } zeros;
    const auto source = [](void* state, void* data, zip_uint64_t length,
                           zip_source_cmd_t cmd) -> zip_int64_t {
        auto* z = static_cast<Zeros*>(state);
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                z->at = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                const zip_uint64_t n = std::min<zip_uint64_t>(length, z->size - z->at);
                std::memset(data, 0, n);
                z->at += n;
                return zip_int64_t(n);
            }
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = z->size;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                return 0;
        }
    };
    const std::string path = (folder_ / "bomb.epc").string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    zip_source_t* s = zip_source_function(z, source, &zeros);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(zip_file_add(z, "obj_IjkGridRepresentation_g1.xml", s, ZIP_FL_ENC_RAW), 0);
    ASSERT_EQ(zip_close(z), 0);
    const std::string bytes = zan::testing::readBytes(path);
    EXPECT_LT(bytes.size(), std::size_t(1100000));

    GeoModel model;
    EXPECT_EQ(errorOf([&] { readResqmlModel(path, model, ""); }),
              path +
                  ": part obj_IjkGridRepresentation_g1.xml declares 1073741824 bytes uncompressed, more than "
                  "the 67108864 bytes a package part may hold");

    // The same stream with 1000 bytes declared in both headers.
    std::string forged = bytes;
    const std::size_t central = zan::testing::field32(forged, forged.size() - 6);
    zan::testing::setField32(forged, 22, 1000);
    zan::testing::setField32(forged, central + 24, 1000);
    const std::string forgedPath = (folder_ / "forged.epc").string();
    zan::testing::writeBytes(forgedPath, forged);
    EpcPackage p(forgedPath);
    EXPECT_EQ(errorOf([&] {
                  p.zip.read("obj_IjkGridRepresentation_g1.xml");
              }).rfind(forgedPath + ": cannot inflate obj_IjkGridRepresentation_g1.xml (", 0),
              0u);
}

TEST_F(ResqmlPackage, XmlFaultsNameTheirLine) {
    const std::string path = zipOf("x.epc", {{"obj_A_B.xml", "<?xml version=\"1.0\"?>\n<a>\n<b></a>\n"}});
    EpcPackage p(path);
    EXPECT_EQ(errorOf([&] { p.object("B"); }),
              path + ": XML parse error in obj_A_B.xml:3 (Start-end tags mismatch)");
}

TEST_F(ResqmlPackage, EncryptedEntryIsRefused) {
    const std::string path = (folder_ / "secret.epc").string(), body = "<secret/>";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    const zip_int64_t i =
        zip_file_add(z, "obj_A_B.xml", zip_source_buffer(z, body.data(), body.size(), 0), 0);
    ASSERT_GE(i, 0);
    if (zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, "password") != 0) {
        zip_discard(z);
        GTEST_SKIP() << "libzip without encryption";
    }
    ASSERT_EQ(zip_close(z), 0);
    EpcPackage p(path);
    EXPECT_EQ(errorOf([&] { p.zip.read("obj_A_B.xml"); }),
              path + ": part obj_A_B.xml is encrypted (not supported)");
}

class ResqmlArrays : public zan::testing::ScratchFolderTest {
  protected:
    // The values of an array element of the package `model.epc`, whose proxy h1 has the given
    // relationship part ("" for none).
    std::vector<double> read(const std::string& element, std::size_t expected, const std::string& rels = "") {
        std::vector<ZipPart> parts = {{"obj_EpcExternalPartReference_h1.xml", "<x/>"}};
        if (!rels.empty()) parts.push_back({"_rels/obj_EpcExternalPartReference_h1.xml.rels", rels});
        zan::testing::writeZip((folder_ / "model.epc").string(), parts);
        EpcPackage p((folder_ / "model.epc").string());
        pugi::xml_document doc;
        doc.load_string(("<r" + std::string(zan::testing::kNamespaces) + ">" + element + "</r>").c_str());
        return readArray(p, doc.document_element().first_child(), expected, "test array");
    }
};

TEST_F(ResqmlArrays, InlineAndHdf5ArraysAsDoubles) {
    using zan::testing::Dataset;
    zan::testing::writeHdf5((folder_ / "model.h5").string(), {{"/d", {Dataset::Double, {0.5, -1.25}}},
                                                              {"/i", {Dataset::Int32, {-7, 0, 2147483647}}},
                                                              {"/e", {Dataset::Enum8, {1, 0, 1}}}});
    zan::testing::writeHdf5((folder_ / "other.h5").string(), {{"/d", {Dataset::Double, {42.0}}}});
    using zan::testing::constantArray;
    using zan::testing::hdf5Array;
    const struct {
        std::string name;
        std::string element;
        std::string rels;
        std::vector<double> values;
    } cases[] = {
        {"lattice 0..4", zan::testing::latticeArray("L", 0, 1, 4), "", {0, 1, 2, 3, 4}},
        {"boolean constant", constantArray("C", "BooleanConstantArray", "TRUE", "3"), "", {1, 1, 1}},
        {"real constant", constantArray("C", "DoubleConstantArray", "0.5", "3"), "", {0.5, 0.5, 0.5}},
        {"doubles", hdf5Array("V", "DoubleHdf5Array", "/d"), "", {0.5, -1.25}},
        {"int32", hdf5Array("V", "IntegerHdf5Array", "/i"), "", {-7, 0, 2147483647}},
        {"8-bit enumeration", hdf5Array("V", "BooleanHdf5Array", "/e"), "", {1, 0, 1}},
        {"through Coordinates", hdf5Array("V", "Point3dHdf5Array", "/d", "Coordinates"), "", {0.5, -1.25}},
        {"relationship target",
         hdf5Array("V", "DoubleHdf5Array", "/d"),
         "<Relationships><Relationship Id=\"Hdf5File\" Target=\"file:other.h5\"/></Relationships>",
         {42.0}},
        {"missing absolute target",
         hdf5Array("V", "DoubleHdf5Array", "/d"),
         "<Relationships><Relationship TargetMode=\"External\" "
         "Target=\"/nowhere/other.h5\"/></Relationships>",
         {42.0}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.element, 0, c.rels), c.values) << c.name;

    const std::string pkg = (folder_ / "model.epc").string();
    const struct {
        std::string element;
        std::size_t expected;
        std::string error;
    } failures[] = {
        {hdf5Array("V", "DoubleHdf5Array", "/d"), 3, pkg + ": test array: 2 values, 3 expected"},
        {constantArray("C", "DoubleConstantArray", "1", "1000000000000"), 3,
         pkg + ": test array: 1000000000000 values, 3 expected"},
        {hdf5Array("V", "DoubleHdf5Array", "/absent"), 0,
         (folder_ / "model.h5").string() + ": dataset /absent not found"},
        {"<P xsi:type=\"resqml2:Point3dParametricArray\"/>", 0,
         pkg + ": test array: array type 'Point3dParametricArray' is not supported"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(errorOf([&] { read(f.element, f.expected); }), f.error) << f.element;
}

TEST_F(ResqmlArrays, HdfFileNamedAfterThePackageMustExist) {
    std::filesystem::remove(folder_ / "model.h5");
    EXPECT_EQ(errorOf([&] { read(zan::testing::hdf5Array("V", "DoubleHdf5Array", "/d"), 0); }),
              (folder_ / "model.epc").string() + ": HDF5 file of proxy h1 not found (" +
                  (folder_ / "model.h5").string() + ")");
}

// An HDF5 part that cannot be opened is refused with what is wrong with it, not only its name.
TEST_F(ResqmlArrays, DamagedHdf5PartsSayWhatIsWrong) {
    const std::string h5 = (folder_ / "model.h5").string();
    std::vector<double> many(4000, 1.5);
    zan::testing::writeHdf5(h5, {{"/d", {zan::testing::Dataset::Double, many}}});
    const std::string whole = zan::testing::readText(folder_ / "model.h5");
    ASSERT_GT(whole.size(), 30000u);
    const std::string element = zan::testing::hdf5Array("V", "DoubleHdf5Array", "/d");
    const struct {
        const char* name;
        std::string bytes;  // the file's content
        std::string reason;
    } cases[] = {
        {"cut to half", whole.substr(0, whole.size() / 2),
         "truncated: " + std::to_string(whole.size() / 2) + " bytes, its HDF5 superblock says " +
             std::to_string(whole.size())},
        {"cut inside the superblock", whole.substr(0, 20), "its HDF5 superblock is cut short or damaged"},
        {"text file", "not hdf5 at all\n", "not an HDF5 file (no HDF5 signature)"},
        {"empty", "", "the file is empty"},
    };
    for (const auto& c : cases) {
        file("model.h5", c.bytes);
        EXPECT_EQ(errorOf([&] { read(element, 0); }), "cannot open HDF5 file " + h5 + " (" + c.reason + ")")
            << c.name;
    }
    std::filesystem::remove(folder_ / "model.h5");
    std::filesystem::create_directory(folder_ / "model.h5");
    EXPECT_EQ(errorOf([&] { read(element, 0); }), "cannot open HDF5 file " + h5 + " (a directory)");
}

// HDF5's automatic error printing is the caller's again after an import that met HDF5 errors.
TEST_F(ResqmlArrays, Hdf5ErrorPrintingIsRestored) {
    zan::testing::writeHdf5((folder_ / "model.h5").string(),
                            {{"/d", {zan::testing::Dataset::Double, {1.0}}}});
    H5E_auto2_t before = nullptr;
    void* beforeData = nullptr;
    H5Eget_auto2(H5E_DEFAULT, &before, &beforeData);
    ASSERT_NE(before, nullptr);
    errorOf([&] { read(zan::testing::hdf5Array("V", "DoubleHdf5Array", "/absent"), 0); });
    H5E_auto2_t after = nullptr;
    void* afterData = nullptr;
    H5Eget_auto2(H5E_DEFAULT, &after, &afterData);
    EXPECT_EQ(after, before);
    EXPECT_EQ(afterData, beforeData);
}

TEST(ResqmlKinds, PropertyKindsAndUnits) {
    const struct {
        std::string title, kind, facet, unit;
        bool integer;
        std::string keyword;
        double factor;
        bool isInteger;
    } cases[] = {
        {"poro", "thickness", "", "", false, "PORO", 1.0, false},
        {"Porosity", "porosity", "", "%", false, "PORO", 0.01, false},
        {"p", "porosity", "", "m3/m3", false, "PORO", 1.0, false},
        {"k", "permeability rock", "k", "mD", false, "PERMZ", 9.869233e-16, false},
        {"k", "permeability rock", "I", "D", false, "PERMX", 9.869233e-13, false},
        {"k", "permeability rock", "J", "m2", false, "PERMY", 1.0, false},
        {"Kh", "permeability thickness", "", "mD.m", false, "KH", 1.0, false},
        {"Fault block", "whatever", "", "", false, "FAULT_BLOCK", 1.0, false},
        {"FIPNUM", "", "", "", false, "FIPNUM", 1.0, true},
        {"", "unknown", "", "", true, "PROP", 1.0, true},
        {"PERM_H", "unknown", "", "mD", false, "PERM_H", 9.869233e-16, false},
        {"NTG_AVG", "unknown", "", "%", false, "NTG_AVG", 1.0, false},
        {"n", "net to gross ratio", "", "%", false, "NTG", 0.01, false},
        {"pv", "pore volume", "", "bbl", false, "PORV", 0.158987294928, false},
        {"a", "active", "", "", false, "ACTNUM", 1.0, true},
        {"t", "transmissibility multiplier", "Y", "", false, "MULTY", 1.0, false},
    };
    for (const auto& c : cases) {
        const PropertyMapping m = mapPropertyKind(c.title, c.kind, c.facet, c.unit, c.integer);
        EXPECT_EQ(m.keyword, c.keyword) << c.title << " / " << c.kind;
        EXPECT_EQ(m.factor, c.factor) << c.title << " / " << c.kind;
        EXPECT_EQ(m.integer, c.isInteger) << c.title << " / " << c.kind;
    }
    const struct {
        std::string unit;
        double metres;
    } units[] = {{"m", 1.0},
                 {"", 1.0},
                 {"ft", 0.3048},
                 {"FT", 0.3048},
                 {"Ft", 0.3048},
                 {"ft[US]", 0.3048006096012192},
                 {"ftUS", 0.3048006096012192},
                 {"cm", 0.01},
                 {"km", 1000.0}};
    for (const auto& u : units) EXPECT_EQ(lengthUnitFactor(u.unit), u.metres) << u.unit;
    EXPECT_EQ(errorOf([] { lengthUnitFactor("MM"); }), "RESQML: length unit 'mm' not supported");
}

}  // namespace
}  // namespace zan::geo
