// The link to the card terminal: one job at a time over a fresh TCP
// connection, on the GUI thread (socket events and timers arrive through
// the event loop; nothing here blocks).
//
// States of a job and the function performing each transition:
//
//   idle ──start_job──> connecting ──on_connected──> connected
//     connected: the job's first telegram is sent (kinds 4 and 5 send
//     nothing yet); kinds 1, 4, 5 arm the follow-up timer (Timer2).
//   connected ──follow_up──> the second telegram: the authorisation of a
//     payment (only once the terminal has completed the registration; a
//     later registration completion sends it), the end of day, the
//     diagnosis.
//   connected ──handle(completion)──> idle: the completion of the job's
//     command (not the registration's): "ok", the till hears of a finished
//     payment, the link closes, the watchdog stops.
//   connected ──handle(abort)──> idle: the terminal gave up; the till is
//     not told, the trace and the log book are.
//   print job ──handle(ack, buffer empty)──> done: the last line is printed;
//     the link stays open until the watchdog, the terminal is free.
//   any ──watchdog──> idle: Timer3 closes the link 90 s after the start.
//   any ──start_job──> connecting: a new job closes the old connection; its
//     socket's events are cut off and never reach the new job.
//
// Invariants: every received telegram is traced and, unless it is an
// acknowledgement, acknowledged; telegrams are reassembled by their length
// however TCP cuts them; the print buffer drains only in a print job (kind
// "7"), one line per acknowledgement; no failure (socket, file, database)
// escapes into the event loop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/context.h"
#include "core/terminal_state.h"
#include "terminal/zvt.h"

namespace tl {

// The follow-up timer (Timer2) and the watchdog (Timer3); tests shorten them.
struct TerminalTimeouts {
    std::chrono::milliseconds follow_up{1000};
    std::chrono::milliseconds watchdog{90000};
};

class TerminalLink {
public:
    using Timeouts = TerminalTimeouts;

    TerminalLink(Context& ctx, TerminalState& state, Timeouts timeouts = {});
    ~TerminalLink();
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;

    // "start_job:": restart the watchdog and run the kind in Edit7.
    void start_job_button();
    void start_job();
    void do_connect();
    void do_disconnect();

    // Telegrams built from the current fields, sent on the open link.
    void registration();
    void authorisation();
    void tip();
    void reversal();
    void end_of_day();
    void diagnosis();
    void abort();
    void repeat_receipt();
    // The print text block around TLV content; the print line.
    void drucke_ec(const zvt::Bytes& content);
    void drucke_line(const std::string& text);
    // Service buttons: "Quittung senden", "send" (hex of Edit9),
    // "TLV-Container", "clear".
    void quittung_senden();
    void send_hex();
    void send_tlv_container();
    void clear_views();

    // A line of the terminal trace: the view and the file
    // ec_cash_<year>/<yyyy-mm-dd>.txt of the working directory.
    void logfile(const std::string& message);
    // A log-book row as its own unit of work; a failure is traced.
    void writelog(const std::string& text);

    // A job is running (between start_job and its end).
    bool job_open() const { return job_open_; }
    // A payment, reversal or tip is running: the terminal is in a dialogue
    // with the guest's card that another job must not cut off.
    bool transaction_running() const {
        return job_open_ && (running_kind_ == "1" || running_kind_ == "2" || running_kind_ == "3");
    }

    // The till: a payment is complete (ec_pda_weiter); a link error
    // (ec_fehlermeld); the record changed (the window shows it again).
    std::function<void()> on_payment_complete;
    std::function<void()> on_error;
    std::function<void()> changed;
    // A job ended (completion, abort, a dead connection, the watchdog);
    // called from the event loop after the job's own handling.
    std::function<void()> on_job_end;

    // The Windows socket error number the log book has always shown for a
    // socket error of the platform (10061 connection refused, ...).
    static int socket_error_number(int qt_socket_error);

private:
    enum class Sent { nothing, registration, authorisation, other };
    struct Io;

    void on_connected();
    void on_ready_read();
    void on_socket_error(int qt_error);
    void follow_up();
    void watchdog();
    void handle(const zvt::Bytes& telegram);
    void end_job();
    // Marks the job ended and lets the till know once the event is handled.
    void job_ended();
    // Sends on the open link and traces the bytes before or after sending.
    void send(const zvt::Bytes& bytes, bool trace_before);
    bool amount_field(zvt::Bytes& out);
    void report(const std::string& trace, const std::string& log_book);
    void notify();

    Context& ctx_;
    TerminalState& s_;
    Timeouts timeouts_;
    std::unique_ptr<Io> io_;
    zvt::TelegramReader reader_;
    Sent sent_ = Sent::nothing;
    bool job_open_ = false;
    bool awaiting_registration_ = false;
    bool authorisation_due_ = false;
    bool printing_ = false;
    bool trace_file_failed_ = false;
    std::string running_kind_;
};

}  // namespace tl
