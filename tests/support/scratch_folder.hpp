#pragma once
// A test fixture with a scratch folder of its own for every test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace zan::testing {

// The whole content of a file, empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScratchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("zan_" + std::string(info->test_suite_name()) + "_" +
                   std::to_string(std::random_device{}()) + "_" + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes `content` to `name` in the scratch folder (nothing when absent) and returns the path.
    std::string file(const std::string& name, const std::optional<std::string>& content) const {
        const std::filesystem::path path = folder_ / name;
        if (content) {
            std::ofstream out(path, std::ios::binary);
            out << *content;
        }
        return path.string();
    }

    std::filesystem::path folder_;
};

}  // namespace zan::testing
