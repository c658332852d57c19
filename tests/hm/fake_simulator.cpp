// A stand-in simulator for the run tests. "--echo ARGS..." prints each argument in brackets; otherwise
// it is called as "SIM DECK --out PREFIX --threads N ..." and acts on the deck's "MODE" line: ok writes
// PREFIX_summary.csv from the deck's "VALUE" and two extra outputs, boom fails with an ERROR line,
// segv crashes, hang sleeps. "NOISE A" adds up to A times a hash of VALUE and the time (a rough response);
// "KILLONCE PATH" kills the run by SIGKILL when it is the first to create PATH, "KILLABOVE X" every
// run whose value is above X (a run ended from outside), "SLEEP S" sleeps S seconds before its
// summary (a run that lasts). Every run first lists its open descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void listDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    const int own = dirfd(dir);
    std::printf("fds:");
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) std::printf(" %d", fd);
    }
    std::printf("\n");
    closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    listDescriptors();
    if (argc >= 2 && std::string(argv[1]) == "--echo") {
        for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
        return 0;
    }
    if (argc < 4) return 5;
    std::ifstream deck(argv[1]);
    std::string line, mode, killOnce;
    double value = 0, noise = 0, killAbove = HUGE_VAL, pause = 0;
    while (std::getline(deck, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "MODE") words >> mode;
        if (word == "VALUE") words >> value;
        if (word == "NOISE") words >> noise;
        if (word == "KILLONCE") words >> killOnce;
        if (word == "KILLABOVE") words >> killAbove;
        if (word == "SLEEP") words >> pause;
    }
    const std::string prefix = argv[3];
    std::fflush(stdout);
    if (mode == "boom") {
        std::fprintf(stderr, "note: ERROR-free line\nERROR boom\n");
        return 2;
    }
    if (mode == "segv") kill(getpid(), SIGSEGV);
    if (value > killAbove) kill(getpid(), SIGKILL);
    if (!killOnce.empty()) {
        const int marker = open(killOnce.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (marker >= 0) kill(getpid(), SIGKILL);
    }

    if (pause > 0) usleep(static_cast<useconds_t>(std::min(pause, 600.0) * 1e6));
    if (mode == "hang") {
        sleep(30);
        return 0;
    }
    std::ofstream summary(prefix + "_summary.csv");
    summary << "TIME_DAYS,QO\n";
    for (int t = 0; t <= 30; t += 10) {
        // A hash of the value and the time: as rough as a response that jumps with a step count.
        const double hash = std::sin(value * 12.9898 + t * 78.233) * 43758.5453;
        summary << t << "," << value + noise * (2 * (hash - std::floor(hash)) - 1) << "\n";
    }
    std::ofstream(prefix + ".extra") << "extra output\n";
    mkdir((prefix + "_restart").c_str(), 0755);
    std::ofstream(prefix + "_restart/step1") << "x\n";
    return 0;
}
