#include "ereceipt/sftp_upload.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fstream>
#include <memory>

namespace tl {

namespace {

struct SessionFree {
    void operator()(ssh_session s) const {
        ssh_disconnect(s);
        ssh_free(s);
    }
};
using Session = std::unique_ptr<ssh_session_struct, SessionFree>;

struct SftpFree {
    void operator()(sftp_session s) const { sftp_free(s); }
};
using Sftp = std::unique_ptr<sftp_session_struct, SftpFree>;

std::string library_error(ssh_session s) {
    const char* text = ssh_get_error(s);
    return text && *text ? text : "SFTP-Fehler ohne Text";
}

std::string server_name(const SftpEndpoint& e) { return e.host + ":" + std::to_string(e.port); }

std::string fingerprint(ssh_session s) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK) return {};
    unsigned char* hash = nullptr;
    std::size_t len = 0;
    std::string text;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == 0) {
        char* hex = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
        if (hex) text = hex;
        ssh_string_free_char(hex);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return text;
}

// The host key against known_hosts: true when the upload may go on.
bool host_key_accepted(ssh_session s, const SftpEndpoint& e, SftpResult& result) {
    switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        if (ssh_session_update_known_hosts(s) != SSH_OK) {
            result.trace.push_back("SFTP-Server " + server_name(e) + ": Schlüssel nicht in known_hosts gespeichert: " +
                                   library_error(s));
            return false;
        }
        result.trace.push_back("SFTP-Server " + server_name(e) + " zum ersten Mal verbunden, Schlüssel " +
                               fingerprint(s) + " in known_hosts gespeichert");
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        result.trace.push_back("SFTP-Server " + server_name(e) + ": Schlüssel " + fingerprint(s) +
                               " passt nicht zu known_hosts, E-Bon nicht hochgeladen");
        return false;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        result.trace.push_back("SFTP-Server " + server_name(e) + ": known_hosts nicht lesbar: " + library_error(s));
        return false;
    }
}

// Tells the watch about each call; the socket is withdrawn before it closes.
class CallWatch {
public:
    CallWatch(const SftpCallWatch& watch, int socket) : watch_(watch), socket_(socket) {}
    ~CallWatch() {
        if (watch_) watch_(-1);
    }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;
    void call() const {
        if (watch_) watch_(socket_);
    }

private:
    const SftpCallWatch& watch_;
    int socket_;
};

// One file: open write-only with create and truncate, write, close.
bool upload_file(ssh_session s, sftp_session sftp, const SftpFile& file, const CallWatch& watch, SftpResult& result) {
    std::ifstream in(file.local, std::ios::binary);
    if (!in) {
        result.trace.push_back("E-Bon-Datei " + file.local.filename().string() + " nicht lesbar");
        return false;
    }
    watch.call();
    sftp_file remote = sftp_open(sftp, file.remote.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!remote) {
        result.trace.push_back(library_error(s));
        return false;
    }
    char buf[32768];
    bool written = true;
    while (written && in) {
        in.read(buf, sizeof buf);
        const std::streamsize n = in.gcount();
        watch.call();
        if (n > 0) written = sftp_write(remote, buf, static_cast<std::size_t>(n)) == n;
    }
    if (!written || in.bad()) {
        result.trace.push_back(written ? "E-Bon-Datei " + file.local.filename().string() + " nicht lesbar"
                                       : library_error(s));
        sftp_close(remote);
        return false;
    }
    watch.call();
    if (sftp_close(remote) != SSH_NO_ERROR) {
        result.trace.push_back(library_error(s));
        return false;
    }
    return true;
}

}  // namespace

SftpResult upload_files(const SftpEndpoint& e, const std::vector<SftpFile>& files, const SftpCallWatch& watch_calls) {
    SftpResult result;
    Session s(ssh_new());
    if (!s) {
        result.trace.push_back("SFTP: kein Speicher für die Verbindung");
        return result;
    }
    const int port = e.port;
    long timeout = kSftpConnectTimeoutSeconds;
    const int no = 0;
    const std::string known_hosts = e.known_hosts.string();
    ssh_options_set(s.get(), SSH_OPTIONS_HOST, e.host.c_str());
    ssh_options_set(s.get(), SSH_OPTIONS_PORT, &port);
    ssh_options_set(s.get(), SSH_OPTIONS_USER, e.user.c_str());
    ssh_options_set(s.get(), SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(s.get(), SSH_OPTIONS_KNOWNHOSTS, known_hosts.c_str());
    ssh_options_set(s.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh_options_set(s.get(), SSH_OPTIONS_PROCESS_CONFIG, &no);
    if (ssh_connect(s.get()) != SSH_OK) {
        result.trace.push_back(library_error(s.get()));
        return result;
    }
    timeout = kSftpIdleTimeoutSeconds;
    ssh_options_set(s.get(), SSH_OPTIONS_TIMEOUT, &timeout);
    const CallWatch watch(watch_calls, ssh_get_fd(s.get()));
    if (!host_key_accepted(s.get(), e, result)) return result;
    watch.call();
    if (ssh_userauth_password(s.get(), nullptr, e.password.c_str()) != SSH_AUTH_SUCCESS) {
        result.trace.push_back("Fehler bei Login SFTP-Server");
        return result;
    }
    watch.call();
    Sftp sftp(sftp_new(s.get()));
    if (!sftp || sftp_init(sftp.get()) != SSH_OK) {
        result.trace.push_back(library_error(s.get()));
        return result;
    }
    for (const auto& file : files)
        if (!upload_file(s.get(), sftp.get(), file, watch, result)) return result;
    result.uploaded = true;
    return result;
}

}  // namespace tl
