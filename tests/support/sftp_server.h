// A real SFTP server for the e-receipt tests: OpenSSH's sshd on a loopback
// port of its own, with its own configuration and host key in a temporary
// directory, and a password account "tlsftp" whose start directory holds the
// folders the uploads go to.
//
// The account lives only in this server's view of the system: sshd runs in
// a mount namespace of its own (unshare -m) in which /etc/passwd and
// /etc/shadow are copies with the account added, so the machine's user list
// stays untouched. This needs root (as the tests and CI run); elsewhere
// available() is false and the tests say why they are skipped.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/fixture.h"

namespace tltest {

class SftpServer {
public:
    static constexpr const char* kUser = "tlsftp";
    static constexpr const char* kPassword = "Linde-2026";

    SftpServer();
    ~SftpServer();
    SftpServer(const SftpServer&) = delete;
    SftpServer& operator=(const SftpServer&) = delete;

    // Why no server can run here; empty when one can.
    const std::string& unavailable() const { return unavailable_; }
    bool available() const { return unavailable_.empty(); }

    // Starts sshd (again, on the same port and host key); true once it
    // accepts connections.
    bool start();
    void stop();
    // A new host key, as after a reinstallation of the server (takes
    // effect at the next start).
    void new_host_key();

    // From the next start on, the server logs in as usual but its SFTP
    // subsystem reads every request and never answers (a server that hangs
    // in the middle of the conversation).
    void silent_sftp();

    int port() const { return port_; }
    // The account's start directory; relative remote paths end up here.
    const std::filesystem::path& home() const { return home_; }
    // Creates a folder below the start directory, owned by the account.
    void make_folder(const std::string& relative);
    std::string log() const;

private:
    TempDir dir_;
    std::filesystem::path home_;
    std::string unavailable_;
    int port_ = 0;
    pid_t pid_ = -1;
    uid_t uid_ = 0;
    std::string sftp_subsystem_ = "internal-sftp";
};

// A loopback port that accepts connections and never says a word (a server
// that hangs): the kernel completes the handshake, nobody reads.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace tltest
