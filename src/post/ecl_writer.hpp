#pragma once
// Writes a result case as ECLIPSE-format unformatted files (EGRID, INIT, UNRST, SMSPEC, UNSMRY) in
// METRIC units, for ECLIPSE tools and OPM's readers. The case's values are converted from the units
// it records; a value whose unit is not known is written as it is, with a warning.
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "post/result_case.hpp"

namespace post::ecl {

// The keyword written for a property name (DENW is WAT_DEN ...), at most 8 characters.
std::string eclipseKeyword(const std::string& name);

// Opens `path` for binary writing, truncating it; throws "cannot write PATH".
void openOutput(std::ofstream& out, const std::string& path);
void writeKeywordHeader(std::ostream& out, const std::string& name, std::int64_t count,
                        const std::string& type);
void writeInte(std::ostream& out, const std::string& name, const std::vector<std::int32_t>& values);
void writeReal(std::ostream& out, const std::string& name, const std::vector<float>& values);
void writeDoub(std::ostream& out, const std::string& name, const std::vector<double>& values);
void writeLogi(std::ostream& out, const std::string& name, const std::vector<bool>& values);
void writeChar(std::ostream& out, const std::string& name, const std::vector<std::string>& values);
void writeMess(std::ostream& out, const std::string& name);

// The 411 INTEHEAD items at `days` after 1 January 2000 (a calendar of 365.25-day years, no leap days).
std::vector<std::int32_t> makeInteHead(const ResultCase& rc, std::int32_t nactiv, double days);
// The values of the active cells, in the list's order, as floats.
std::vector<float> gatherActive(const std::vector<std::int32_t>& active, const std::vector<double>& values);

// The files a case written under `base` consists of: BASE.EGRID, .INIT, .UNRST, .SMSPEC, .UNSMRY.
std::vector<std::string> eclipseCaseFiles(const std::string& base);

// Writes BASE.EGRID, .INIT, .UNRST and, when the case has summary rows, .SMSPEC and .UNSMRY. Unit
// warnings go to `warnings`. Throws "cannot write PATH..." when a file cannot be created or written,
// and OutputOverInput before writing anything when one of those files is a file the case is read
// from.
void writeEclipseCase(ResultCase& rc, const std::string& base, std::ostream& warnings);
void writeEclipseCase(ResultCase& rc, const std::string& base);

}  // namespace post::ecl
