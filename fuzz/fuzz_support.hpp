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

// The location class of an error message: "line" for "<file>:<line>: ..." (or "end of input: ..."),
// "file" for "<file>: ..." naming the file given, "none" otherwise.
inline const char* locationOf(const std::string& message, const std::string& file) {
    if (message.rfind("end of input: ", 0) == 0) return "line";
    for (std::size_t colon = message.find(':'); colon != std::string::npos;
         colon = message.find(':', colon + 1)) {
        std::size_t digits = colon + 1;
        while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9') ++digits;
        if (digits > colon + 1 && message.compare(digits, 2, ": ") == 0 && message.find('\n') > colon)
            return "line";
    }
    return message.rfind(file + ": ", 0) == 0 ? "file" : "none";
}

// For readers whose every size is checked before memory is taken: like expectSuccessOrError, but
// std::bad_alloc is a finding too. When ZAN_FUZZ_TALLY names a file, one line per call is appended
// to it (the label, "ok" or the location class of the error, and the message's first 160 bytes),
// for a campaign's table of located and unlocated errors.
template <class Call>
void expectCheckedResult(const char* label, const std::string& file, Call&& call) {
    std::string outcome = "ok", message;
    try {
        call();
    } catch (const std::bad_alloc&) {
        finding(std::string(label) + ": std::bad_alloc: a size from the input was not checked");
    } catch (const std::runtime_error& e) {
        message = e.what();
    } catch (const std::invalid_argument& e) {
        message = e.what();
    } catch (const std::exception& e) {
        finding(std::string(label) + ": unexpected exception: " + e.what());
    }
    if (!message.empty()) outcome = locationOf(message, file);
    static const char* tally = std::getenv("ZAN_FUZZ_TALLY");
    if (tally == nullptr || *tally == '\0') return;
    if (std::FILE* out = std::fopen(tally, "a")) {
        std::string shown = message.substr(0, 160);
        for (char& c : shown)
            if (c == '\n' || c == '\t') c = ' ';
        std::fprintf(out, "%s\t%s\t%s\n", label, outcome.c_str(), shown.c_str());
        std::fclose(out);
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

// For targets whose first input byte picks options: writes the other bytes as the whole file at
// `path`; false for an empty input, which has no option byte.
inline bool writeAfterOptionByte(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    writeBytes(path, data + 1, size - 1);
    return true;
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

// Defines the target's LLVMFuzzerInitialize: the seed-writing mode with `writeSeeds`.
#define ZAN_FUZZ_SEEDS(writeSeeds)                       \
    extern "C" int LLVMFuzzerInitialize(int*, char***) { \
        zan::fuzz::writeSeedsWhenAsked(writeSeeds);      \
        return 0;                                        \
    }
