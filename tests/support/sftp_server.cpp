/*
 * Runs a throwaway OpenSSH server on the loopback address for SFTP tests, plus a listener that
 * never answers. The constructor checks for root, for sshd and for mount namespaces, records the
 * first reason that fails in unavailable_, and stops there. Otherwise it prepares a home directory
 * owned by an unused user id, copies of passwd and shadow with the test account appended, a host
 * key and a port. start writes the configuration and runs sshd in a mount namespace of its own,
 * where those copies are bind-mounted over /etc, so the machine's account files stay as they are;
 * stop ends it.
 */
#include "tests/support/sftp_server.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tltest {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back; the socket is
// closed again, so sshd binds the number later, and 0 comes back when bind or getsockname fails.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A user id that the machine does not use.
uid_t unused_uid() {
    // Scans from 4242 up to 59999 for the first id with no passwd entry; 4242 is returned if every
    // one is taken.
    for (uid_t uid = 4242; uid < 60000; ++uid)
        if (!::getpwuid(uid)) return uid;
    return 4242;
}

// Both owner and group are set to the same id, because the account appended to passwd uses uid_ as
// its group too.
void chown_tree(const std::filesystem::path& p, uid_t uid) {
    [[maybe_unused]] int rc = ::chown(p.c_str(), uid, uid);
    for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        rc = ::chown(e.path().c_str(), uid, uid);
}

}  // namespace

SftpServer::SftpServer() {
    // Root is needed for the bind mounts, for sshd's password login and for the chown to a foreign
    // uid.
    if (::geteuid() != 0) {
        unavailable_ = "sshd with a password account of its own needs root";
        return;
    }
    if (!std::filesystem::exists(kSshd)) {
        unavailable_ = "no sshd (openssh-server, scripts/install-deps.sh)";
        return;
    }
    // Tries a mount namespace once up front, so start is not attempted on a machine where the bind
    // mounts cannot happen.
    if (std::system("unshare -m true 2>/dev/null") != 0) {
        unavailable_ = "no mount namespace (unshare -m) for the test account";
        return;
    }
    const auto& d = dir_.path();
    // The account must reach its start directory inside the test's folder.
    std::filesystem::permissions(d, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
    home_ = d / "home";
    std::filesystem::create_directories(home_);
    uid_ = unused_uid();
    chown_tree(home_, uid_);
    std::error_code ec;
    std::filesystem::create_directories("/run/sshd", ec);  // sshd's privilege separation directory

    // Copies of the machine's files with the account added; they reach /etc only inside sshd's
    // namespace.
    std::filesystem::copy_file("/etc/passwd", d / "passwd");
    std::filesystem::copy_file("/etc/shadow", d / "shadow");
    std::ofstream(d / "passwd", std::ios::app)
        << kUser << ":x:" << uid_ << ":" << uid_ << "::" << home_.string() << ":/bin/sh\n";
    std::ofstream(d / "shadow", std::ios::app)
        << kUser << ":" << ::crypt(kPassword, "$6$tablinker$") << ":20000:0:99999:7:::\n";
    new_host_key();
    port_ = free_port();
}

SftpServer::~SftpServer() { stop(); }

void SftpServer::new_host_key() {
    const auto key = dir_.path() / "host_key";
    // The old pair is removed first so that ssh-keygen finds no file to overwrite and writes a new
    // key without asking.
    std::filesystem::remove(key);
    std::filesystem::remove(key.string() + ".pub");
    [[maybe_unused]] int rc = std::system(("ssh-keygen -q -t ed25519 -N '' -f '" + key.string() + "'").c_str());
}

bool SftpServer::start() {
    if (!available()) return false;
    // Any running sshd is stopped first, so a restart reuses the same port and key.
    stop();
    const auto& d = dir_.path();
    std::ofstream(d / "sshd_config") << "Port " << port_ << "\n"
                                     << "ListenAddress 127.0.0.1\n"
                                     << "HostKey " << (d / "host_key").string() << "\n"
                                     << "PidFile " << (d / "sshd.pid").string() << "\n"
                                     << "UsePAM no\n"
                                     << "PasswordAuthentication yes\n"
                                     << "KbdInteractiveAuthentication no\n"
                                     << "PubkeyAuthentication no\n"
                                     << "PermitRootLogin no\n"
                                     << "StrictModes no\n"
                                     << "AllowUsers " << kUser << "\n"
                                     << "Subsystem sftp " << sftp_subsystem_ << "\n"
                                     << "LogLevel VERBOSE\n";
    // The bind mounts exist only in the namespace that unshare -m creates; exec turns the shell
    // into sshd, which runs in the foreground (-D) and logs to standard error (-e).
    const std::string script = "mount --bind '" + (d / "passwd").string() + "' /etc/passwd && mount --bind '" +
                               (d / "shadow").string() + "' /etc/shadow && exec " + kSshd + " -D -e -f '" +
                               (d / "sshd_config").string() + "'";
    const std::string logfile = (d / "sshd.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // In the child, standard output and error go to sshd.log, and log() reads that file back;
        // 127 is the exit status if exec fails.
        const int fd = ::open(logfile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execlp("unshare", "unshare", "-m", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits up to 250 x 20 ms = 5 s for the port to accept. If sshd exits first, it is reaped and
    // false comes back. On timeout pid_ stays set, so stop or the destructor still ends it.
    for (int i = 0; i < 250; ++i) {
        if (accepts(port_)) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void SftpServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Connections already open have processes of their own; they end with
    // their clients. New ones are refused from here on.
    for (int i = 0; i < 100 && accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The account's shell runs the command: cat swallows the requests while
// descriptor 3 keeps the channel's output open, so no end of file comes.
void SftpServer::silent_sftp() { sftp_subsystem_ = "exec cat 3>&1 >/dev/null"; }

void SftpServer::make_folder(const std::string& relative) {
    std::filesystem::create_directories(home_ / relative);
    // The whole home is chowned again so that new folders belong to the account and it can write
    // in them.
    chown_tree(home_, uid_);
}

std::string SftpServer::log() const {
    std::ifstream in(dir_.path() / "sshd.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

SilentServer::SilentServer() {
    // Listens but never accepts, so the kernel can complete a client's connect while no byte ever
    // comes back; port_ is set only when bind, listen and getsockname all succeed.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() { ::close(fd_); }

}  // namespace tltest
