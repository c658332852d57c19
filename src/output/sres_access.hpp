#pragma once
// Turns between the writer of a results file and its readers. The writer updates the file in
// place; a reader that opened it in the middle of an update would see half of it. Every update
// holds the writer's turn from opening the file to closing it, and every read holds a reader's turn
// from opening to closing, so a reader always sees the file as the last finished update left it.
// The turns are open-file-description locks on two bytes of the results file itself (advisory: no
// read or write of the file is affected), released when the holder closes them or ends, also
// when killed. A waiting writer goes first: readers that come after it wait until its update is
// done, so a stream of readers never holds the run up for longer than the reads already begun. A
// turn not had within 30 seconds (its holder stopped for good) is given up: the file is then used
// without it.
#include <string>

namespace zan {

class SresTurn {
  public:
    enum class Kind { Read, Write };
    // Waits for the turn on the file at `path` (at most 30 seconds). Without a turn to take (the file does
    // not exist or cannot be opened, or its file system keeps no locks) the holder goes on without one: what
    // follows then reports the file's own state.
    SresTurn(const std::string& path, Kind kind);
    ~SresTurn();
    SresTurn(const SresTurn&) = delete;
    SresTurn& operator=(const SresTurn&) = delete;

    // Whether the turn is held.
    bool held() const { return fd_ >= 0; }

  private:
    void release();
    int fd_ = -1;
};

}  // namespace zan
