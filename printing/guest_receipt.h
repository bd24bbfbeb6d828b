// The guest receipt ("Rechnung") of one receipt and split part
// (`till.bill_receipt_no`, `till.bill_split_no`): header with guest block,
// one line per group of equal positions, the total, the VAT breakdown per
// rate, the payment line, the fiscal block, "Es bediente Sie", footer lines,
// the hospitality form and the end codes. The caller loads the receipt
// printer's profile first.
#pragma once

#include <functional>
#include <string>

#include "core/context.h"
#include "db/row.h"
#include "fiscal/fiscal_block.h"
#include "printing/printer.h"
#include "printing/terminal_bill.h"

namespace tl {

class GuestReceipt {
public:
    GuestReceipt(Context& ctx, Printer& printer) : ctx_(ctx), printer_(printer) {}

    void drucke_bon();

    // Ctrl+E: every unit is printed as a position line of its own.
    bool unit_receipt = false;
    // Payment type of the receipt printed last.
    std::string receipt_payment_type;

    // Places later layers fill: the card terminal's receipt print (job
    // kind 7) and the log book, which receives a signature that cannot be
    // printed. The e-receipt page is the printer's (attach_ereceipt_page).
    std::function<void()> print_on_terminal;
    // The bill's layout for the card terminal's printer, used in place of
    // the paper head, positions and end while `print_on_terminal` is set.
    TerminalBill* terminal_bill = nullptr;
    std::function<void(const std::string&)> log_book;

private:
    struct Totals {
        double receipt = 0, no_vat = 0, a = 0, b = 0, c = 0;
    };

    void print_kopf(const db::Row& first);
    void print_guest_block(const db::Row& first);
    void print_pos(const db::Row& row, double menge, double preis);
    void display_pos();
    void endbearbeitung();
    void fiscal_block();
    void print_fiscal_data(const FiscalData& data);
    std::string waiter_name() const;

    Context& ctx_;
    Printer& printer_;
    Totals totals_;
};

}  // namespace tl
