/*
 * Signs the till's work from the job table. run_once reads every job in jobid order and holds each
 * back until delay_ms have passed since it was first seen. It then hands the job to handle, which
 * deletes it and, by task, counts a signature, stamps an order round or signs a bill, answering in
 * jobready. Each handled job is committed and the transaction number and signature counter saved.
 * A database error rolls that job back, so it stays for a later round. The counters start from the
 * higher of the state file and the bill table.
 */
#include "tools/signhost/sign_service.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/format.h"

namespace signhost {

namespace {

std::string amount(double value) {
    char buf[64];
    // Rounds to cents. Adding 0.0 turns a negative zero into +0.0, so -0.004 prints "0.00", not
    // "-0.00".
    std::snprintf(buf, sizeof buf, "%.2f", std::round(value * 100) / 100 + 0.0);
    return buf;
}

// The five gross amounts of DSFinV-K: general rate, reduced rate, the two
// average rates of farmers and foresters, and 0 %.
int rate_slot(double rate) {
    // 16 and 5 fall into the slots of 19 and 7. 10.7 and 5.5 are compared with a tolerance because
    // they have no exact binary value. Every other rate, 0 included, lands in slot 4.
    if (rate == 19 || rate == 16) return 0;
    if (rate == 7 || rate == 5) return 1;
    if (std::abs(rate - 10.7) < 1e-9) return 2;
    if (std::abs(rate - 5.5) < 1e-9) return 3;
    return 4;
}

}  // namespace

ServiceOptions read_options(const tl::Config& conf) {
    ServiceOptions options;
    // A missing or non-numeric value gives 0: no delay, no forced error. silent is on only for
    // exactly "1".
    options.delay_ms = tl::parse_integer(conf.get("delay_ms", "0")).value_or(0);
    options.error_code = tl::parse_integer(conf.get("error", "0")).value_or(0);
    options.silent = conf.get("silent", "0") == "1";
    return options;
}

std::string signed_message(const tl::FiscalData& data) {
    // With signature and key cleared, the content ends in the two empty last fields. Cutting their
    // two separators leaves the first ten fields, the same text split_qr_content returns for
    // checking.
    tl::FiscalData d = data;
    d.signature.clear();
    d.public_key.clear();
    std::string content = tl::fiscal_qr_content(d);
    content.resize(content.size() - 2);  // the two empty last fields
    return content;
}

std::optional<QrFields> split_qr_content(const std::string& content) {
    // Finds the eleven separators. Fewer, or a twelfth, means no QR content.
    // "a;b;c;d;e;f;g;h;i;j;S;K" splits into "a;b;c;d;e;f;g;h;i;j", "S" and "K".
    std::size_t pos[11];
    std::size_t from = 0;
    for (std::size_t& p : pos) {
        p = content.find(';', from);
        if (p == std::string::npos) return std::nullopt;
        from = p + 1;
    }
    if (content.find(';', from) != std::string::npos) return std::nullopt;
    return QrFields{content.substr(0, pos[9]), content.substr(pos[9] + 1, pos[10] - pos[9] - 1), content.substr(pos[10] + 1)};
}

SignService::SignService(db::Database& db, SigningUnit& unit, std::filesystem::path state_file, ServiceOptions options)
    : db_(db), unit_(unit), state_file_(std::move(state_file)), options_(options) {
    // Without a readable file the extraction does nothing, and both numbers keep their initial
    // values.
    std::ifstream in(state_file_);
    in >> tnumber_ >> counter_;
    // The bills in the database may know higher numbers (a lost state file).
    if (const auto row = db_.query_first("select max(tnumber) t, max(signaturect) c from beleg")) {
        tnumber_ = std::max<long long>(tnumber_, row->integer("t"));
        counter_ = std::max<long long>(counter_, row->integer("c"));
    }
}

void SignService::publish_identity() {
    // The unit's serial number, algorithm and public key are written to every row of tse.
    db_.execute("update tse set tse_serialnumber = :serial, tse_hashalgorithmus = :algorithm, tse_publickey = :key",
                {{"serial", unit_.serial_number()}, {"algorithm", kAlgorithm}, {"key", unit_.public_key()}});
    db_.commit();
}

int SignService::run_once(std::int64_t now_ms) {
    int handled = 0;
    // Committing first lets the query see jobs other connections committed since the last round.
    db_.commit();
    for (const auto& job : db_.query("select * from job order by jobid")) {
        const long long jobid = job.integer("jobid");
        // try_emplace keeps the first time seen. With delay_ms 500 and a job first seen at 1000, a
        // round at 1200 skips it and one at 1500 handles it. The entry is erased only on success,
        // so a failed job is retried without waiting again.
        const auto seen = first_seen_.try_emplace(jobid, now_ms).first->second;
        if (now_ms - seen < options_.delay_ms) continue;
        try {
            // Job times are passed in whole seconds.
            handle(job, now_ms / 1000);
            db_.commit();
            save_state();
            first_seen_.erase(jobid);
            ++handled;
        } catch (const db::Error& e) {
            // The rollback also undoes the job's deletion, so it stays queued. A lost connection
            // is rethrown and ends the service.
            db_.rollback();
            std::fprintf(stderr, "signhost: Job %lld bleibt liegen: %s\n", jobid, e.what());
            if (e.connection_lost()) throw;
        }
    }
    return handled;
}

void SignService::handle(const db::Row& job, std::int64_t now_s) {
    const long long task = job.integer("tasknr");
    const long long receipt_no = job.integer("belegnr");
    const std::string now = std::to_string(now_s);
    // The job is deleted in the same transaction as its answer. Silent mode removes jobs without
    // counting or answering.
    db_.execute("delete from job where jobid = :jobid", {{"jobid", job.integer("jobid")}});
    if (options_.silent) return;
    if (task == 4) {
        ++counter_;
        return;
    }
    if (task != 1 && task != 5) {
        std::fprintf(stderr, "signhost: Job %lld mit unbekannter Aufgabe %lld entfernt\n",
                     static_cast<long long>(job.integer("jobid")), task);
        return;
    }
    // A forced error code answers every task 1 or 5 job with that code and signs nothing.
    if (options_.error_code != 0) {
        answer(job, options_.error_code);
        return;
    }
    // Task 5 counts a signature and stamps the order round only if it has no time yet, so a round
    // keeps its first stamp.
    if (task == 5) {
        ++counter_;
        db_.execute(
            "update bestellung set logtimes = :now where belegnr = :belegnr and bestellnr = :bestellnr "
            "and (logtimes is null or logtimes = '')",
            {{"now", now}, {"belegnr", receipt_no}, {"bestellnr", job.integer("bestellnr")}});
        answer(job, 0);
        return;
    }
    // A job whose bill row is missing is answered with 2.
    if (!db_.query_first("select belegnr from beleg where belegnr = :belegnr and splittnr = :splittnr",
                         {{"belegnr", receipt_no}, {"splittnr", job.integer("splittnr")}})) {
        answer(job, 2);  // no bill row to sign
        return;
    }
    sign_bill(receipt_no, job.integer("splittnr"), now);
    answer(job, 0);
}

void SignService::sign_bill(long long receipt_no, long long split_no, const std::string& now) {
    // The transaction started with the first order round; a bill without a
    // signed round starts and finishes now.
    db_.execute(
        "update bestellung set logtimes = :now where belegnr = :belegnr and bestellnr = 1 "
        "and (logtimes is null or logtimes = '')",
        {{"now", now}, {"belegnr", receipt_no}});
    tl::FiscalData d = tl::read_fiscal_data(db_, receipt_no, split_no);
    // Each signed bill takes the next numbers: state 41 and 97 gives transaction 42 and counter
    // 98.
    d.transaction_number = ++tnumber_;
    d.signature_counter = ++counter_;
    d.finish_time = now;
    d.algorithm = kAlgorithm;
    d.process_data = process_data(receipt_no, split_no);
    // The signature covers the message without signature and key, the text --verify rebuilds from
    // the QR code.
    const std::string signature = unit_.sign_hex(signed_message(d));
    db_.execute(
        "update beleg set signature = :signature, tnumber = :tnumber, logtimef = :logtimef, "
        "signaturect = :signaturect, process_data = :process_data where belegnr = :belegnr and splittnr = :splittnr",
        {{"signature", signature},
         {"tnumber", d.transaction_number},
         {"logtimef", d.finish_time},
         {"signaturect", d.signature_counter},
         {"process_data", d.process_data},
         {"belegnr", receipt_no},
         {"splittnr", split_no}});
}

// "Beleg^<general>_<reduced>_<10.7 %>_<5.5 %>_<0 %>^<total>:<Bar|Unbar>"
std::string SignService::process_data(long long receipt_no, long long split_no) {
    // Positions with status 'S' are left out; a null status counts. Sums go to the slot of their
    // rate.
    double gross[5] = {};
    double total = 0;
    std::string payment = "Bar";
    const db::Params bill = {{"belegnr", receipt_no}, {"splittnr", split_no}};
    for (const auto& row : db_.query("select mwst, sum(preis) summe from kasseb where belegnr = :belegnr and splittnr = :splittnr "
                                     "and (status <> 'S' or status is null) group by mwst",
                                     bill)) {
        gross[rate_slot(row.number("mwst"))] += row.number("summe");
        total += row.number("summe");
    }
    // A position that is not 'S' and not buart 'D' decides the payment. An empty or "B" zahlart
    // stays Bar; any other value gives Unbar. Example:
    // "Beleg^10.00_4.50_0.00_0.00_0.00^14.50:Bar".
    if (const auto first = db_.query_first("select zahlart from kasseb where belegnr = :belegnr and splittnr = :splittnr "
                                           "and (status <> 'S' or status is null) and (buart <> 'D' or buart is null)",
                                           bill);
        first && !first->text("zahlart").empty() && first->text("zahlart") != "B")
        payment = "Unbar";
    std::string out = "Beleg^";
    for (int i = 0; i < 5; ++i) out += (i ? "_" : "") + amount(gross[i]);
    return out + "^" + amount(total) + ":" + payment;
}

void SignService::answer(const db::Row& job, long long result) {
    // The answer repeats the job's keys, with result 0 for success, 2 for a missing bill, or the
    // forced error code.
    db_.execute(
        "insert into jobready (jobid, pcnr, tasknr, belegnr, splittnr, ergebnis) "
        "values (:jobid, :pcnr, :tasknr, :belegnr, :splittnr, :ergebnis)",
        {{"jobid", job.integer("jobid")},
         {"pcnr", job.integer("pcnr")},
         {"tasknr", job.integer("tasknr")},
         {"belegnr", job.integer("belegnr")},
         {"splittnr", job.integer("splittnr")},
         {"ergebnis", result}});
}

void SignService::save_state() const {
    // The file is rewritten as "tnumber counter", the format the constructor reads.
    std::ofstream out(state_file_, std::ios::trunc);
    out << tnumber_ << ' ' << counter_ << '\n';
}

}  // namespace signhost
