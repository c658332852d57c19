// RESQML packages (zip + XML): the first input byte picks the form. Even: the remaining bytes are the
// whole .epc file. Odd: they are the package's parts, separated by NUL bytes and named in the order
// of kPartNames, zipped here with valid headers and CRCs so that the XML reader is reached. The HDF5
// arrays sit next to the package in a file written once. An import that succeeds must give a model
// with one value per cell in every array.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "geo/epc_package.hpp"
#include "geo/geo_model.hpp"
#include "geo/resqml_model.hpp"
#include "tests/geo/resqml_writer.hpp"

namespace {

using zan::fuzz::expectSuccessOrError;
using zan::fuzz::finding;

const char* const kPartNames[] = {"obj_IjkGridRepresentation_g1.xml",
                                  "obj_LocalDepth3dCrs_c1.xml",
                                  "obj_ContinuousProperty_p1.xml",
                                  "obj_ContinuousProperty_p2.xml",
                                  "obj_ContinuousProperty_p3.xml",
                                  "obj_ContinuousProperty_p4.xml",
                                  "obj_DiscreteProperty_p5.xml",
                                  "obj_GridConnectionSetRepresentation_s1.xml",
                                  "obj_ContinuousProperty_t1.xml",
                                  "obj_EpcExternalPartReference_h1.xml",
                                  "_rels/obj_EpcExternalPartReference_h1.xml.rels",
                                  "[Content_Types].xml"};

// A 2 x 1 x 2 grid with porosity, three permeabilities, activity and a fault connection set with
// transmissibility multipliers.
zan::testing::ResqmlCase seedCase() {
    using zan::testing::hdf5Array;
    zan::testing::ResqmlCase c;
    c.nk = 2;
    c.gridExtra = "<resqml2:KGaps><resqml2:Count>0</resqml2:Count>" +
                  zan::testing::constantArray("GapAfterLayer", "BooleanConstantArray", "false", "1") +
                  "</resqml2:KGaps>";
    const auto facet = [](const char* d) {
        return std::string(
                   "<resqml2:UOM>mD</resqml2:UOM><resqml2:Facet><resqml2:Facet>direction</resqml2:Facet>"
                   "<resqml2:Value>") +
               d + "</resqml2:Value></resqml2:Facet>";
    };
    c.property("ContinuousProperty", "p1", "phi", "porosity", {0.2, 0.25, 0.3, 0.1},
               "<resqml2:NullValue>-999</resqml2:NullValue>");
    c.property("ContinuousProperty", "p2", "kx", "permeability rock", {100, 200, 300, 400}, facet("I"));
    c.property("ContinuousProperty", "p3", "ky", "permeability rock", {100, 200, 300, 400}, facet("J"));
    c.property("ContinuousProperty", "p4", "kz", "permeability rock", {10, 20, 30, 40}, facet("K"));
    c.property("DiscreteProperty", "p5", "ACTNUM", "active", {1, 1, 0, 1});
    c.datasets["/pairs"] = {zan::testing::Dataset::Int32, {0, 1, 2, 3}};
    c.datasets["/faces"] = {zan::testing::Dataset::Int32, {3, 5, 3, 5}};
    c.datasets["/tmult"] = {zan::testing::Dataset::Double, {0.5, 0.1}};
    c.add("GridConnectionSetRepresentation", "s1",
          zan::testing::citation("F1") + "<resqml2:Count>2</resqml2:Count>" +
              zan::testing::ref("Grid", "g1") + hdf5Array("CellIndexPairs", "IntegerHdf5Array", "/pairs") +
              hdf5Array("LocalFacePerCellIndexPairs", "IntegerHdf5Array", "/faces"));
    c.add("ContinuousProperty", "t1",
          zan::testing::citation("TMULT") + zan::testing::ref("SupportingRepresentation", "s1") +
              "<resqml2:PropertyKind><resqml2:Kind>transmissibility multiplier</resqml2:Kind>"
              "</resqml2:PropertyKind><resqml2:PatchOfValues>" +
              hdf5Array("Values", "DoubleHdf5Array", "/tmult") + "</resqml2:PatchOfValues>");
    return c;
}

void checkModel(const zan::geo::GeoModel& m) {
    const std::size_t cells = std::size_t(m.ni) * std::size_t(m.nj) * std::size_t(m.nk);
    if (m.zcorn.size() != 8 * cells) finding("ZCORN does not fit the grid");
    for (const auto& [name, values] : m.arrays)
        if (values.size() != cells) finding("array " + name + " does not have one value per cell");
    for (const auto& [name, values] : m.intArrays)
        if (values.size() != cells) finding("array " + name + " does not have one value per cell");
    for (const auto& f : m.connectivity.faceMultipliers)
        if (!f.empty() && f.size() != cells) finding("face multipliers do not fit the grid");
}

void writeSeeds(const std::string& dir) {
    const std::string folder = zan::fuzz::scratchFolder();
    const zan::testing::ResqmlCase c = seedCase();
    const std::string epc = zan::testing::readBytes(c.write(folder, "seed"));
    std::vector<std::uint8_t> whole{0};
    whole.insert(whole.end(), epc.begin(), epc.end());
    zan::fuzz::writeSeed(dir, "package", whole);

    // The parts form: the same package part by part, in the order of kPartNames.
    zan::geo::EpcPackage package(folder + "/seed.epc");
    std::vector<std::uint8_t> parts{1};
    bool first = true;
    for (const char* name : kPartNames) {
        if (!first) parts.push_back(0);
        first = false;
        if (package.zip.entries.count(name) == 0) continue;
        const std::string bytes = package.zip.read(name);
        parts.insert(parts.end(), bytes.begin(), bytes.end());
    }
    zan::fuzz::writeSeed(dir, "parts", parts);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    // The arrays of the seed case, found by every package as case.h5 next to it.
    const std::string folder = zan::fuzz::scratchFolder();
    const std::string written = seedCase().write(folder, "case");
    (void)written;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string path = zan::fuzz::scratchFolder() + "/case.epc";
    if ((data[0] & 1) == 0) {
        zan::fuzz::writeBytes(path, data + 1, size - 1);
    } else {
        std::vector<zan::testing::ZipPart> parts;
        std::size_t at = 1, index = 0;
        while (index < std::size(kPartNames)) {
            std::size_t end = at;
            while (end < size && data[end] != 0) ++end;
            if (end > at)
                parts.push_back({kPartNames[index], std::string(data + at, data + end), index % 2 == 0});
            ++index;
            if (end >= size) break;
            at = end + 1;
        }
        try {
            zan::testing::writeZip(path, parts);
        } catch (const std::runtime_error&) {
            return 0;  // libzip refused the names or bytes: no package to read
        }
    }
    zan::fuzz::expectCheckedResult("package", path, [&] {
        zan::geo::GeoModel model;
        zan::geo::readResqmlModel(path, model, "");
        checkModel(model);
        expectSuccessOrError([&] { zan::geo::requireResqmlRunProperties(model); });
    });
    return 0;
}
