// zvt_terminal: the card-terminal simulator as a program for the demo and
// for trying the till by hand. It listens on 127.0.0.1 and writes what it
// receives, sends and prints to standard output until it is stopped.
//
//   zvt_terminal --port 20007 [--card 05|06|0A] [--abort-amount 13,13]
//                [--split] [--coalesce]
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "tools/zvt_simulator.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    tl::sim::Options o;
    int port = 20007;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--port" && has_value) port = std::atoi(argv[++i]);
        else if (a == "--card" && has_value) o.card_type = argv[++i];
        else if (a == "--abort-amount" && has_value) o.abort_amount = argv[++i];
        else if (a == "--split") o.split_writes = true;
        else if (a == "--coalesce") o.coalesce = true;
        else {
            std::cerr << "zvt_terminal: unbekannte Option " << a << "\n";
            return 2;
        }
    }
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    try {
        tl::sim::TerminalSimulator sim(o, static_cast<std::uint16_t>(port));
        std::mutex out;
        sim.on_log = [&out](const std::string& line) {
            std::lock_guard lock(out);
            std::cout << "EC-Simulator " << line << std::endl;
        };
        std::cout << "EC-Simulator lauscht auf 127.0.0.1:" << sim.port() << std::endl;
        while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
        std::cerr << "zvt_terminal: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
