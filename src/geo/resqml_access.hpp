#pragma once
// Access to RESQML data objects: namespace-blind element accessors, arrays written inline or stored
// in HDF5 datasets, and the mapping of property kinds and units to deck arrays in SI.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "geo/epc_package.hpp"

namespace zan::geo {

// Element accessors compare local names (the part after the first ":"); a null node gives a null
// node, "", an empty list or 0.0.
std::string xsiType(pugi::xml_node element);
pugi::xml_node child(pugi::xml_node element, const char* name);
pugi::xml_node childPath(pugi::xml_node element, std::initializer_list<const char*> names);
std::vector<pugi::xml_node> children(pugi::xml_node element, const char* name);
std::string nodeText(pugi::xml_node element);
double childDouble(pugi::xml_node element, const char* name);
std::string lower(std::string text);

// The values of a RESQML array element (HDF5, constant or lattice array). `expected` 0 accepts any
// count up to `limit`; otherwise the count must equal `expected`. Counts are checked before
// anything is allocated.
std::vector<double> readArray(EpcPackage& package, pugi::xml_node element, std::size_t expected,
                              const std::string& label, std::size_t limit = static_cast<std::size_t>(-1));

// The deck array a RESQML property is stored as, the factor of its values to SI, and whether it
// holds integers.
struct PropertyMapping {
    std::string keyword;
    double factor = 1.0;
    bool integer = false;
};

PropertyMapping mapPropertyKind(const std::string& title, const std::string& kind, const std::string& facet,
                                const std::string& unit, bool integer);

// Metres per unit of a coordinate reference system's length unit; fails for unknown units.
double lengthUnitFactor(std::string unit);

}  // namespace zan::geo
