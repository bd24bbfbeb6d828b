/*
 * Drives one terminal job at a time over a fresh Qt TCP connection and writes the trace and the
 * log book. start_job_button records the kind from Edit7 and calls start_job, which clears the
 * job's views and flags, closes any old socket and connects; on_connected sends the first telegram
 * or arms the follow-up timer, and follow_up sends the second. Incoming bytes pass through reader_
 * into handle, which fills TerminalState, acknowledges, and ends the job on completion or abort;
 * otherwise the watchdog or a dead socket ends it, each through job_ended.
 */
#include "terminal/link.h"

#include <QAbstractSocket>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/format.h"
#include "db/database.h"
#include "ledger/log_book.h"

namespace tl {

namespace {

// Both prefixes have the same length, so sent and received hex lines line up in the trace.
const char* kSendPrefix = "Kasse  ----> EC ";
const char* kReceivePrefix = "Kasse  <---- EC ";

// The description of a job kind in its start trace line.
std::string description(const TerminalState& s) {
    // Reads Edit7, the kind being started; kinds 7 and 8 share one text, and an unknown kind gives
    // an empty description.
    const std::string& k = s.Edit7;
    if (k == "1") return "Zahlung " + s.Edit3;
    if (k == "2") return "Storno " + s.Edit6;
    if (k == "3") return "Trinkgeld " + s.Edit3;
    if (k == "4") return "Kassenschnitt";
    if (k == "5") return "Diagnose";
    if (k == "6") return "Bondruck";
    if (k == "7" || k == "8") return "Drucke Rechnung";
    return "";
}

// The log-book text of a job kind.
std::string log_book_text(const TerminalState& s) {
    // Reads job_kind, set in start_job_button; an empty or unknown kind returns an empty text, and
    // on_connected then writes no log-book row.
    const std::string& k = s.job_kind;
    if (k == "1") return "EC-Gerät Zahlung " + s.Edit3;
    if (k == "2") return "EC-Gerät Storno Beleg " + s.Edit6;
    if (k == "3") return "EC-Gerät Trinkgeld " + s.Edit3;
    if (k == "4") return "EC-Gerät Kassenschnitt";
    if (k == "5") return "EC-Gerät Diagnose";
    if (k == "6") return "EC-Gerät Druckwiederholung";
    if (k == "7") return "EC-Gerät Abbruch";
    if (k == "8") return "EC-Gerät Rechnungsdruck";
    if (k == "9") return "EC-Gerät Registration";
    return "";
}

}  // namespace

struct TerminalLink::Io {
    QTcpSocket* socket = nullptr;
    QTimer timer2;  // follow-up
    QTimer timer3;  // watchdog

    // Cuts the socket off: none of its events reaches the link any more; it
    // closes once what was written has left and then deletes itself.
    void release() {
        if (!socket) return;
        QTcpSocket* old = socket;
        socket = nullptr;
        // Removes every connection from the old socket, the link's lambdas included, before the
        // ones for its own deletion are added.
        old->disconnect();
        if (old->state() == QAbstractSocket::UnconnectedState) {
            old->deleteLater();
            return;
        }
        QObject::connect(old, &QAbstractSocket::disconnected, old, &QObject::deleteLater);
        QObject::connect(old, &QAbstractSocket::errorOccurred, old, &QObject::deleteLater);
        old->flush();
        old->disconnectFromHost();
        if (old->state() == QAbstractSocket::UnconnectedState) old->deleteLater();
    }
};

TerminalLink::TerminalLink(Context& ctx, TerminalState& state, Timeouts timeouts)
    : ctx_(ctx), s_(state), timeouts_(timeouts), io_(std::make_unique<Io>()) {
    s_.job_kind.clear();
    io_->timer2.setSingleShot(true);
    io_->timer3.setSingleShot(true);
    io_->timer2.setInterval(timeouts_.follow_up);
    io_->timer3.setInterval(timeouts_.watchdog);
    QObject::connect(&io_->timer2, &QTimer::timeout, [this] { follow_up(); });
    QObject::connect(&io_->timer3, &QTimer::timeout, [this] { watchdog(); });
}

TerminalLink::~TerminalLink() {
    if (io_->socket) {
        io_->socket->disconnect();
        io_->socket->abort();
        delete io_->socket;
    }
}

void TerminalLink::notify() {
    if (changed) changed();
}

void TerminalLink::start_job_button() {
    s_.created = true;
    // Stop then start restarts the watchdog from this job's start, even while it was still running
    // for the previous job.
    io_->timer3.stop();
    io_->timer3.start();
    s_.job_kind = s_.Edit7;
    // running_kind_ keeps the kind for transaction_running after drucke_ec or drucke_line have
    // cleared job_kind.
    running_kind_ = s_.Edit7;
    start_job();
}

void TerminalLink::start_job() {
    s_.Memo1.clear();
    s_.Memo2.clear();
    s_.Memo3.clear();
    s_.receipt_block_count = 0;
    s_.Edit10.clear();
    s_.Edit8.clear();
    const std::string d = description(s_);
    // Pads the start line with stars to a fixed width: a description of 11 characters gives 36
    // stars, one of 47 or more gives none.
    const int stars = 47 - static_cast<int>(d.size());
    logfile("start job " + s_.Edit7 + " " + d + " " + std::string(stars > 0 ? stars : 0, '*'));
    // The old socket is cut off before the flags are reset, so none of its events reaches the new
    // job.
    do_disconnect();
    // The job's own state starts afresh; the transaction fields stay.
    io_->timer2.stop();
    sent_ = Sent::nothing;
    awaiting_registration_ = false;
    authorisation_due_ = false;
    printing_ = s_.job_kind == "7";
    job_open_ = true;
    // job_open_ is set before connecting, so a port error inside do_connect ends this job through
    // job_ended.
    do_connect();
    notify();
}

void TerminalLink::do_connect() {
    const auto port = parse_integer(s_.Edit2);
    // Anything that does not parse to an integer from 1 to 65535 ends the job without creating a
    // socket.
    if (!port || *port <= 0 || *port > 65535) {
        report("EC-Gerät: Port \"" + s_.Edit2 + "\" ist keine Portnummer", "EC-Gerät Fehler Port " + s_.Edit2);
        if (job_open_) job_ended();
        return;
    }
    // Any previous socket is released first, and reader_ drops bytes a former connection left half
    // read.
    io_->release();
    reader_.clear();
    auto* socket = new QTcpSocket();
    io_->socket = socket;
    QObject::connect(socket, &QAbstractSocket::connected, [this] { on_connected(); });
    QObject::connect(socket, &QIODevice::readyRead, [this] { on_ready_read(); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred,
                     [this](QAbstractSocket::SocketError e) { on_socket_error(static_cast<int>(e)); });
    s_.connected = true;
    socket->connectToHost(QString::fromLatin1(s_.Edit1.c_str()), static_cast<quint16>(*port));
}

void TerminalLink::do_disconnect() {
    logfile("Kasse  <---> EC Disconnect");
    io_->release();
    reader_.clear();
    s_.connected = false;
}

void TerminalLink::on_connected() {
    logfile("Kasse  <---> EC Connect");
    const std::string& k = s_.job_kind;
    // CheckBox1 switches log-book rows on; a kind without a log-book text writes none.
    const bool log = s_.CheckBox1 && !log_book_text(s_).empty();
    if (k == "1") {
        // A payment sends the registration first and leaves the authorisation to follow_up;
        // awaiting_registration_ holds it back until the registration's completion.
        registration();
        s_.follow_up_kind = "1";
        awaiting_registration_ = true;
        if (log) writelog(log_book_text(s_));
        io_->timer2.start();
    } else if (k == "4" || k == "5") {
        if (log) writelog(log_book_text(s_));
        s_.follow_up_kind = k;
        io_->timer2.start();
    } else {
        if (log) writelog(log_book_text(s_));
        if (k == "2") reversal();
        if (k == "3") tip();
        if (k == "6") repeat_receipt();
        // Kind 7 sends an abort and, with printing_ set in start_job, then drains the print buffer
        // one line per acknowledgement.
        if (k == "7") abort();
        if (k == "8") drucke_ec(zvt::text_line_tlv("Das ist die erste Zeile"));
        if (k == "9") registration();
    }
    notify();
}

void TerminalLink::follow_up() {
    io_->timer2.stop();
    // follow_up_kind is set only in on_connected; a kind other than 1, 4 or 5 sends nothing here.
    const std::string& k = s_.follow_up_kind;
    if (k == "1") {
        // The terminal takes the payment only after it has completed the
        // registration; a slow terminal gets it with that completion.
        if (awaiting_registration_)
            authorisation_due_ = true;
        else
            authorisation();
    }
    if (k == "4") end_of_day();
    if (k == "5") diagnosis();
    notify();
}

void TerminalLink::watchdog() {
    io_->timer3.stop();
    // A print job keeps the link open until now by design; any other job
    // that is still open here got no answer in time.
    const bool finished_print = printing_ && s_.druckpuffer.empty();
    if (job_open_ && !finished_print)
        report("EC-Gerät antwortet nicht, Verbindung getrennt", "EC-Gerät keine Antwort");
    do_disconnect();
    if (job_open_) job_ended();
    notify();
}

void TerminalLink::on_ready_read() {
    if (!io_->socket) return;
    const QByteArray data = io_->socket->readAll();
    // reader_ keeps partial telegrams and next returns only whole ones, so one read can yield
    // several telegrams and several reads one.
    reader_.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    // A handled telegram may end the connection; what follows it then
    // belongs to no job.
    while (io_->socket) {
        auto t = reader_.next();
        if (!t) break;
        handle(*t);
    }
    notify();
}

void TerminalLink::handle(const zvt::Bytes& t) {
    logfile(kReceivePrefix + zvt::String2Hex(t));
    const zvt::Response r = zvt::classify(t);
    if (r == zvt::Response::status_information) {
        const auto info = zvt::read_status_information(t);
        // Status information overwrites trace number, card type, receipt number and tip; Edit5 is
        // the card type ec_pda_weiter checks, Edit6 the receipt a reversal uses.
        s_.Edit4 = info.trace_number;
        s_.Edit5 = info.card_type;
        s_.Edit6 = info.receipt_number;
        s_.Edit8 = info.tip;
        if (info.incomplete) logfile("Statusinformation nicht vollständig lesbar");
    }
    if (r == zvt::Response::print_text_block) {
        for (auto& line : zvt::print_text_lines(t)) {
            // Only the first two print text blocks of a job are kept, the first in Memo3 and the
            // second in Memo4; later blocks are counted but dropped.
            if (s_.receipt_block_count == 0) s_.Memo3.push_back(line);
            if (s_.receipt_block_count == 1) s_.Memo4.push_back(line);
        }
        ++s_.receipt_block_count;
    }
    // The acknowledgement goes out before the completion handling below, because end_job closes
    // the socket.
    if (zvt::needs_ack(t)) {
        const zvt::Bytes a = zvt::ack();
        send(a, false);
    }
    if (r == zvt::Response::completion) {
        if (awaiting_registration_) {
            // The registration's completion: the payment follows.
            awaiting_registration_ = false;
            if (authorisation_due_) {
                authorisation_due_ = false;
                authorisation();
            }
            return;
        }
        s_.Edit10 = "ok";
        // Read before end_job; only a completion that follows an authorisation counts as a
        // payment.
        const bool payment = sent_ == Sent::authorisation;
        end_job();
        // on_payment_complete runs after the link is closed but before job_ended, so
        // transaction_running is still true while the till books.
        if (payment && on_payment_complete) on_payment_complete();
        job_ended();
        return;
    }
    if (r == zvt::Response::abort) {
        const std::string code = zvt::abort_result_code(t);
        report("EC-Gerät hat abgebrochen" + (code.empty() ? std::string() : ", Ergebniscode " + code),
               "EC-Gerät Abbruch durch das Gerät " + code);
        end_job();
        job_ended();
        return;
    }
    // Each acknowledgement in a print job sends the next buffered line; the acknowledgement of the
    // last line finds the buffer empty.
    if (r == zvt::Response::ack && printing_) {
        if (s_.druckpuffer.empty()) {
            // The last line is printed. The link stays open for the
            // watchdog, but the terminal is free for the next job.
            if (job_open_) job_ended();
            return;
        }
        s_.current_print_line = s_.druckpuffer.front();
        s_.druckpuffer.pop_front();
        drucke_line(s_.current_print_line);
    }
}

void TerminalLink::job_ended() {
    job_open_ = false;
    // The zero-time timer lets the current event's handling, including the rest of the loop in
    // on_ready_read, finish before a waiting job starts and resets the flags and socket.
    QTimer::singleShot(0, [this] {
        if (on_job_end) on_job_end();
    });
}

void TerminalLink::end_job() {
    // Clears the payment's pending flags and stops both timers, so no follow-up or watchdog fires
    // into a closed job; job_open_ is left to job_ended.
    awaiting_registration_ = false;
    authorisation_due_ = false;
    io_->timer2.stop();
    do_disconnect();
    io_->timer3.stop();
}

void TerminalLink::on_socket_error(int qt_error) {
    const int n = socket_error_number(qt_error);
    logfile("Kommunikationsfehler " + std::to_string(n));
    ctx_.meldung("EC-Gerät: Kommunikationsfehler " + std::to_string(n));
    if (s_.CheckBox1) {
        writelog("EC-Gerät Fehler " + std::to_string(n));
        if (on_error) on_error();
    }
    // A connection that is gone (refused, reset, no such host) brings
    // nothing more: the job is over, the watchdog still closes the link.
    if (job_open_ && io_->socket && io_->socket->state() == QAbstractSocket::UnconnectedState) job_ended();
    notify();
}

int TerminalLink::socket_error_number(int e) {
    // An unmapped code e gives 10000 + e, e.g. 10020 for code 20, and UnknownSocketError, which is
    // -1, gives 9999.
    switch (static_cast<QAbstractSocket::SocketError>(e)) {
        case QAbstractSocket::ConnectionRefusedError: return 10061;
        case QAbstractSocket::RemoteHostClosedError: return 10054;
        case QAbstractSocket::HostNotFoundError: return 11001;
        case QAbstractSocket::SocketAccessError: return 10013;
        case QAbstractSocket::SocketResourceError: return 10055;
        case QAbstractSocket::SocketTimeoutError: return 10060;
        case QAbstractSocket::NetworkError: return 10065;
        case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
        case QAbstractSocket::AddressInUseError: return 10048;
        case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
        default: return 10000 + e;
    }
}

void TerminalLink::send(const zvt::Bytes& bytes, bool trace_before) {
    const std::string line = kSendPrefix + zvt::String2Hex(bytes);
    if (trace_before) logfile(line);
    QTcpSocket* socket = io_->socket;
    // Only a connected socket is written to; otherwise the bytes are dropped and the trace says
    // so, though their hex line is still logged.
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    else
        logfile("Keine Verbindung zum EC-Gerät");
    if (!trace_before) logfile(line);
}

bool TerminalLink::amount_field(zvt::Bytes& out) {
    // An amount that amount_bcd rejects (unparsable, negative, or 10^10 euros and more) stops the
    // telegram and leaves sent_ unchanged.
    const auto a = zvt::amount_bcd(s_.Edit3);
    if (!a) {
        report("EC-Gerät: Betrag \"" + s_.Edit3 + "\" ist kein gültiger Betrag", "EC-Gerät Fehler Betrag " + s_.Edit3);
        return false;
    }
    out = *a;
    return true;
}

void TerminalLink::registration() {
    sent_ = Sent::registration;
    send(zvt::registration(s_.CheckBox2), true);
}

void TerminalLink::authorisation() {
    zvt::Bytes amount;
    // sent_ changes only once the telegram is built, so a rejected amount cannot make a later
    // completion count as a payment.
    if (!amount_field(amount)) return;
    sent_ = Sent::authorisation;
    send(zvt::authorisation(amount), true);
}

void TerminalLink::tip() {
    zvt::Bytes amount;
    if (!amount_field(amount)) return;
    sent_ = Sent::other;
    // Edit6 and Edit4 from the last status information give the 2-byte receipt number and the
    // 3-byte trace number.
    send(zvt::tip(amount, zvt::hex_field(s_.Edit6, 2), zvt::hex_field(s_.Edit4, 3)), true);
}

void TerminalLink::reversal() {
    sent_ = Sent::other;
    send(zvt::reversal(zvt::hex_field(s_.Edit6, 2)), true);
}

void TerminalLink::end_of_day() {
    sent_ = Sent::other;
    send(zvt::end_of_day(), true);
}

void TerminalLink::diagnosis() {
    sent_ = Sent::other;
    send(zvt::diagnosis(), true);
}

void TerminalLink::abort() {
    sent_ = Sent::other;
    send(zvt::abort(), false);
}

void TerminalLink::repeat_receipt() {
    // Only six decimal digits from the configuration are accepted; anything else reports an error
    // and sends nothing.
    const std::string password = ctx_.config.get("terminal.repeat_password");
    const auto bcd = zvt::password_bcd(password);
    if (!bcd) {
        report("EC-Gerät: Passwort der Druckwiederholung fehlt (terminal.repeat_password, sechs Ziffern)",
               "EC-Gerät Fehler Passwort Druckwiederholung");
        return;
    }
    sent_ = Sent::other;
    send(zvt::repeat_receipt(*bcd), false);
}

void TerminalLink::drucke_ec(const zvt::Bytes& content) {
    s_.job_kind.clear();
    send(zvt::print_text_block(content), false);
}

void TerminalLink::drucke_line(const std::string& text) {
    s_.job_kind.clear();
    send(zvt::print_line(text), false);
}

void TerminalLink::quittung_senden() {
    const zvt::Bytes a = zvt::ack();
    QTcpSocket* socket = io_->socket;
    if (socket && socket->state() == QAbstractSocket::ConnectedState) socket->write(a.data(), 3);
    logfile("Quittung gesendet");
    logfile(zvt::String2Hex(a));
    notify();
}

void TerminalLink::send_hex() {
    if (!zvt::is_hex_text(s_.Edit9)) {
        logfile("Kein gültiger Hex-Text: " + s_.Edit9);
        notify();
        return;
    }
    send(zvt::hex2string(s_.Edit9), false);
    notify();
}

void TerminalLink::send_tlv_container() {
    send(zvt::tlv_container(), false);
    notify();
}

void TerminalLink::clear_views() {
    s_.Memo1.clear();
    s_.Memo3.clear();
    s_.Memo4.clear();
    notify();
}

void TerminalLink::report(const std::string& trace, const std::string& log_book) {
    logfile(trace);
    ctx_.meldung(trace);
    if (s_.CheckBox1) writelog(log_book);
}

void TerminalLink::logfile(const std::string& message) {
    s_.Memo1.push_back(message);
    const DateTime now = ctx_.clock.now();
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", now.date.year, now.date.month, now.date.day);
    const auto folder = ctx_.workdir / ("ec_cash_" + std::to_string(now.date.year));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / (std::string(day) + ".txt"), std::ios::binary | std::ios::app);
    if (out) out << format_datetime(now) << ' ' << message << "\r\n";
    out.flush();
    if (out) {
        // A successful write re-arms the message, so a file that fails again later is reported
        // again.
        trace_file_failed_ = false;
        return;
    }
    // The payment goes on; the trace says once that its file is missing.
    if (trace_file_failed_) return;
    trace_file_failed_ = true;
    ctx_.meldung("EC-Trace-Datei " + (folder / (std::string(day) + ".txt")).string() + " kann nicht geschrieben werden");
}

void TerminalLink::writelog(const std::string& text) {
    try {
        // Each row is its own unit of work; a failure is traced and shown but never rethrown into
        // the event loop.
        db::UnitOfWork unit(ctx_.db);
        logbuch(ctx_, text);
        unit.commit();
    } catch (const std::exception& e) {
        logfile(std::string("Logbuch nicht geschrieben: ") + e.what());
        ctx_.meldung(std::string("EC-Gerät: Logbuch nicht geschrieben: ") + e.what());
    }
}

}  // namespace tl
