#pragma once
// Unformatted ECLIPSE keyword files (EGRID, INIT, UNRST, SMSPEC, UNSMRY): an index of the keyword
// headers that grows with the file, so a run that is still writing can be followed, and typed reads
// of one keyword. No file handle stays open between operations.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace post::ecl {

struct Keyword {
    std::string name;         // trimmed
    std::string type;         // the 4 type characters as stored
    std::int64_t count = 0;   // element count of the header, sign-extended
    std::int64_t offset = 0;  // file offset of the first data record's leading marker
};

// Bytes per element of a 4-character type ("INTE" 4, "DOUB" 8, "CHAR" 8, "C0nn" nn, "MESS" 0).
int elementSize(const std::string& type);

class EclFile {
  public:
    std::string path;
    std::vector<Keyword> keywords;  // complete keywords found so far, in file order
    std::int64_t scanned = 0;       // where the next scan resumes
    bool notedCut = false;          // the bytes past the last whole keyword were reported

    // Scans at once. Throws "cannot open PATH" or "PATH is not an unformatted ECLIPSE file
    // (formatted files are not supported)".
    explicit EclFile(std::string path);
    static std::unique_ptr<EclFile> open(const std::string& path);

    // Indexes the keywords completed since the previous scan; returns the number of entries. Bytes
    // past the last whole keyword are reported once on standard error ("warning: ...").
    int scan();
    // Position of the (n+1)-th keyword called `name` (exact), or -1.
    int find(const std::string& name, int n = 0) const;

    // The values of one entry. Throw "cannot open PATH", or "PATH: keyword NAME ..." when the count is
    // negative or the data records are not there whole.
    std::vector<double> readDoubles(const Keyword& k) const;
    std::vector<int> readInts(const Keyword& k) const;
    std::vector<std::string> readStrings(const Keyword& k) const;
};

}  // namespace post::ecl
