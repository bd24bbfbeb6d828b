/*
 * Drives the till's side of the signing loop. It writes bill and order-round requests into `job`,
 * polls the service's answers from `jobready`, and turns each answered or overdue bill into a
 * print order in `netjob`. ServiceResults keeps the outstanding bill requests with their tick
 * counts, plus the job ids already printed. With these, an answer read after its limit passed, or
 * read again after a failed delete, never queues a second receipt. On each tick, poll runs
 * read_answers and then expire_requests, and decides from the outcome whether the timer stays on.
 */
#include "fiscal/service_results.h"

#include <algorithm>

#include "core/format.h"
#include "db/database.h"
#include "fiscal/signing_requests.h"

namespace tl {

namespace {

std::string bill_text(long long receipt_no, long long split_no) {
    return std::to_string(receipt_no) + "/" + std::to_string(split_no);
}

}  // namespace

// Must run before start_polling, which takes the job id that request_signing leaves in
// dispatch.current_jobid.
void rechnung_drucken_tse(Context& ctx) {
    request_signing(ctx, {SigningTask::bill, ctx.till.bill_receipt_no, ctx.till.bill_split_no, 0});
    ctx.db.commit();
}

void bestellung_signieren_tse(Context& ctx, long long receipt_no, long long order_no) {
    // A missing `tse` row, or any value other than "1", switches signing off. The commit runs
    // either way.
    const auto tse = ctx.db.query_first("select tse_aktiv from tse ");
    ctx.settings.tse_active = tse && tse->text("tse_aktiv") == "1";
    if (ctx.settings.tse_active) request_signing(ctx, {SigningTask::order, receipt_no, 0, order_no});
    ctx.db.commit();
}

void druckauftrag(Context& ctx, long long receipt_no, long long split_no, long long ebon_key) {
    long long table = 0;
    long long waiter = 0;
    // Cancelled positions (status 'S') are skipped, and a NULL status counts as uncancelled. Only
    // the first row returned supplies table and waiter.
    const db::Rows rows = ctx.db.query(
        "select tischnr, kassierer from kasseb where "
        " belegnr = :belegnr and splittnr = :splittnr "
        " and (status <> 'S' or status is null) ",
        {{"belegnr", receipt_no}, {"splittnr", split_no}});
    if (!rows.empty()) {
        table = rows.front().integer("tischnr");
        // kassierer is text; a value that does not parse as an integer gives waiter 0.
        waiter = parse_integer(rows.front().text("kassierer")).value_or(0);
    }
    const long long key = ctx.db.generator("netjobid");
    const std::string puffer = "CXXXXX;" + std::to_string(table) + ";" + std::to_string(receipt_no) + ";" +
                               std::to_string(split_no) + ";" + std::to_string(waiter) + ";" + std::to_string(ebon_key) +
                               ";;";
    ctx.db.execute("insert into netjob ( jobid, puffer ) values ( :jobid, :puffer )", {{"jobid", key}, {"puffer", puffer}});
    ctx.db.commit();
}

void ServiceResults::start_polling() {
    // The new request starts at 0 ticks. Its ebon_key is kept with it, and answer falls back to
    // the current dispatch key only for job ids without a request.
    outstanding_.push_back({ctx_.dispatch.current_jobid, ctx_.till.bill_receipt_no, ctx_.till.bill_split_no,
                            ctx_.dispatch.ebon_key});
    poll_count_ = 0;
    enabled_ = true;
}

void ServiceResults::poll() {
    // A console operation waiting in a dialog holds its unit of work open;
    // what the poll commits now would be committed only with it.
    if (!enabled_ || !ctx_.db.is_open() || ctx_.db.in_unit_of_work()) return;
    ++poll_count_;
    // The timer is off while this tick runs and is switched back on only at the end. A tick that
    // returns early therefore leaves it off until start_polling.
    enabled_ = false;
    for (auto& r : outstanding_) ++r.ticks;
    // Idle stop: with nothing outstanding, polling ends at poll_count 16 once an answer has been
    // seen, or at 61 before. E.g. after a prompt answer, the 16th tick since start_polling returns
    // here and the timer stays off.
    if (outstanding_.empty() && ((poll_count_ >= 16 && result_seen_) || poll_count_ >= 61)) return;
    try {
        read_answers();
        expire_requests();
        last_database_error_.clear();
    } catch (const std::exception& e) {
        report_database_error(e.what());
        // After a failed read, the timer keeps running only while bills are outstanding.
        enabled_ = !outstanding_.empty();
        return;
    }
    // A nonzero last result with no bill outstanding ends the polling. A zero result keeps it
    // running until the idle stop above.
    enabled_ = !outstanding_.empty() || last_result_ == 0;
}

void ServiceResults::read_answers() {
    const db::Rows rows = ctx_.db.query(
        "select * from  jobready where (pcnr = :pcnr) and (tasknr = 1 or tasknr = 5)  order by jobid",
        {{"pcnr", ctx_.settings.pc_number}});
    for (const auto& row : rows) answer(row);
}

// One answer: reported when it carries an error code, deleted, and for a
// bill its print order queued in the same unit of work, so a receipt is
// neither lost nor printed twice when the server stops in between.
void ServiceResults::answer(const db::Row& row) {
    const long long jobid = row.integer("jobid");
    const bool bill = row.integer("tasknr") == 1;
    const long long receipt_no = row.integer("belegnr");
    const long long split_no = row.integer("splittnr");
    // Any answer shortens the expiry limit from 60 to 15 ticks and moves the idle stop from 61 to
    // 16.
    result_seen_ = true;
    ctx_.dispatch.current_jobid = jobid;
    last_result_ = row.integer("ergebnis");
    if (bill) {
        ctx_.till.bill_receipt_no = receipt_no;
        ctx_.till.bill_split_no = split_no;
    }
    if (last_result_ != 0) {
        service_error_ = last_result_;
        tse_fehlermeld();
    }
    const auto request = std::find_if(outstanding_.begin(), outstanding_.end(), [&](const Request& r) { return r.jobid == jobid; });
    // The key recorded at start_polling wins. An answer without a matching request, e.g. one left
    // from before a restart, uses the current key.
    const long long ebon_key = request != outstanding_.end() ? request->ebon_key : ctx_.dispatch.ebon_key;
    const bool printed = printed_.count(jobid) > 0;

    bool deleted = true;
    db::UnitOfWork unit(ctx_.db);
    try {
        ctx_.db.execute("delete from  jobready where jobid = :jobid ", {{"jobid", jobid}});
    } catch (const db::Error& e) {
        // A lost connection propagates to poll. Other delete errors are only logged, and the print
        // order below is still queued.
        if (e.connection_lost()) throw;
        deleted = false;
        if (log_book) log_book("PDA-Server Fehler bei delete jobready");
    }
    ctx_.db.commit();
    if (bill) {
        // For a bill already printed, a deleted answer gets a note, while an answer whose delete
        // failed again passes silently.
        if (printed) {
            if (deleted)
                ctx_.meldung("TSE-Antwort für Beleg " + bill_text(receipt_no, split_no) +
                             " nach dem Druck gelesen, kein zweiter Druck");
        } else if (receipt_no == 0) {
            ctx_.meldung("TSE-Antwort ohne Belegnummer (Job " + std::to_string(jobid) + "), kein Druckauftrag");
        } else {
            druckauftrag(ctx_, receipt_no, split_no, ebon_key);
        }
    }
    unit.commit();

    if (request != outstanding_.end()) outstanding_.erase(request);
    // A bill answer whose delete failed stays in jobready and is read again on the next tick.
    // Remembering its job id keeps that read from queuing a second print order.
    if (deleted) {
        printed_.erase(jobid);
    } else if (bill) {
        printed_.insert(jobid);
    }
}

void ServiceResults::expire_requests() {
    const int limit = result_seen_ ? 15 : 60;
    // Expires one request per pass, because erase invalidates the iterator. The loop ends when no
    // request has reached the limit.
    while (true) {
        const auto late = std::find_if(outstanding_.begin(), outstanding_.end(), [&](const Request& r) { return r.ticks >= limit; });
        if (late == outstanding_.end()) return;
        service_error_ = 100;
        tse_fehlermeld();
        ctx_.meldung("Keine TSE-Antwort für Beleg " + bill_text(late->receipt_no, late->split_no) +
                     ", Rechnung wird ohne Signatur gedruckt");
        {
            db::UnitOfWork unit(ctx_.db);
            druckauftrag(ctx_, late->receipt_no, late->split_no, late->ebon_key);
            unit.commit();
        }
        // If the late answer still arrives, it finds its job id here and is only deleted.
        printed_.insert(late->jobid);
        outstanding_.erase(late);
    }
}

void ServiceResults::tse_fehlermeld() {
    const std::string lines[] = {"-------------------------------------", "TSE Fehler " + std::to_string(service_error_),
                                 "-------------------------------------"};
    for (const auto& line : lines) {
        service_errors_.push_back(line);
        ctx_.meldung(line);
    }
}

// One message per series of equal failures, not one per second.
void ServiceResults::report_database_error(const std::string& text) {
    ctx_.meldung("Fehler beim Lesen der TSE-Antworten: " + text);
    // The trace gets every failure, but the dialog shows only a text that differs from the
    // previous one. A successful tick clears the stored text, so the same failure after a recovery
    // is shown again.
    if (text == last_database_error_) return;
    last_database_error_ = text;
    ctx_.dialogs.notify(text);
}

}  // namespace tl
