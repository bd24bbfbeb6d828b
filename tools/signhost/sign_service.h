// The signing-service stand-in's work over the till database, as the real
// service does it: it takes the rows of table `job` in jobid order and
//
//   task 1  (a settled bill) fills `signature`, `tnumber`, `logtimef`,
//           `signaturect` and `process_data` of the bill's `beleg` row,
//           and `logtimes` of order round 1 when that is still empty,
//   task 5  (an order round) fills `logtimes` of its `bestellung` row,
//   task 4  (a cancellation) only counts a signature,
//
// answers tasks 1 and 5 with one `jobready` row (same jobid, tasknr,
// belegnr, splittnr, pcnr; `ergebnis` 0) and deletes the `job` row, all in
// one commit. Times are unix seconds; transaction numbers and the signature
// counter only grow, across restarts too (a state file beside the key).
//
// A signature covers the transaction data as the receipt's QR code shows
// it: fields 1 to 10 joined by ";" ("V0;client;Kassenbeleg-V1;process
// data;transaction;counter;start;finish;algorithm;unixTime").
//
// Bad days, for tests: answers late (each job only `delay_ms` after it was
// first seen), answers with an error code (and signs nothing), or takes the
// work and never answers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "core/config.h"
#include "db/database.h"
#include "fiscal/fiscal_block.h"
#include "tools/signhost/signing_unit.h"

namespace signhost {

struct ServiceOptions {
    std::int64_t delay_ms = 0;
    long long error_code = 0;
    bool silent = false;
};

// Options of a signhost.conf (keys delay_ms, error, silent).
ServiceOptions read_options(const tl::Config& conf);

// What a signature covers: fields 1 to 10 of the receipt QR content.
std::string signed_message(const tl::FiscalData& data);
// The same part of a QR content read off a receipt; nothing when the
// content does not have twelve fields.
struct QrFields {
    std::string message;
    std::string signature;
    std::string public_key;
};
std::optional<QrFields> split_qr_content(const std::string& content);

class SignService {
public:
    SignService(db::Database& db, SigningUnit& unit, std::filesystem::path state_file, ServiceOptions options = {});

    // Writes the unit's serial number, algorithm and public key into the
    // `tse` row; commits. A missing row is left missing.
    void publish_identity();
    // Handles every job that is due at `now_ms` (unix milliseconds); returns
    // how many were handled. A job whose rows another program holds stays
    // for the next round.
    int run_once(std::int64_t now_ms);

    long long transaction_number() const { return tnumber_; }
    long long signature_counter() const { return counter_; }

private:
    void handle(const db::Row& job, std::int64_t now_s);
    void sign_bill(long long receipt_no, long long split_no, const std::string& now);
    std::string process_data(long long receipt_no, long long split_no);
    void answer(const db::Row& job, long long result);
    void save_state() const;

    db::Database& db_;
    SigningUnit& unit_;
    std::filesystem::path state_file_;
    ServiceOptions options_;
    long long tnumber_ = 0;
    long long counter_ = 0;
    std::map<long long, std::int64_t> first_seen_;
};

}  // namespace signhost
