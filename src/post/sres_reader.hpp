#pragma once
// Reader of the suite's HDF5 results file. Every operation opens the file read-only without file
// locking, reads what it needs and closes it, so a file that the simulator is still writing can be
// followed. Every size and index read from the file is checked before use.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "post/result_case.hpp"

namespace post {

// How long the opening of a results file waits between attempts; tests shorten it.
void setOpenRetryDelayMs(int milliseconds);

bool h5Exists(std::int64_t location, const std::string& path);
// A dataset's values in storage order. `columns` 0: a list, stored with one dimension; k > 0: a
// table of rows of k values. Another shape, or integers read as reals and reals as integers, is
// read all the same and said once per file and dataset on standard error ("warning: ...").
std::vector<double> h5ReadDoubles(std::int64_t location, const std::string& name, int columns = 0);
std::vector<std::int32_t> h5ReadInts(std::int64_t location, const std::string& name, int columns = 0);
std::string h5ReadString(std::int64_t object, const std::string& attribute);
std::vector<std::string> h5ListGroup(std::int64_t location, const std::string& path);
std::vector<std::string> splitLines(const std::string& text);

class SresReader : public Reader {
  public:
    explicit SresReader(std::string path) : path_(std::move(path)) {}
    void load(ResultCase& rc) override;
    std::vector<double> readArray(const std::string& name, bool isStatic, int step) override;
    bool refresh(ResultCase& rc) override;
    std::vector<double> readLgrArray(const PropertyInfo& info, bool isStatic, int step) override;

  private:
    void readSteps(std::int64_t file, ResultCase& rc);
    void readSummary(std::int64_t file, ResultCase& rc);
    // Whether the run that wrote the file finished it: the run mark when there is one, else (files of
    // older writers) whether the steps and the summary rows are whole.
    void readRunState(std::int64_t file, ResultCase& rc);
    std::string path_;
    bool summaryCut_ = false;       // the summary's times and values are not whole rows
    std::set<std::string> warned_;  // notes already given for this file
};

}  // namespace post
