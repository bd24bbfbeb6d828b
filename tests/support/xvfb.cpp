#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tltest {

Xvfb::Xvfb() {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("Xvfb: pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
        // Xvfb writes the display number to the descriptor of -displayfd once
        // it listens; its warnings about the keymap are of no interest. Without
        // -noreset the server resets whenever its last client leaves and turns
        // away whoever connects in that moment.
        ::close(ready[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        const std::string fd = std::to_string(ready[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{ready[0], POLLIN, 0};
        char c;
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || ::read(ready[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty() || number.back() != '\n') {
        stop();
        throw std::runtime_error("Xvfb did not start");
    }
    number.pop_back();
    display_ = ":" + number;
}

Xvfb::~Xvfb() { stop(); }

void Xvfb::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace tltest
