// The card payment flow of the till: the terminal jobs the till starts (a
// payment of a settled bill, a bill on the terminal's printer, the last
// amount again, the reversal of the last terminal receipt) and the one
// result it takes back: a payment completed with a card other than a
// girocard re-labels the bill's positions from debit card "K" to credit
// card "V". The till never waits for the terminal.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "core/context.h"
#include "core/terminal_state.h"
#include "terminal/link.h"

namespace tl {

class CardPayment {
public:
    CardPayment(Context& ctx, TerminalState& state, TerminalLink& link);

    // Starts terminal job `kind` for receipt and split over the amount.
    void do_ec_job(const std::string& kind, long long receipt, long long split, double amount);
    // The terminal completed a payment: re-label unless the card is a
    // girocard ("05"). Its own unit of work.
    void ec_pda_weiter();
    // Command H: the last payment's amount once more.
    void ec_wiederhole_betrag();
    // Command I: the reversal of the last terminal receipt.
    void ec_storno_beleg();
    // A link error; the trace and the log book have said it all.
    void ec_fehlermeld() {}

private:
    // Runs `job` now, or after the payment, reversal or tip the terminal is
    // busy with: a new job would cut that dialogue off with the card half
    // read, and the till would never hear how the payment ended.
    void when_free(std::function<void()> job);
    void next_job();
    void start(const std::string& kind, long long receipt, long long split, double amount);
    void repeat_payment();

    std::deque<std::function<void()>> waiting_;
    Context& ctx_;
    TerminalState& s_;
    TerminalLink& link_;
};

}  // namespace tl
