// signhost: a stand-in for the fiscal signing service of the till. The
// store server starts it in its working directory (with no arguments) when
// the signing unit is active; it then signs the work of table `job` as
// sign_service.h describes, until it is stopped or its database file is
// gone, or once the store server that started it has ended (its instance
// lock tablinker.lock, in $XDG_RUNTIME_DIR or the temporary directory, is
// no longer held for a few seconds; a service started by hand without a
// server keeps running). Files of the working directory: signhost.key (the unit's key pair,
// created on first start), signhost.state (transaction number and signature
// counter), signhost.conf (optional key=value lines: delay_ms, error,
// silent), tablinker.conf (db.password).
//
//   signhost [--db NAME] [--delay MS] [--error CODE] [--silent] [--once]
//   signhost --verify "QR CONTENT" [--key PUBLIC_KEY]
//
// --verify checks the twelve fields of a receipt's QR code: the signature
// (field 11) must be one of fields 1-10 under the public key, and the key
// in field 12 must be the unit's (--key, else the key of signhost.key in
// the working directory). Exit code 0 when genuine, 1 when not, 2 when the
// content is no fiscal QR content.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/config.h"
#include "core/win1252.h"
#include "tools/signhost/sign_service.h"
#include "tools/signhost/signing_unit.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

// Texts of this program are Windows-1252 like the till's; a terminal wants UTF-8.
void say(const std::string& text) { std::puts(tl::win1252_to_utf8(text).c_str()); }

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int verify(const std::string& content, std::string key) {
    const auto fields = signhost::split_qr_content(content);
    if (!fields) {
        say("kein TSE-QR-Inhalt (zwölf Felder erwartet)");
        return 2;
    }
    if (key.empty() && fs::exists("signhost.key")) key = signhost::SigningUnit("signhost.key").public_key();
    if (key.empty()) key = fields->public_key;
    if (fields->public_key != key) {
        say("Signatur ungültig: fremder öffentlicher Schlüssel");
        return 1;
    }
    if (!signhost::verify_signature(fields->message, fields->signature, key)) {
        say("Signatur ungültig");
        return 1;
    }
    say("Signatur gültig");
    return 0;
}

fs::path instance_lock_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime && *runtime && fs::is_directory(runtime, ec)) return fs::path(runtime) / "tablinker.lock";
    return fs::temp_directory_path() / "tablinker.lock";
}

// Whether a process holds an flock on the file, read from /proc/locks
// ("1: FLOCK  ADVISORY  WRITE 4711 08:01:393219 0 EOF") without touching
// the lock, so a server starting just now never finds it taken.
bool lock_held(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
        if (line.find("FLOCK") != std::string::npos && line.find(id) != std::string::npos) return true;
    return false;
}

bool local_file_gone(const std::string& name) {
    if (name.find(':') != std::string::npos) return false;  // host:path
    std::error_code ec;
    return !fs::exists(name, ec);
}

}  // namespace

int main(int argc, char** argv) {
    std::string db_name = (fs::current_path() / "korvex.fdb").string();
    std::string verify_content, key;
    bool verify_mode = false, once = false;
    signhost::ServiceOptions options = signhost::read_options(tl::load_config("signhost.conf", {"delay_ms", "error", "silent"}));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--verify" && has_value) {
            verify_mode = true;
            verify_content = argv[++i];
        } else if (a == "--key" && has_value) {
            key = argv[++i];
        } else if (a == "--db" && has_value) {
            db_name = argv[++i];
        } else if (a == "--delay" && has_value) {
            options.delay_ms = std::atoll(argv[++i]);
        } else if (a == "--error" && has_value) {
            options.error_code = std::atoll(argv[++i]);
        } else if (a == "--silent") {
            options.silent = true;
        } else if (a == "--once") {
            once = true;
        } else {
            std::fprintf(stderr, "signhost: unbekannte Option %s\n", a.c_str());
            return 2;
        }
    }
    try {
        if (verify_mode) return verify(verify_content, key);

        std::signal(SIGTERM, on_signal);
        std::signal(SIGINT, on_signal);
        const tl::Config conf = tl::load_config("tablinker.conf", {"db.password"});
        signhost::SigningUnit unit("signhost.key");
        db::Database db;
        db.set_name(db_name);
        db.set_login({"SYSDBA", conf.get("db.password", "masterkey")});
        db.open();
        signhost::SignService service(db, unit, "signhost.state", options);
        service.publish_identity();
        const fs::path lock = instance_lock_path();
        bool server_seen = false;
        int rounds_without_server = 0;
        while (!stop_requested) {
            service.run_once(now_ms());
            if (once) break;
            for (int i = 0; i < 4 && !stop_requested; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (local_file_gone(db_name)) break;
            const bool server = lock_held(lock);
            server_seen = server_seen || server;
            rounds_without_server = server ? 0 : rounds_without_server + 1;
            if (server_seen && rounds_without_server >= 25) break;  // 5 seconds
        }
        db.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "signhost: %s\n", e.what());
        return 1;
    }
    return 0;
}
