// tablet: puts tablet messages into the job queue of a till database the way
// the network relay does: one `netjob` row per message, committed at once,
// its key drawn from the generator `netjobid` (the server's own print orders
// draw from the same generator, so keys never collide). Position lists of Z
// messages go into `splitt` first. Message bytes are stored as given: texts
// typed in a UTF-8 terminal arrive like a tablet's.
//
//   tablet <database> [options] [message ...]
//     --list <key> <row>   a `splitt` row for list <key>; <row> is
//                          artikelnummer;text;epreis;menge;ktext;aufpreis;pvariante
//                          (numbers with a decimal point)
//     --file <file>        messages from a file, one per line ('#' comments);
//                          a line "--list <key> <row>" is a list row
// List rows and messages go in in the order they are given, so a list is in
// place before the Z message that names it.
//     --wait <seconds>     wait until the server has taken every message
//     --pause <ms>         pause between messages (a waiter's pace)
//
// Exit code 0 when every message was inserted (and, with --wait, taken).
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        size_t next = s.find(sep, pos);
        if (next == std::string::npos) {
            out.push_back(s.substr(pos));
            return out;
        }
        out.push_back(s.substr(pos, next - pos));
        pos = next + 1;
    }
}

double number(const std::string& s) { return s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr); }

int usage() {
    std::fprintf(stderr,
                 "usage: tablet <database> [--list <key> <row>] [--file <file>] [--wait <seconds>] [--pause <ms>] [message ...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    db::Database database;
    database.set_name(argv[1]);
    // A message, or (with a key) a row of a position list.
    struct Item {
        std::optional<long long> list_key;
        std::string text;
    };
    std::vector<Item> items;
    const auto list_row = [&items](const std::string& key, const std::string& row) {
        items.push_back({std::atoll(key.c_str()), row});
    };
    int wait_seconds = 0;
    int pause_ms = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--list" && i + 2 < argc) {
            list_row(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (a == "--file" && i + 1 < argc) {
            std::ifstream in(argv[++i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "tablet: cannot read %s\n", argv[i]);
                return 1;
            }
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty() || line[0] == '#') continue;
                if (line.rfind("--list ", 0) == 0) {
                    const std::string rest = line.substr(7);
                    const size_t blank = rest.find(' ');
                    if (blank == std::string::npos) return usage();
                    list_row(rest.substr(0, blank), rest.substr(blank + 1));
                    continue;
                }
                items.push_back({std::nullopt, line});
            }
        } else if (a == "--wait" && i + 1 < argc) {
            wait_seconds = std::atoi(argv[++i]);
        } else if (a == "--pause" && i + 1 < argc) {
            pause_ms = std::atoi(argv[++i]);
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else {
            items.push_back({std::nullopt, a});
        }
    }
    std::vector<long long> keys;
    try {
        database.open();
        for (const auto& [list_key, m] : items) {
            if (list_key) {
                auto f = split(m, ';');
                f.resize(7);
                database.execute(
                    "insert into splitt (jobid, artikelnummer, text, epreis, menge, ktext, aufpreis, pvariante) "
                    "values (:jobid, :artikelnummer, :text, :epreis, :menge, :ktext, :aufpreis, :pvariante)",
                    {{"jobid", *list_key}, {"artikelnummer", f[0]}, {"text", f[1]}, {"epreis", number(f[2])},
                     {"menge", number(f[3])}, {"ktext", f[4]}, {"aufpreis", number(f[5])},
                     {"pvariante", std::atoll(f[6].c_str())}});
                database.commit();
                continue;
            }
            const long long key = database.generator("netjobid");
            database.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)", {{"jobid", key}, {"puffer", m}});
            database.commit();
            keys.push_back(key);
            std::printf("tablet: job %lld  %s\n", key, m.c_str());
            if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        }
        if (wait_seconds > 0 && !keys.empty()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
            for (;;) {
                database.commit();
                const double left = database.scalar("select count(*) anzahl from netjob where jobid <= :jobid",
                                                    {{"jobid", keys.back()}}, "anzahl");
                if (left == 0) break;
                if (std::chrono::steady_clock::now() > deadline) {
                    std::fprintf(stderr, "tablet: %g message(s) still waiting after %d s\n", left, wait_seconds);
                    return 1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablet: %s\n", e.what());
        return 1;
    }
    return 0;
}
