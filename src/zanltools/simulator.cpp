#include "zanltools/simulator.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "zanl/translator.hpp"

extern char** environ;

namespace zan::zanl {

namespace fs = std::filesystem;

std::string simulatorPath() {
    if (const char* set = std::getenv("ZANSIM"); set != nullptr && *set != '\0') return set;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : pathUtf8(self.parent_path() / "zansim");
}

fs::path privateFolder(const std::string& prefix) {
    std::string pattern = pathUtf8(fs::temp_directory_path() / (prefix + "XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a work folder " + pattern + ": " + std::strerror(errno));
    return fs::absolute(pathFromUtf8(pattern));
}

ChildRun runChild(const std::string& program, const Strings& arguments, const fs::path& log) {
    ChildRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        run.startError = "cannot start " + program + ": " + std::strerror(started);
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            run.startError = std::string("cannot wait for ") + program + ": " + std::strerror(errno);
            return run;
        }
    run.signalled = WIFSIGNALED(status);
    run.code = run.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    try {
        run.log = readTextFile(log).substr(0, 100000);
    } catch (const std::runtime_error&) {
    }
    return run;
}

std::string studyLocations(const std::string& text, const std::string& deck, const std::string& study,
                           const std::vector<std::int32_t>& sources) {
    const std::string head = deck + ":";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(head); !deck.empty() && at != std::string::npos;
         at = text.find(head, from)) {
        std::size_t end = at + head.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const std::string digits = text.substr(at + head.size(), end - at - head.size());
        out += text.substr(from, at - from);
        if (digits.empty() || digits.size() > 9 || end >= text.size() || text[end] != ':') {
            out += study + ":";  // the deck as a whole: the study
            from = at + head.size();
            continue;
        }
        const std::size_t line = std::stoul(digits);
        const std::int32_t source = line >= 1 && line <= sources.size() ? sources[line - 1] : 0;
        out += source > 0 ? study + ":" + std::to_string(source) + ":"
                          : study + ": line " + digits + " of its deck (zanl show " + study + "):";
        from = end + 1;
    }
    return out + text.substr(from);
}

}  // namespace zan::zanl
