#pragma once

#include <fstream>
#include <string>

namespace tavix::bench {

// The process's peak resident set so far (VmHWM), in KiB; -1 when it cannot be read.
inline long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace tavix::bench
