// The bill on the card terminal's printer: a narrow layout of width W
// (`terminal_line_width`, 20 when unset) built line by line into the
// terminal print buffer `druckpuffer`, which a print job of the terminal
// link then sends one line per acknowledgement. The guest receipt uses the
// head, the position line and the end here in place of its paper ones
// while `print_on_terminal` is set. Lines are cut to W, never converted.
#pragma once

#include <string>

#include "core/context.h"
#include "core/terminal_state.h"
#include "db/row.h"

namespace tl {

class TerminalBill {
public:
    TerminalBill(Context& ctx, TerminalState& state) : ctx_(ctx), s_(state) {}

    // Cuts the line to W characters and appends it to the print buffer.
    void drucke_ec(const std::string& line);
    void print_kopf_ec();
    // One printed position row (menge, text, preis, mwst, mtext, ktext).
    void print_pos_ec(const db::Row& row);
    void endbearbeitung_ec();

    int width() const { return ctx_.settings.terminal_line_width > 0 ? ctx_.settings.terminal_line_width : 20; }

private:
    void fiscal_block_ec();
    std::string waiter_name() const;

    Context& ctx_;
    TerminalState& s_;
    double total_ = 0, total_a_ = 0, total_b_ = 0, total_c_ = 0;
};

}  // namespace tl
