/*
 * Simulates a card terminal on a loopback TCP port for tests of the till's ZVT side. A background
 * thread accepts one connection at a time. A Session reads telegrams, dispatches them on their
 * first two bytes and answers with acknowledgements, status information, print blocks and a
 * completion. Each answer dialogue waits for the till's acknowledgement before the next telegram.
 * Counters and the recorded telegrams, payments, reversals and printed lines live in the simulator
 * and change only through record() under the mutex. A session takes a snapshot of the options when
 * its connection starts, and the BadDay options bend a payment into silence, garbage, cut-off or
 * reset connections.
 */
#include "tools/zvt_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "core/format.h"
#include "terminal/zvt.h"

namespace tl::sim {

using zvt::Bytes;
using zvt::hex2string;
using zvt::String2Hex;

namespace {

Bytes hex(std::string text) {
    std::erase(text, ' ');
    return hex2string(text);
}

// A telegram with its length byte, or FF and two length bytes (low first)
// when the data is longer than 254 bytes.
Bytes apdu(const char* cls_ins, const Bytes& data) {
    // Example: 300 bytes of data (0x12C) get FF 2C 01; 254 bytes or fewer get a single length
    // byte.
    Bytes out = hex(cls_ins);
    if (data.size() < 0xFF) {
        out.push_back(static_cast<char>(data.size()));
    } else {
        out.push_back(static_cast<char>(0xFF));
        out.push_back(static_cast<char>(data.size() & 0xFF));
        out.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
    }
    return out + data;
}

Bytes llvar(const std::string& value) {
    Bytes out;
    // Each length digit sits in the low nibble under F: a 23-character value starts with F2 F3.
    // Only the last two decimal digits of the length are written.
    out.push_back(static_cast<char>(0xF0 | (value.size() / 10 % 10)));
    out.push_back(static_cast<char>(0xF0 | (value.size() % 10)));
    return out + value;
}

Bytes tlv(unsigned tag, const Bytes& value) {
    Bytes out;
    // A two-byte tag such as 1F07 goes out high byte first. The length follows the BER form: under
    // 128 one byte, under 256 81 nn, otherwise 82 hi lo (200 bytes give 81 C8).
    if (tag > 0xFF) out.push_back(static_cast<char>(tag >> 8));
    out.push_back(static_cast<char>(tag & 0xFF));
    if (value.size() < 0x80) {
        out.push_back(static_cast<char>(value.size()));
    } else if (value.size() < 0x100) {
        out += hex("81");
        out.push_back(static_cast<char>(value.size()));
    } else {
        out += hex("82");
        out.push_back(static_cast<char>(value.size() >> 8));
        out.push_back(static_cast<char>(value.size() & 0xFF));
    }
    return out + value;
}

std::string hex4(int n) {
    char b[8];
    // Zero-padded decimal digits that wrap at 10000 (12345 gives "2345"); they are later read as
    // BCD by hex(), so four digits make two bytes.
    std::snprintf(b, sizeof b, "%04d", n % 10000);
    return b;
}
std::string hex6(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%06d", n % 1000000);
    return b;
}

// The amount BCD bytes as German text: 000000002800 -> "28,00".
std::string amount_text(const std::string& bcd_hex) {
    // The BCD digits are read as a decimal count of cents, and the cents are padded: 000000000005
    // gives "0,05". Unparsable text gives "0,00".
    const long long cents = parse_integer(bcd_hex).value_or(0);
    return std::to_string(cents / 100) + "," + pad_left(std::to_string(cents % 100), 2, '0');
}

Bytes print_block(const std::vector<std::string>& lines, int receipt_type) {
    Bytes inner;
    // Each line becomes its own tag-07 TLV. Receipt type 1 is marked 01 and any other value 02,
    // and the whole set is nested in tags 25 and 06 inside one 06 D3 telegram.
    for (const auto& l : lines) inner += tlv(0x07, l);
    inner += tlv(0x1F07, hex(receipt_type == 1 ? "01" : "02"));
    inner += hex("09 01 81");
    return apdu("06 D3", tlv(0x06, tlv(0x25, inner)));
}

}  // namespace

struct TerminalSimulator::Session {
    TerminalSimulator& sim;
    int fd;
    Options opt;
    zvt::TelegramReader reader;
    bool closed = false;

    void log(const std::string& line) {
        if (sim.on_log) sim.on_log(line);
    }

    void send(const Bytes& bytes) {
        // Once the connection has failed, every later send is dropped silently, so a dialogue can
        // run to its end without further errors.
        if (closed) return;
        log("----> " + String2Hex(bytes));
        // With split_writes, each byte goes out alone 2 ms apart, so the till has to reassemble
        // telegrams from many small reads.
        if (!opt.split_writes) {
            write_all(bytes);
            return;
        }
        for (char c : bytes) {
            write_all(Bytes(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void write_all(const Bytes& b) {
        std::size_t done = 0;
        while (done < b.size() && !closed) {
            // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE. A zero or negative
            // result instead marks the session closed.
            const ssize_t n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                closed = true;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // The next telegram of the till; nothing when the connection ends or the
    // simulator stops, or after `timeout_ms` without one.
    std::optional<Bytes> read(int timeout_ms = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!closed && !sim.stop_) {
            // Telegrams already buffered are returned before polling again, because one recv can
            // carry several coalesced telegrams. The deadline is checked only when none is
            // buffered.
            if (auto t = reader.next()) {
                log("<---- " + String2Hex(*t));
                sim.record([&] { sim.received_.push_back(String2Hex(*t)); });
                return t;
            }
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            // Short 50 ms polls let the loop notice stop_ and the deadline.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            reader.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        return std::nullopt;
    }

    // Waits for the till's 80 00 00; print lines arriving meanwhile are
    // printed and acknowledged.
    bool await_ack() {
        while (auto t = read()) {
            // Any non-acknowledgement, for example a print line, is answered through handle(),
            // which may itself run a nested dialogue before the wait resumes.
            if (zvt::classify(*t) == zvt::Response::ack) return true;
            handle(*t);
        }
        return false;
    }

    // Sends each telegram and waits for its acknowledgement, or with
    // `coalesce` sends them all in one write and then reads as many
    // acknowledgements.
    void dialogue(const std::vector<Bytes>& telegrams) {
        if (opt.coalesce) {
            Bytes all;
            for (const auto& t : telegrams) all += t;
            send(all);
            // The wait stops at the first missing acknowledgement, and the remaining telegrams
            // count as unanswered.
            for (std::size_t i = 0; i < telegrams.size(); ++i)
                if (!await_ack()) return;
            return;
        }
        for (const auto& t : telegrams) {
            send(t);
            if (!await_ack()) return;
        }
    }

    Bytes status_information(const Payment& p, const std::string& tip_hex) {
        Bytes d = hex("27 00") + hex("04" + p.amount_hex) + hex("0B" + p.trace_number) + hex("0C 140500 0D 1212 0E 2812 17 0001 19 40");
        d += hex("22") + llvar(hex("6725 0000 1234 5678 9F")) + hex("29 52500001") + hex("2A") + "123456789012345";
        d += hex("3B A0000000031010FF 49 0978 87" + p.receipt_number + "88 000045 8A" + p.card_type) + hex("8B");
        d += llvar(p.card_type == "05" ? "girocard" : p.card_type == "06" ? "Mastercard" : "VISA");
        // With no tip the 1F36 tag still carries six zero bytes, so the telegram layout is the
        // same either way.
        Bytes tags = tlv(0x1F36, hex(tip_hex.empty() ? "000000000000" : tip_hex));
        d += tlv(0x06, tags);
        return apdu("04 0F", d);
    }

    std::vector<std::string> receipt_lines(const Payment& p, const char* what, const char* copy) {
        return {"  Kartenzahlung", what, "", std::string("Betrag EUR ") + amount_text(p.amount_hex), "Terminal-ID 52500001",
                "Trace-Nr. " + p.trace_number, "Beleg-Nr. " + p.receipt_number, "Zahlung erfolgt", copy};
    }

    void transaction(const Payment& p, const std::string& tip_hex, bool with_receipts) {
        std::vector<Bytes> rest = {status_information(p, tip_hex)};
        if (with_receipts) {
            // 5000 lines of 12 TLV bytes make a print block of about 60000 bytes, which needs the
            // FF length form of apdu().
            if (opt.bad_day == BadDay::huge_telegram) {
                std::vector<std::string> many(5000, "0123456789");
                rest.push_back(print_block(many, 1));
            }
            const auto merchant = receipt_lines(p, "H\xe4ndlerbeleg", "");
            rest.push_back(print_block(merchant, 1));
            rest.push_back(print_block(receipt_lines(p, "Kundenbeleg", "Bitte Beleg aufbewahren"), 2));
            // Only the merchant lines are kept. They are what a later repeat-receipt request
            // prints.
            sim.record([&] { sim.last_receipt_lines_ = merchant; });
        }
        rest.push_back(hex("06 0F 00"));
        dialogue(rest);
    }

    Payment next_payment(const std::string& amount_hex) {
        Payment p;
        p.amount_hex = amount_hex;
        p.card_type = opt.card_type;
        // Receipt and trace counters belong to the simulator, not the session, so numbers keep
        // rising across connections; clear() does not reset them.
        sim.record([&] {
            p.receipt_number = hex4(sim.next_receipt_++);
            p.trace_number = hex6(sim.next_trace_++);
        });
        return p;
    }

    void payment(const Bytes& t) {
        // The amount is the six bytes from offset 4; handle() has already made sure the telegram
        // is at least 10 bytes long.
        const std::string amount = String2Hex(t.substr(4, 6));
        send(zvt::ack());
        switch (opt.bad_day) {
            case BadDay::silence: return;
            case BadDay::garbage: send("GARBAGE!"); return;
            case BadDay::huge_length: send(hex("FF FF FF")); return;
            case BadDay::reset_mid_payment: {
                // SO_LINGER with a zero timeout makes close() reset the connection instead of
                // ending it normally. Setting fd to -1 keeps serve() from closing it a second
                // time.
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                ::close(fd);
                fd = -1;
                closed = true;
                return;
            }
            default: break;
        }
        send(hex("04 FF 01 0A"));
        if (!await_ack()) return;
        // Compares the configured amount, converted to BCD, with the raw amount bytes, so only an
        // exactly matching amount gets the 06 1E answer.
        if (!opt.abort_amount.empty() && zvt::amount_bcd(opt.abort_amount) == t.substr(4, 6)) {
            send(hex("06 1E 01 6C"));
            await_ack();
            return;
        }
        const Payment p = next_payment(amount);
        if (opt.bad_day == BadDay::disconnect_mid_telegram) {
            const Bytes s = status_information(p, "");
            // Sends half of a status telegram and marks the session closed without closing the
            // socket, so the till sees a cut-off telegram until serve() closes it.
            send(s.substr(0, s.size() / 2));
            closed = true;
            return;
        }
        transaction(p, "", true);
        // Recorded only if no read or write saw the connection end during the transaction.
        if (!closed) sim.record([&] { sim.payments_.push_back(p); });
    }

    void handle(const Bytes& t) {
        const std::string h = String2Hex(t.substr(0, 2));
        if (h == "0600") {
            send(zvt::ack());
            dialogue({hex(opt.bare_registration_completion ? "06 0F 00" : "06 0F 0A 19 00 29 52500001 49 0978")});
        } else if (h == "0601" && t.size() >= 10) {
            payment(t);
        } else if (h == "0630" && t.size() >= 9) {
            send(zvt::ack());
            Payment p = next_payment("000000000000");
            // The reversed receipt number is taken as two bytes from offset 7, replacing the one
            // that next_payment drew; the amount is zero.
            p.receipt_number = String2Hex(t.substr(7, 2));
            transaction(p, "", true);
            if (!closed) sim.record([&] { sim.reversals_.push_back(p.receipt_number); });
        } else if (h == "060C" && t.size() >= 20) {
            send(zvt::ack());
            Payment p = next_payment(String2Hex(t.substr(4, 6)));
            // The same six amount bytes serve as the amount and as the tip value in tag 1F36.
            transaction(p, String2Hex(t.substr(4, 6)), true);
        } else if (h == "0650") {
            send(zvt::ack());
            dialogue({apdu("04 0F", hex("27 00 29 52500001 0C 230000 0D 1212")),
                      print_block({"Kassenschnitt", "Summe EUR 0,00"}, 1), hex("06 0F 00")});
        } else if (h == "0670") {
            send(zvt::ack());
            dialogue({hex("06 0F 00")});
        } else if (h == "0620") {
            // Everything after offset 3 is compared, as hex, with the configured password. A
            // mismatch gets 84 83 00 and no acknowledgement.
            if (String2Hex(t.substr(3)) != opt.repeat_password) {
                send(hex("84 83 00"));
                return;
            }
            send(zvt::ack());
            std::vector<std::string> lines;
            sim.record([&] { lines = sim.last_receipt_lines_; });
            dialogue({print_block(lines, 1), hex("06 0F 00")});
        } else if (h == "06B0") {
            send(zvt::ack());
        } else if (h == "06D1") {
            // The text is taken from offset 4; a shorter telegram records an empty line.
            const std::string line = t.size() > 4 ? t.substr(4) : std::string();
            sim.record([&] { sim.printed_.push_back(line); });
            log("Druck " + line);
            send(zvt::ack());
        } else if (h == "06D3") {
            send(zvt::ack());
        } else if (zvt::classify(t) != zvt::Response::ack) {
            send(hex("84 83 00"));
        }
    }
};

TerminalSimulator::TerminalSimulator(Options options, std::uint16_t port) : options_(std::move(options)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0) throw std::runtime_error("Simulator: kein Socket");
    int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 4) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("Simulator: Port " + std::to_string(port) + " ist belegt");
    }
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, once listen_fd_ and port_ are set, because run() reads them.
    thread_ = std::thread([this] { run(); });
}

TerminalSimulator::~TerminalSimulator() {
    // run() and Session::read() check stop_ every 50 ms, so the join returns quickly. The
    // listening socket is closed only after the thread is done with it.
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
}

void TerminalSimulator::set_options(Options options) {
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
}

// Every change to shared state goes through here under the mutex, and each accessor below returns
// a copy made under the same lock.
void TerminalSimulator::record(const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
}

std::vector<std::string> TerminalSimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}
std::vector<std::string> TerminalSimulator::printed_lines() const {
    std::lock_guard lock(mutex_);
    return printed_;
}
std::vector<Payment> TerminalSimulator::payments() const {
    std::lock_guard lock(mutex_);
    return payments_;
}
std::vector<std::string> TerminalSimulator::reversals() const {
    std::lock_guard lock(mutex_);
    return reversals_;
}
int TerminalSimulator::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}
// Leaves the connection count, the last receipt lines and the receipt and trace counters as they
// are.
void TerminalSimulator::clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
    printed_.clear();
    payments_.clear();
    reversals_.clear();
}

void TerminalSimulator::run() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        record([&] { ++connections_; });
        // Connections are served one after another on this thread; a second till waits in the
        // listen backlog until the first session ends.
        serve(fd);
    }
}

void TerminalSimulator::serve(int fd) {
    Session s{*this, fd, {}, {}, false};
    // Options are copied once per connection, so set_options() takes effect from the next
    // connection on.
    record([&] { s.opt = options_; });
    // A till that sends nothing for a minute has gone; the terminal ends the
    // connection then, as its own time-out does.
    while (!s.closed && !stop_) {
        auto t = s.read(60000);
        if (!t) break;
        s.handle(*t);
    }
    // A negative fd means the reset path has already closed the socket.
    if (s.fd >= 0) ::close(s.fd);
}

}  // namespace tl::sim
