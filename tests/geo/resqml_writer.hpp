#pragma once
// RESQML test packages: zip files written with libzip, HDF5 arrays with the HDF5 C API, and the
// XML of an IJK grid with straight vertical pillars unless the test gives its own nodes.
#include <hdf5.h>
#include <zip.h>

#include "geo/resqml_model.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zan::testing {

struct ZipPart {
    std::string name;
    std::string bytes;
    bool deflate = true;
};

// Writes the parts into a zip file (with an archive comment when given).
inline void writeZip(const std::string& path, const std::vector<ZipPart>& parts,
                     const std::string& comment = "") {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) throw std::runtime_error("cannot create " + path);
    for (const ZipPart& p : parts) {
        zip_source_t* s = zip_source_buffer(z, p.bytes.data(), p.bytes.size(), 0);
        const zip_int64_t i = s == nullptr ? -1 : zip_file_add(z, p.name.c_str(), s, ZIP_FL_ENC_RAW);
        if (i < 0 ||
            zip_set_file_compression(z, zip_uint64_t(i), p.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            throw std::runtime_error("cannot add " + p.name);
    }
    if (!comment.empty() && zip_set_archive_comment(z, comment.data(), zip_uint16_t(comment.size())) != 0)
        throw std::runtime_error("cannot set the comment of " + path);
    if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Little-endian fields of a zip file, for damaging packages.
inline std::uint32_t field32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + std::size_t(i)]);
    return v;
}
inline void setField32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// One HDF5 dataset: doubles, 32-bit integers or 8-bit enumeration codes (booleans).
struct Dataset {
    enum Kind { Double, Int32, Enum8 } kind = Double;
    std::vector<double> values;
};

inline void writeHdf5(const std::string& path, const std::map<std::string, Dataset>& datasets) {
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (f < 0) throw std::runtime_error("cannot create " + path);
    for (const auto& [name, d] : datasets) {
        const hsize_t n = d.values.size();
        const hid_t space = H5Screate_simple(1, &n, nullptr);
        hid_t type = H5Tcopy(d.kind == Dataset::Double ? H5T_IEEE_F64LE : H5T_STD_I32LE);
        // Only the dataset's own kind is converted: doubles need not fit the smaller types.
        std::vector<std::int32_t> ints;
        std::vector<std::int8_t> codes;
        if (d.kind == Dataset::Int32) ints.assign(d.values.begin(), d.values.end());
        if (d.kind == Dataset::Enum8) codes.assign(d.values.begin(), d.values.end());
        if (d.kind == Dataset::Enum8) {
            H5Tclose(type);
            type = H5Tenum_create(H5T_NATIVE_INT8);
            std::int8_t no = 0, yes = 1;
            H5Tenum_insert(type, "FALSE", &no);
            H5Tenum_insert(type, "TRUE", &yes);
        }
        const hid_t ds = H5Dcreate2(f, name.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        const void* data = d.kind == Dataset::Double  ? static_cast<const void*>(d.values.data())
                           : d.kind == Dataset::Int32 ? static_cast<const void*>(ints.data())
                                                      : static_cast<const void*>(codes.data());
        const hid_t memType = d.kind == Dataset::Double  ? H5T_NATIVE_DOUBLE
                              : d.kind == Dataset::Int32 ? H5T_NATIVE_INT32
                                                         : type;
        const herr_t status = ds < 0 ? -1 : H5Dwrite(ds, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
        if (ds >= 0) H5Dclose(ds);
        H5Tclose(type);
        H5Sclose(space);
        if (status < 0) throw std::runtime_error("cannot write dataset " + name);
    }
    if (H5Fclose(f) < 0) throw std::runtime_error("cannot close " + path);
}

inline constexpr const char* kNamespaces =
    " xmlns:resqml2=\"http://www.energistics.org/energyml/data/resqmlv2\""
    " xmlns:eml=\"http://www.energistics.org/energyml/data/commonv2\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// An XML data object with the RESQML namespaces on its root element.
inline std::string xmlObject(const std::string& type, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resqml2:" + type + kNamespaces + ">" + body +
           "</resqml2:" + type + ">";
}

inline std::string citation(const std::string& title) {
    return "<eml:Citation><eml:Title>" + title + "</eml:Title></eml:Citation>";
}

inline std::string ref(const std::string& tag, const std::string& uuid, const std::string& title = "") {
    return "<resqml2:" + tag + "><eml:UUID>" + uuid + "</eml:UUID><eml:Title>" + title +
           "</eml:Title></resqml2:" + tag + ">";
}

// An array element stored in an HDF5 dataset of the proxy "h1".
inline std::string hdf5Array(const std::string& tag, const std::string& type, const std::string& dataset,
                             const std::string& reference = "Values") {
    return "<resqml2:" + tag + " xsi:type=\"resqml2:" + type + "\"><resqml2:" + reference +
           "><eml:PathInHdfFile>" + dataset + "</eml:PathInHdfFile><eml:HdfProxy><eml:UUID>h1</eml:UUID>" +
           "</eml:HdfProxy></resqml2:" + reference + "></resqml2:" + tag + ">";
}

inline std::string constantArray(const std::string& tag, const std::string& type, const std::string& value,
                                 const std::string& count) {
    return "<resqml2:" + tag + " xsi:type=\"resqml2:" + type + "\"><resqml2:Value>" + value +
           "</resqml2:Value><resqml2:Count>" + count + "</resqml2:Count></resqml2:" + tag + ">";
}

inline std::string latticeArray(const std::string& tag, double start, double step, int steps) {
    return "<resqml2:" + tag + " xsi:type=\"resqml2:IntegerLatticeArray\"><resqml2:StartValue>" +
           std::to_string(start) + "</resqml2:StartValue><resqml2:Offset><resqml2:Value>" +
           std::to_string(step) + "</resqml2:Value><resqml2:Count>" + std::to_string(steps) +
           "</resqml2:Count></resqml2:Offset></resqml2:" + tag + ">";
}

// A package of one IJK grid "g1" with a depth CRS "c1" and the HDF proxy "h1" (its file found next
// to the package by name). Nodes default to straight vertical pillars at x = 100 i, y = 100 j
// with node layer L at depth 1000 + 10 L.
struct ResqmlCase {
    int ni = 2, nj = 1, nk = 1;
    int gaps = 0;        // KGaps Count, for the default nodes
    int splitLines = 0;  // split coordinate lines, for the default nodes
    std::string title = "G";
    std::string nkText;         // the text of Nk when not empty (nk still shapes the default nodes)
    std::string gridExtra;      // further children of the grid (KGaps)
    std::string geometryExtra;  // further children of Geometry (KDirection, split lines, flags)
    std::string crsBody =
        "<resqml2:XOffset>0</resqml2:XOffset><resqml2:ProjectedUom>m</resqml2:ProjectedUom>"
        "<resqml2:VerticalUom>m</resqml2:VerticalUom>";
    std::string crsType = "LocalDepth3dCrs";
    std::string crsUuid = "c1";
    std::string pointsType = "Point3dHdf5Array";
    std::vector<double> points;  // x, y, z per node, node layer slowest; empty: the default nodes
    std::vector<ZipPart> parts;  // further parts (properties, connection sets)
    std::map<std::string, Dataset> datasets;

    int nodeLayers() const { return nk + 1 + gaps; }
    int lines() const { return (ni + 1) * (nj + 1) + splitLines; }
    std::vector<double> defaultPoints() const {
        std::vector<double> p;
        for (int l = 0; l < nodeLayers(); ++l)
            for (int n = 0; n < lines(); ++n) {
                const int pillar = n < (ni + 1) * (nj + 1) ? n : 0;
                p.insert(p.end(),
                         {100.0 * (pillar % (ni + 1)), 100.0 * (pillar / (ni + 1)), 1000.0 + 10.0 * l});
            }
        return p;
    }
    void add(const std::string& type, const std::string& uuid, const std::string& body) {
        parts.push_back({"obj_" + type + "_" + uuid + ".xml", xmlObject(type, body)});
    }
    // A cell property of the grid with values in the dataset of the same name as the UUID.
    void property(const std::string& type, const std::string& uuid, const std::string& title,
                  const std::string& kind, const std::vector<double>& values, const std::string& extra = "") {
        datasets["/" + uuid] = {Dataset::Double, values};
        add(type, uuid,
            citation(title) + "<resqml2:IndexableElement>cells</resqml2:IndexableElement>" +
                ref("SupportingRepresentation", "g1") + "<resqml2:PropertyKind><resqml2:Kind>" + kind +
                "</resqml2:Kind></resqml2:PropertyKind>" + extra + "<resqml2:PatchOfValues>" +
                hdf5Array("Values", "DoubleHdf5Array", "/" + uuid) + "</resqml2:PatchOfValues>");
    }

    // Writes <stem>.epc and <stem>.h5 into the folder and returns the package path.
    std::string write(const std::string& folder, const std::string& stem = "model") const {
        std::map<std::string, Dataset> data = datasets;
        data["/points"] = {Dataset::Double, points.empty() ? defaultPoints() : points};
        writeHdf5(folder + "/" + stem + ".h5", data);
        std::vector<ZipPart> all = parts;
        all.push_back({"[Content_Types].xml", "<Types/>"});
        all.push_back(
            {"obj_EpcExternalPartReference_h1.xml", xmlObject("EpcExternalPartReference", citation("hdf"))});
        all.push_back({"obj_" + crsType + "_c1.xml", xmlObject(crsType, citation("crs") + crsBody)});
        const std::string geometry = "<resqml2:Geometry>" + ref("LocalCrs", crsUuid) +
                                     hdf5Array("Points", pointsType, "/points", "Coordinates") +
                                     geometryExtra + "</resqml2:Geometry>";
        all.push_back(
            {"obj_IjkGridRepresentation_g1.xml",
             xmlObject("IjkGridRepresentation", citation(title) + "<resqml2:Ni>" + std::to_string(ni) +
                                                    "</resqml2:Ni><resqml2:Nj>" + std::to_string(nj) +
                                                    "</resqml2:Nj><resqml2:Nk>" +
                                                    (nkText.empty() ? std::to_string(nk) : nkText) +
                                                    "</resqml2:Nk>" + gridExtra + geometry)});
        const std::string path = folder + "/" + stem + ".epc";
        writeZip(path, all);
        return path;
    }
};

// The error of importing the case written as <stem>.epc into the folder, with the package path
// written as "PKG"; "(no error)" when the import succeeds.
inline std::string importErrorOf(const ResqmlCase& c, const std::string& folder, const std::string& stem,
                                 const std::string& gridTitle = "") {
    const std::string path = c.write(folder, stem);
    try {
        zan::geo::GeoModel model;
        zan::geo::readResqmlModel(path, model, gridTitle);
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        if (message.rfind(path, 0) == 0) message.replace(0, path.size(), "PKG");
        return message;
    }
    return "(no error)";
}

}  // namespace zan::testing
