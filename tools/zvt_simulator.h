// A card terminal on a loopback port that speaks ZVT as the till's terminal
// does, byte for byte: it acknowledges every command, answers a
// registration with its completion (with data), runs a payment through an
// intermediate status, the status information (trace number, card type,
// terminal receipt number, amount), the merchant's and the customer's
// receipt as print-text blocks and the completion, waiting for the till's
// acknowledgement after each; it answers reversal, tip, end of day,
// diagnosis and repeat receipt, and acknowledges every print line.
//
// Its bad days are options: every byte in a write of its own, status
// information and completion in one write, an abort with result code 6C for
// one amount, garbage, a length of FF FF FF, a 64 KB telegram, a
// disconnect in the middle of a telegram, a reset during the payment, and
// silence.
//
// It runs on a thread of its own with plain sockets, one connection at a
// time, so a test or the demo drives the till against it from any event
// loop. Everything it received and printed is kept for the test to read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tl::sim {

enum class BadDay {
    none,
    garbage,            // answers a payment with bytes no terminal sends, then silence
    huge_length,        // answers a payment with FF FF FF, then silence
    huge_telegram,      // puts a 64 KB print-text block before the receipts
    disconnect_mid_telegram,  // closes in the middle of the status information
    reset_mid_payment,  // resets the connection after acknowledging the payment
    silence,            // reads the command and answers nothing
};

struct Options {
    std::string card_type = "05";   // hex: 05 girocard, 06 Mastercard, 0A Visa
    std::string abort_amount;       // "13,13": that payment ends with 06 1E 01 6C
    bool split_writes = false;      // every byte in a write of its own
    bool coalesce = false;          // status information, receipts and completion in one write
    bool bare_registration_completion = false;  // the registration completes with 06 0F 00
    BadDay bad_day = BadDay::none;
    std::string repeat_password = "123456";
};

struct Payment {
    std::string amount_hex;     // the six BCD bytes
    std::string receipt_number; // 4 hex digits
    std::string trace_number;   // 6 hex digits
    std::string card_type;
};

class TerminalSimulator {
public:
    // Port 0 takes any free loopback port.
    explicit TerminalSimulator(Options options = {}, std::uint16_t port = 0);
    ~TerminalSimulator();
    TerminalSimulator(const TerminalSimulator&) = delete;
    TerminalSimulator& operator=(const TerminalSimulator&) = delete;

    std::uint16_t port() const { return port_; }
    // Options of the next connection.
    void set_options(Options options);

    // What happened so far.
    std::vector<std::string> received() const;       // every telegram, hex
    std::vector<std::string> printed_lines() const;  // print lines (06 D1) in order
    std::vector<Payment> payments() const;           // completed payments
    std::vector<std::string> reversals() const;      // terminal receipt numbers reversed
    int connections() const;
    void clear();

    // Called (on the simulator's thread) with every line of its own log:
    // "<---- ..." received, "----> ..." sent, "Druck ..." printed.
    std::function<void(const std::string&)> on_log;

private:
    struct Session;
    void run();
    void serve(int fd);
    void record(const std::function<void()>& change);

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Options options_;
    std::vector<std::string> received_;
    std::vector<std::string> printed_;
    std::vector<Payment> payments_;
    std::vector<std::string> reversals_;
    int connections_ = 0;
    int next_receipt_ = 1;
    int next_trace_ = 17;
    std::vector<std::string> last_receipt_lines_;
    std::thread thread_;
};

}  // namespace tl::sim
