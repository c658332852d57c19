#pragma once
// A private folder under /tmp for the files of one test, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class TempFolder {
  public:
    TempFolder() {
        char name[] = "/tmp/zan_designer_XXXXXX";
        if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `text` to the file `rel` inside the folder (creating its folders); gives its path.
    std::string write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream out(path_ / rel, std::ios::binary);
        out << text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + (path_ / rel).string());
        return (path_ / rel).string();
    }

  private:
    std::filesystem::path path_;
};
