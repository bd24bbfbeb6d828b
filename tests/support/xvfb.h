// A virtual X server (Xvfb) of a test's own. The server chooses a free
// display number itself and reports it once it accepts connections, so two
// tests running side by side never meet on one display. The destructor ends
// the server.
#pragma once

#include <sys/types.h>

#include <string>

namespace tltest {

class Xvfb {
public:
    // Starts the server; throws std::runtime_error when it is not ready
    // within 30 seconds.
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":<number>", for DISPLAY and XOpenDisplay.
    const std::string& display() const { return display_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tltest
