#include "sim/restart_session.hpp"

namespace zan {

void RestartSession::claim(const std::string& prefix) {
    if (prefix.empty()) return;
    outputLock = std::make_unique<OutputLock>(prefix);
    removeStaleTempFiles(prefix);
}

void RestartSession::release() {
    if (outputLock) outputLock->release();
}

const RestartFile& RestartSession::open(const std::string& path) {
    restartReader = std::make_unique<RestartFile>(path);
    return *restartReader;
}

bool RestartSession::warnOnce() {
    const bool first = !restartWarned;
    restartWarned = true;
    return first;
}

}  // namespace zan
