// The e-receipt of the running server: the page the guest receipt's lines
// go to, and the finish after its last line. The finish writes ebon/re.pdf
// and ebon/qr.jpg (the QR image of the PDF's web address), keeps both under
// the e-receipt's remote names in ebon/<e-receipt key>/ until they are on
// the server, and hands the SFTP upload to a thread of its own, so the job
// queue and the console go on while a web server is slow.
//
// States of one e-receipt (one entry of pending_, keyed by its base name):
//   queued    -- handed to the upload thread; at most one upload runs.
//   waiting   -- an upload failed; retried by poll() every retry_seconds,
//                at most max_attempts uploads in all.
//   done      -- both files on the server: "E-Bon fertig", the hand-shake
//                row of that receipt set to '+', the local copies removed.
//   given up  -- max_attempts failed uploads: one trace line, the files stay
//                in ebon/<key>/ and are tried again after a restart.
// The upload thread only uploads and collects trace lines; poll() on the
// server's thread shows them, writes the hand-shake row and decides the next
// state, in the order the uploads finished. A call that waits on a silent
// server longer than the idle time-out is cut by watch() on the server's
// thread (libssh bounds only the connection itself).
//
// E-receipts found in ebon/<key>/ at the first poll() (a restart with
// uploads outstanding) are waiting entries.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/context.h"
#include "ereceipt/ebon_names.h"
#include "ereceipt/ebon_page.h"
#include "ereceipt/sftp_upload.h"
#include "printing/output_target.h"

namespace tl {

class Ebon : public EreceiptTarget {
public:
    explicit Ebon(Context& ctx);
    ~Ebon() override;
    Ebon(const Ebon&) = delete;
    Ebon& operator=(const Ebon&) = delete;

    // A new e-receipt begins: lines left by one that an error abandoned
    // are dropped.
    void start() override { page_.discard(); }
    // A line of a document printed to the e-receipt page.
    void line(const std::string& text) override { page_.drucke(text); }
    const EbonPage& page() const { return page_; }

    // The finish after the receipt's last line, for `dispatch.ebon_key`,
    // `till.bill_receipt_no` and `till.bill_split_no`.
    void finish() override;

    // On the server's thread, every second: shows the finished uploads,
    // marks their hand-shake rows, starts the retries that are due.
    void poll();

    // Cuts the connection of an upload whose current call has waited on the
    // server longer than the idle time-out (poll() does this first).
    void watch();

    // No upload queued or running; what has come back waits for poll().
    bool idle() const;
    // E-receipts not yet on the server (queued, waiting or given up).
    std::size_t pending() const { return pending_.size(); }

    int retry_seconds = 60;
    int max_attempts = 1440;  // a day at the default pace

private:
    struct Entry {
        EbonNames names;
        int attempts = 0;
        int in_flight = 0;  // uploads queued or running
        bool given_up = false;
        long long next_try = 0;  // seconds, as now_seconds()
    };
    struct Job {
        std::string base;
        SftpEndpoint endpoint;
        std::vector<SftpFile> files;
    };
    struct Done {
        std::string base;
        SftpResult result;
    };

    long long now_seconds() const;
    std::optional<std::string> web_base();
    SftpEndpoint endpoint() const;
    std::filesystem::path folder(long long ebon_key) const;
    bool write_file(const std::filesystem::path& file, const std::string& bytes);
    void queue_upload(Entry& entry);
    void collect(const Done& done);
    void mark_done(const Entry& entry);
    void find_left_over();
    void run_uploads();

    Context& ctx_;
    EbonPage page_;
    std::map<std::string, Entry> pending_;
    bool scanned_ = false;
    bool web_base_reported_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Done> done_;
    int running_ = 0;  // jobs taken by the thread and not yet in done_
    int call_socket_ = -1;  // socket of the upload's current call, -1 between
    std::chrono::steady_clock::time_point call_started_;
    bool cut_ = false;  // watch() cut the running upload
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tl
