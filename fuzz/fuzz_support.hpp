#pragma once
// Shared pieces of the fuzz targets: the report of a finding, the expected errors, a private scratch
// folder per process, checked file writes and the seed-writing mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>  // mkdtemp
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace zan::fuzz {

// Stops the run so that libFuzzer keeps the input that led here.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Runs one call of the code under test. Its expected refusals are std::runtime_error (zan::DeckError
// among them), std::invalid_argument and std::bad_alloc; any other exception is a finding.
template <class Call>
void expectSuccessOrError(Call&& call) {
    try {
        call();
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
        finding(std::string("unexpected exception: ") + e.what());
    }
}

// A folder made by mkdtemp under TMPDIR (else /tmp) on first use and removed at exit.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zan-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) finding("cannot create a scratch folder from " + pattern);
        std::string made(name.data());
        static std::string removeAtExit = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return made;
    }();
    return folder;
}

// Writes the bytes as the whole file; a failed write or close ends the run, as the input was never
// tried.
inline void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) finding("cannot write " + path);
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) finding("cannot write " + path);
}

// When ZAN_FUZZ_WRITE_SEEDS names a folder, a target writes its own seed inputs there and the
// program exits instead of fuzzing; called from LLVMFuzzerInitialize.
inline void writeSeedsWhenAsked(void (*writeSeeds)(const std::string& dir)) {
    const char* dir = std::getenv("ZAN_FUZZ_WRITE_SEEDS");
    if (!dir || !*dir) return;
    writeSeeds(dir);
    std::exit(0);
}

inline void writeSeed(const std::string& dir, const std::string& name,
                      const std::vector<std::uint8_t>& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    writeBytes(dir + "/" + name, bytes.data(), bytes.size());
}

// Outcomes of the reads a target made, printed at exit for the campaign's summary.
struct Tally {
    const char* target;
    unsigned long inputs = 0, accepted = 0, refused = 0;
    explicit Tally(const char* name) : target(name) {}
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    ~Tally() {
        if (inputs > 0)
            std::fprintf(stderr,
                         "%s: %lu inputs, %lu reads: %lu accepted, %lu refused with a located message\n",
                         target, inputs, accepted + refused, accepted, refused);
    }
};

}  // namespace zan::fuzz
