#include "app/startup.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue.h"

namespace tl {

namespace {

// X_OK is checked against the real user; the error_code overload makes a missing path give false
// instead of throwing.
bool is_executable_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// The first executable match in PATH order wins; empty PATH entries are skipped rather than taken
// as the current directory, and no PATH gives nullopt.
std::optional<fs::path> find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        if (is_executable_file(fs::path(dir) / name)) return fs::path(dir) / name;
    }
    return std::nullopt;
}

// The order is workdir/name, then workdir/name.exe, then PATH.
std::optional<fs::path> locate_sibling(const fs::path& workdir, const std::string& name) {
    for (const auto& candidate : {workdir / name, workdir / (name + ".exe")})
        if (is_executable_file(candidate)) return candidate;
    return find_in_path(name);
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const fs::path& file) {
    // The file is created with mode 0600 when missing; a failed open also gives nullptr, which
    // looks the same as a lock that is held.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // LOCK_NB fails at once instead of waiting; the descriptor is closed so a refused lock leaks
    // nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

// Closing the only descriptor releases the flock; the lock file stays on disk.
InstanceLock::~InstanceLock() { ::close(fd_); }

fs::path instance_lock_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // An empty or non-directory XDG_RUNTIME_DIR falls back to the temporary directory.
    if (runtime && *runtime && fs::is_directory(runtime, ec)) return fs::path(runtime) / "tablinker.lock";
    return fs::temp_directory_path() / "tablinker.lock";
}

// Binary mode keeps each CR, so the loop below sees every line end.
std::optional<std::vector<std::string>> read_text_lines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            cur += c;
            continue;
        }
        // "a\r\nb\rc\n" gives "a", "b", "c": CR LF counts as one end, and a lone CR or LF ends a
        // line too.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines.push_back(std::move(cur));
        cur.clear();
    }
    // A final line without an end is kept only when non-empty, so an empty file gives an empty
    // vector, not nullopt.
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

// n below 1 or past the last line gives the empty text.
std::string line_at(const std::vector<std::string>& lines, int n) {
    return n >= 1 && n <= static_cast<int>(lines.size()) ? lines[n - 1] : std::string();
}

bool local_mode(const std::vector<std::string>& angebot) { return line_at(angebot, 8) == "0"; }

std::string database_name(const std::vector<std::string>& angebot, const fs::path& workdir, bool nolocalhost) {
    const std::string mode = line_at(angebot, 8);
    if (mode == "1") {
        const std::string dir = line_at(angebot, 6);
        const char* sep = !dir.empty() && dir[0] == '/' ? "/" : "\\";
        return line_at(angebot, 7) + "/3050:" + dir + sep + "korvex.fdb";
    }
    if (mode == "0") {
        const std::string file = (workdir / "korvex.fdb").string();
        return nolocalhost ? file : "localhost:" + file;
    }
    return {};
}

std::string missing_database_message() {
    // Lines are separated by CR here, unlike the LF of the connection message.
    return "Die Datenbank wurde nicht gefunden.\rDie Datei korvex.fdb muss sich im aktuellen\r"
           "Korvex-Verzeichnis befinden, das ist nicht der Fall !\r\rAm besten installieren Sie die Software neu !";
}

std::string connection_failure_message(const std::string& database_name) {
    auto t = [](int n) { return catalogue_text(n); };
    // Catalogue texts and fixed lines joined with LF, with the database name last.
    return t(695) + "\n" + "\n" + t(696) + "\n" + "\n" + "- " + t(697) + "\n" + "- " + t(698) + "\n" + "- " + t(699) +
           "\n" + "- ein Firewall blockiert Port 3050" + "\n" + "- " + t(700) + "\n" + "\n" + t(701) + " " +
           database_name;
}

std::string unwired_message(const std::vector<std::string>& places) {
    std::string text = "Start abgebrochen, nicht angeschlossen:";
    for (const auto& p : places) text += "\n- " + p;
    return text;
}

bool start_sibling(const fs::path& workdir, const std::string& name) {
    const auto program = locate_sibling(workdir, name);
    if (!program) return false;
    // Double fork: the sibling belongs to no one and never becomes a zombie
    // of the server; it runs in its own session so a Ctrl+C on the server's
    // terminal does not reach it.
    const pid_t child = ::fork();
    // A failed first fork reports false, the same as a program that was not found.
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        // The intermediate child exits at once, so the grandchild is reparented and waitpid below
        // returns quickly.
        if (::fork() != 0) ::_exit(0);
        // A failed chdir or exec ends the grandchild with 127, which the server never sees.
        if (::chdir(workdir.c_str()) != 0) ::_exit(127);
        const std::string path = program->string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    // Reaps the intermediate child; true means only that a program was found and forked.
    int status = 0;
    ::waitpid(child, &status, 0);
    return true;
}

namespace {

bool loopback(const in_addr& a) { return (ntohl(a.s_addr) >> 24) == 127; }

// only_loopback stays true when nothing resolves; the buffer is zeroed and one byte short, so a
// truncated name still ends in NUL.
std::vector<std::string> lookup_host_name(bool& only_loopback) {
    std::vector<std::string> out;
    only_loopback = true;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0) return out;
    for (addrinfo* a = res; a; a = a->ai_next) {
        const in_addr& addr = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
        char buf[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr, buf, sizeof buf);
        // Duplicate addresses are skipped; the first-seen order is kept.
        if (std::find(out.begin(), out.end(), buf) != out.end()) continue;
        out.push_back(buf);
        if (!loopback(addr)) only_loopback = false;
    }
    ::freeaddrinfo(res);
    return out;
}

// The IPv4 non-loopback addresses in getifaddrs order; an address on two interfaces appears twice.
std::vector<std::string> interface_addresses() {
    std::vector<std::string> out;
    ifaddrs* ifs = nullptr;
    if (::getifaddrs(&ifs) != 0) return out;
    for (ifaddrs* i = ifs; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr& addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (loopback(addr)) continue;
        char buf[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr, buf, sizeof buf);
        out.push_back(buf);
    }
    ::freeifaddrs(ifs);
    return out;
}

}  // namespace

// A host name that resolves to loopback only (Debian's 127.0.1.1 line in
// /etc/hosts) would show the tablets an address they cannot reach; the
// interfaces' addresses are the ones to type in then.
std::vector<std::string> host_ipv4_addresses() {
    bool only_loopback = true;
    std::vector<std::string> out = lookup_host_name(only_loopback);
    if (!only_loopback) return out;
    std::vector<std::string> interfaces = interface_addresses();
    return interfaces.empty() ? out : interfaces;
}

ConsoleOptions read_console_options(const std::vector<std::string>& pda3) {
    ConsoleOptions o;
    o.ohne_storno = true;
    o.nur_einzelbon = line_at(pda3, 5) == "1";
    o.einzelpos = line_at(pda3, 6) == "1";
    return o;
}

// Options {true, false, true} write "0", "0", "0", "1", "0", "1", each CR LF ended, which
// read_console_options reads back.
bool write_console_options(const fs::path& file, const ConsoleOptions& o) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    auto b = [](bool v) { return v ? "1" : "0"; };
    out << "0\r\n0\r\n0\r\n" << b(o.ohne_storno) << "\r\n" << b(o.nur_einzelbon) << "\r\n" << b(o.einzelpos) << "\r\n";
    // Success is the flush's state; a failed write truncates the file anyway.
    return static_cast<bool>(out.flush());
}

}  // namespace tl
