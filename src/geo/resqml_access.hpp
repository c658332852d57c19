#pragma once
// Access to RESQML data objects: namespace-blind element accessors, arrays written inline or stored
// in HDF5 datasets, and the mapping of property kinds and units to deck arrays in SI.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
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
std::string lower(std::string text);

// Where an element of one of the package's parsed objects sits, for messages: "<package>: <part>:<line>"
// ("<package>" for a node outside them).
std::string locationOf(EpcPackage& package, pugi::xml_node element);
// The whole text of child `name` of `parent` as a decimal integer within [least, most]. Throws
// "<location>: <name> '<text>' is not a whole number", "... is outside <least> to <most>" or
// "<location of parent>: <parent> has no <name>".
std::int64_t integerChild(EpcPackage& package, pugi::xml_node parent, const char* name, std::int64_t least,
                          std::int64_t most);
// The whole text of child `name` of `parent` as a finite real; `fallback` when the child is absent or
// empty. `nanAllowed` also takes "NaN" (a null value). Throws "<location>: <name> '<text>' is not a
// finite number" (or, without a fallback, "... has no <name>" when absent).
double realChild(EpcPackage& package, pugi::xml_node parent, const char* name,
                 std::optional<double> fallback = std::nullopt, bool nanAllowed = false);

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
