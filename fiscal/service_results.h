// The till's side of the signing loop after a request: the bill-signing
// request `rechnung_drucken_tse`, the order-round request
// `bestellung_signieren_tse`, the service-result poll over table `jobready`,
// the print order `druckauftrag` that makes the job queue print a signed
// bill, and the service-error list `tse_fehlermeld`.
//
// The poll is a small state machine driven by its 1000 ms timer:
//
//   idle      the timer is off. A bill request (start_polling) resets
//             poll_count and turns it on.
//   polling   each tick reads this station's answers of tasks 1 and 5 in
//             jobid order and deletes each; a task-1 answer queues the print
//             order of its bill, a task-5 answer (an order round) only goes.
//             An answer with a result code other than 0 is reported and,
//             once no bill waits any more, ends the polling.
//   waiting   bill requests not answered yet are outstanding, each with its
//             own limit (60 ticks until the first answer since start, 15
//             after). A request whose limit passes is reported as
//             "TSE Fehler 100" and its print order is queued anyway, so the
//             guest gets the receipt, printed as unsigned. Its answer, when
//             it still comes, is deleted without a second receipt.
//
// The timer is on from start with poll_count 0, so answers left from before
// a restart are picked up within the first minute. Polling stops when no
// bill is outstanding and 15 ticks have passed since the last request (60
// before the first answer since start). Ticks while a console operation
// holds its unit of work open are skipped; they would commit with it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/context.h"
#include "db/row.h"

namespace tl {

// Asks the signing service for the signature of bill (`bill_receipt_no`,
// `bill_split_no`): one `job` row of task 1; commits.
void rechnung_drucken_tse(Context& ctx);

// Re-reads whether the signing unit is active (`tse.tse_aktiv`) and, when it
// is, asks for the signature of order round `order_no` of `receipt_no`
// (task 5); commits.
void bestellung_signieren_tse(Context& ctx, long long receipt_no, long long order_no);

// Queues the message "CXXXXX;table;receipt;split;waiter;ebon_key;;" into
// `netjob` under the next key of generator `netjobid`; table and waiter are
// those of the bill's first uncancelled position (0 without one). Commits.
void druckauftrag(Context& ctx, long long receipt_no, long long split_no, long long ebon_key);

class ServiceResults {
public:
    explicit ServiceResults(Context& ctx) : ctx_(ctx) {}

    // The bill request just written (`dispatch.current_jobid` for
    // `bill_receipt_no`/`bill_split_no`) is outstanding; polling restarts.
    void start_polling();
    // One tick of the service-result timer.
    void poll();
    // Receives the log-book entries of the poll ("PDA-Server Fehler bei
    // delete jobready"); the log book lives above this layer.
    std::function<void(const std::string&)> log_book;
    // Appends "TSE Fehler <service_error>" between two dash lines to the
    // service-error list, and the same three lines to the trace.
    void tse_fehlermeld();

    bool timer_enabled() const { return enabled_; }
    int poll_count() const { return poll_count_; }
    bool result_seen() const { return result_seen_; }
    long long last_result() const { return last_result_; }
    long long service_error() const { return service_error_; }
    std::size_t outstanding() const { return outstanding_.size(); }
    // The hidden service-error list of the window.
    const std::vector<std::string>& service_errors() const { return service_errors_; }

private:
    struct Request {
        long long jobid;
        long long receipt_no;
        long long split_no;
        long long ebon_key;
        int ticks = 0;
    };

    void read_answers();
    void answer(const db::Row& row);
    void expire_requests();
    void report_database_error(const std::string& text);

    Context& ctx_;
    bool enabled_ = true;
    int poll_count_ = 0;
    bool result_seen_ = false;
    long long last_result_ = 0;
    long long service_error_ = 0;
    std::vector<std::string> service_errors_;
    std::vector<Request> outstanding_;
    // Bills whose print order is queued while their answer row is still in
    // `jobready` (its limit passed, or its delete failed).
    std::set<long long> printed_;
    std::string last_database_error_;
};

}  // namespace tl
