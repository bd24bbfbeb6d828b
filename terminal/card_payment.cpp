/*
 * Runs the till's terminal jobs one after another and books a completed payment. Each job passes
 * through when_free, which runs it at once or appends it to waiting_, and the link's on_job_end
 * callback calls next_job, which starts one waiting job. The shared TerminalState carries the
 * amount, receipt and split from a payment to the later repeat and to the re-labelling.
 */
#include "terminal/card_payment.h"

#include "core/format.h"
#include "db/database.h"

namespace tl {

CardPayment::CardPayment(Context& ctx, TerminalState& state, TerminalLink& link) : ctx_(ctx), s_(state), link_(link) {
    link_.on_payment_complete = [this] { ec_pda_weiter(); };
    link_.on_error = [this] { ec_fehlermeld(); };
    link_.on_job_end = [this] { next_job(); };
}

void CardPayment::when_free(std::function<void()> job) {
    // A job also waits while others are queued, so jobs keep the order they arrived in even when
    // the link is free.
    if (!link_.transaction_running() && waiting_.empty()) {
        job();
        return;
    }
    waiting_.push_back(std::move(job));
    link_.logfile("EC-Gerät ist beschäftigt, der Auftrag wartet");
}

void CardPayment::next_job() {
    // One waiting job starts per ended job; a job that starts a transaction holds the rest back
    // until its own end.
    if (waiting_.empty() || link_.transaction_running()) return;
    auto job = std::move(waiting_.front());
    waiting_.pop_front();
    job();
}

void CardPayment::do_ec_job(const std::string& kind, long long receipt, long long split, double amount) {
    s_.created = true;
    when_free([this, kind, receipt, split, amount] { start(kind, receipt, split, amount); });
}

void CardPayment::start(const std::string& kind, long long receipt, long long split, double amount) {
    s_.Edit1 = ctx_.settings.terminal_host;
    s_.Edit2 = ctx_.settings.terminal_port;
    s_.Edit3 = format_amount(amount);
    s_.Edit11 = std::to_string(receipt);
    s_.Edit12 = std::to_string(split);
    s_.Edit7 = kind;
    // Only a payment stores amount, receipt and split, which ec_wiederhole_betrag and
    // ec_pda_weiter read later.
    if (kind == "1") {
        s_.payment_amount = s_.Edit3;
        s_.payment_receipt = receipt;
        s_.payment_split = split;
    }
    s_.CheckBox1 = true;
    link_.start_job_button();
}

void CardPayment::ec_pda_weiter() {
    if (s_.Edit5 == "05") return;
    try {
        db::UnitOfWork unit(ctx_.db);
        ctx_.db.execute("update kasseb set zahlart = 'V' where belegnr = :belegnr and splittnr = :splittnr",
                        {{"belegnr", s_.payment_receipt}, {"splittnr", s_.payment_split}});
        unit.commit();
    } catch (const std::exception& e) {
        const std::string text = "EC-Zahlung Beleg " + std::to_string(s_.payment_receipt) + "/" +
                                 std::to_string(s_.payment_split) + " nicht als Kreditkarte gebucht: " + e.what();
        link_.logfile(text);
        ctx_.meldung(text);
        link_.writelog("EC-Gerät Fehler Kreditkarte Beleg " + std::to_string(s_.payment_receipt));
    }
}

void CardPayment::ec_wiederhole_betrag() {
    // Nothing is repeated before a first job or without a stored payment amount.
    if (!s_.created || s_.payment_amount.empty()) return;
    when_free([this] { repeat_payment(); });
}

void CardPayment::repeat_payment() {
    s_.Edit3 = s_.payment_amount;
    s_.Edit11 = std::to_string(s_.payment_receipt);
    s_.Edit12 = std::to_string(s_.payment_split);
    s_.Edit7 = "1";
    link_.start_job_button();
}

void CardPayment::ec_storno_beleg() {
    // Edit6 is the receipt number from the last status information; when it is empty there is
    // nothing to reverse.
    if (!s_.created || s_.Edit6.empty()) return;
    when_free([this] {
        s_.Edit7 = "2";
        link_.start_job_button();
    });
}

}  // namespace tl
