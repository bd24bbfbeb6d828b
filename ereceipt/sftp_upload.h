// The SFTP upload of an e-receipt's files with libssh: connect (5 s), check
// the server's host key against known_hosts of the working directory (the
// first key seen is trusted and stored; a changed key refuses the upload
// before the password is sent), log in with account and password, start
// SFTP, and per file open the remote file write-only with create and
// truncate, write it and close it; then disconnect. After the connection
// every call waits at most 10 s for the server.
//
// upload_files() blocks for the whole conversation and touches nothing of
// the running server: it takes what it needs by value and returns the trace
// lines it wants shown, so it can run on a thread of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tl {

struct SftpEndpoint {
    std::string host;
    int port = 22;
    std::string user;
    std::string password;
    std::filesystem::path known_hosts;
};

struct SftpFile {
    std::filesystem::path local;
    std::string remote;  // relative to the account's start directory
};

struct SftpResult {
    bool uploaded = false;              // every file is on the server
    std::vector<std::string> trace;     // in the order they happened
};

inline constexpr long kSftpConnectTimeoutSeconds = 5;
inline constexpr long kSftpIdleTimeoutSeconds = 10;

// Told with the connection's socket before each call that waits on the
// server after the connection is up, and with -1 before the socket is
// closed. libssh bounds the connection by its time-out but lets an SFTP
// call wait on a silent server for ever, so the caller cuts a call that has
// waited longer than kSftpIdleTimeoutSeconds (shutdown of the socket); the
// call then fails with the library's error text.
using SftpCallWatch = std::function<void(int socket)>;

// Uploads the files in order; stops at the first failure.
SftpResult upload_files(const SftpEndpoint& endpoint, const std::vector<SftpFile>& files,
                        const SftpCallWatch& watch = {});

}  // namespace tl
