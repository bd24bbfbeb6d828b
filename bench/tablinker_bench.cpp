// tablinker_bench: the real tablinker binary, headless, fed by a relay.
// Creates a demo database in a temporary working directory (printers mapped
// to files), measures the reference (single-row insert + commit into
// `logbuch`, on the same engine and file, in the same run), starts the
// binary and reports:
//
//   backlog  N messages that reach the running server at once (the relay's
//            rows of a busy minute, committed together here): messages per
//            second from the first booked to the last, and the ratio to the
//            reference;
//   live     N more messages inserted while the server runs: the latency
//            from each insert to its booking (the row gone from `netjob`;
//            the one-second poll is part of it);
//   idle     page fetches of the server's attachment per idle poll and its
//            CPU share, RSS after each phase, and `fbstat -h` at the end.
//
//   receipt  with --receipt P: N/4 free positions onto an empty receipt and
//            onto one that already holds P open positions, each as a
//            backlog; the ratio of the two rates.
//
//   tablinker_bench BINARY [N] [--mix] [--receipt P] [--old-schema]
//
// Messages are D bookings on tables 1-5, each with its own waiter; --mix
// adds per table after every three bookings a kitchen round (B) and a bill
// (R) that frees the table. --old-schema leaves out the server's own
// indexes (a binary from before them does not add them).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "ledger/schema_indexes.h"
#include "tests/support/fixture.h"
#include "tests/support/server_process.h"
#include "tools/dev_data.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::vector<std::string> messages(int n, bool mix) {
    std::vector<std::string> out;
    const char* articles[] = {"11", "40", "50", "4", "30", "60"};
    for (int i = 0; static_cast<int>(out.size()) < n; ++i) {
        const int table = 1 + i % 5;
        const std::string t = std::to_string(table), w = std::to_string(1 + (table - 1) % 3);
        out.push_back("D;" + t + ";1;" + articles[i % 6] + ";" + w);
        if (mix && (i / 5) % 3 == 2) {
            out.push_back("B;" + t + ";;;" + w);
            out.push_back("R;" + t + ";;0,00;" + w + ";0");
        }
    }
    out.resize(n);
    return out;
}

long long count(db::Database& db, const std::string& sql) {
    db.commit();
    return static_cast<long long>(db.scalar(sql, {}, "anzahl"));
}

// Resident set and CPU seconds of a process, from /proc.
long rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long long page_fetches_of_others(db::Database& db) {
    db.commit();
    auto r = db.query_first(
        "select sum(i.mon$page_fetches) anzahl from mon$attachments a join mon$io_stats i on i.mon$stat_id = "
        "a.mon$stat_id where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0");
    return r ? r->integer("anzahl") : 0;
}

std::string header_figures(const std::string& path) {
    const std::string cmd = "fbstat -h " + path + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) {
            const std::string l = buf;
            for (const char* key : {"Oldest transaction", "Oldest active", "Oldest snapshot", "Next transaction"})
                if (l.find(key) != std::string::npos) out += "  " + l.substr(l.find_first_not_of(" \t"));
        }
        ::pclose(p);
    }
    return out.empty() ? "  (fbstat -h gave nothing)\n" : out;
}

// Inserts all messages in one transaction and waits until the server has
// booked them; messages per second from the first booked to the last.
double backlog_rate(db::Database& relay, tltest::ServerProcess& server, const std::vector<std::string>& batch) {
    for (const auto& m : batch)
        relay.execute("insert into netjob (jobid, puffer) values (next value for netjobid, :puffer)", {{"puffer", m}});
    relay.commit();
    const long long n = static_cast<long long>(batch.size());
    const auto t0 = Clock::now();
    Clock::time_point first{};
    for (;;) {
        const long long left = count(relay, "select count(*) anzahl from netjob");
        if (left < n && first == Clock::time_point{}) first = Clock::now();
        if (left == 0) break;
        if (!server.running() || seconds_since(t0) > 1800)
            throw std::runtime_error("server ended or stalled with " + std::to_string(left) + " left\n" + server.err());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return (n - 1) / std::max(std::chrono::duration<double>(Clock::now() - first).count(), 1e-6);
}

std::vector<std::string> free_positions(int table, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("F;" + std::to_string(table) + ";1;Position " + std::to_string(i) + ";1;1.00;1");
    return out;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tablinker_bench BINARY [N] [--mix]\n");
        return 2;
    }
    const fs::path binary = fs::absolute(argv[1]);
    int n = 2000, receipt = 0;
    bool mix = false, old_schema = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mix") == 0) mix = true;
        else if (std::strcmp(argv[i], "--old-schema") == 0) old_schema = true;
        else if (std::strcmp(argv[i], "--receipt") == 0 && i + 1 < argc) receipt = std::atoi(argv[++i]);
        else n = std::max(10, std::atoi(argv[i]));
    }
    tltest::TempDir dir, runtime;
    const std::string path = (dir / "korvex.fdb").string();
    try {
        tl::devdata::create_database(path, true);
        tl::devdata::write_demo_station_files(dir.path().string());
        db::Database relay;
        relay.set_name(path);
        relay.open();
        if (old_schema)
            for (const auto& index : tl::server_indexes()) relay.execute_script(std::string("drop index ") + index.name);

        // Reference: what the engine and the disk allow one writer.
        const int ref_n = std::max(200, n / 4);
        auto t0 = Clock::now();
        for (int i = 0; i < ref_n; ++i) {
            relay.execute("insert into logbuch (datum, bearbeiter, text) values (current_timestamp, 'bench', :t)",
                          {{"t", "Referenz " + std::to_string(i)}});
            relay.commit();
        }
        const double ref_rate = ref_n / seconds_since(t0);
        std::printf("reference: single-row insert + commit: %.0f /s\n", ref_rate);

        tltest::ServerProcess server(binary, dir.path(), runtime.path() / "run", "server");
        const auto started = Clock::now();
        while (count(relay, "select count(*) anzahl from logbuch where text starting with 'Start PDA-Server'") == 0) {
            if (!server.running() || seconds_since(started) > 120) throw std::runtime_error("no start\n" + server.err());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double rate = backlog_rate(relay, server, messages(n, mix));
        std::printf("backlog: %d %s messages: %.0f messages/s = %.2f of the reference; RSS %ld kB\n", n,
                    mix ? "D/B/R" : "D", rate, rate / ref_rate, rss_kb(server.pid()));

        if (receipt > 0) {
            backlog_rate(relay, server, free_positions(11, receipt));
            const double empty = backlog_rate(relay, server, free_positions(12, n / 4));
            const double full = backlog_rate(relay, server, free_positions(11, n / 4));
            std::printf("receipt: %.0f /s onto an empty receipt, %.0f /s onto one of %d positions: %.2f\n", empty, full,
                        receipt, full / empty);
        }

        // Live: the relay inserts while the server runs; a second attachment
        // sees each row go.
        const auto live = messages(n, mix);
        std::map<long long, Clock::time_point> inserted;
        std::mutex m;
        std::atomic<bool> done{false};
        std::vector<double> latency;
        std::thread watcher([&] {
            db::Database watch;
            watch.set_name(path);
            watch.open();
            std::set<long long> waiting;
            while (true) {
                const bool finished = done.load();
                watch.commit();
                std::set<long long> present;
                for (const auto& r : watch.query("select jobid from netjob")) present.insert(r.integer("jobid"));
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(m);
                for (auto it = inserted.begin(); it != inserted.end();) {
                    if (!present.count(it->first)) {
                        latency.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
                        it = inserted.erase(it);
                    } else {
                        ++it;
                    }
                }
                if (finished && inserted.empty()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto live0 = Clock::now();
        for (const auto& msg : live) {
            const long long key = relay.generator("netjobid");
            relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)", {{"jobid", key}, {"puffer", msg}});
            relay.commit();
            std::lock_guard<std::mutex> lock(m);
            inserted[key] = Clock::now();
        }
        done = true;
        watcher.join();
        const double live_s = seconds_since(live0);
        std::printf("live: %d messages in %.2f s (%.0f /s); insert -> booked: median %.0f ms, 90%% %.0f ms, max %.0f ms; RSS %ld kB\n",
                    n, live_s, n / live_s, percentile(latency, 0.5), percentile(latency, 0.9), percentile(latency, 1.0),
                    rss_kb(server.pid()));

        // Idle: five polls with nothing to do.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const long long fetches0 = page_fetches_of_others(relay);
        const double cpu0 = cpu_seconds(server.pid());
        const auto idle0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double idle_s = seconds_since(idle0);
        const double cpu = cpu_seconds(server.pid()) - cpu0;
        const long long fetches = page_fetches_of_others(relay) - fetches0;
        std::printf("idle: %.0f page fetches per second (a job-queue poll and a service poll), CPU %.2f %% of one core; RSS %ld kB\n", fetches / idle_s,
                    100 * cpu / idle_s, rss_kb(server.pid()));
        relay.close();
        server.signal(SIGTERM);
        server.wait(30);
        std::printf("fbstat -h at the end:\n%s", header_figures(path).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablinker_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
