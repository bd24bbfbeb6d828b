// Kitchen tickets ("Arbeitsbon"): every position of the receipt that has not
// yet gone to the kitchen is printed on the printer of its article group,
// as a collective ticket per printer or as single tickets per position (or
// per unit). A run reads the open positions, renders them into lines and
// prints them; it writes nothing. The order round of the ledger
// (ledger/order_round.h) registers the round, chooses the runs and marks
// the receipt as sent; a run tells it which positions did not reach their
// printer (the printer traced it), so they stay open for the next round.
//
// A run uses one of two routing column sets: set 1 routes collective tickets
// by `warengrp.shop` and single tickets by `drucker3`, set 2 by `drucker2`
// and `drucker4`.
#pragma once

#include <map>
#include <string>

#include "core/context.h"
#include "db/row.h"
#include "printing/printer.h"


namespace tl {

class KitchenTickets {
public:
    KitchenTickets(Context& ctx, Printer& printer) : ctx_(ctx), printer_(printer) {}

    // Positions of a run whose ticket did not reach its printer, each with
    // the sent quantity (`menged`) it had before the run.
    using Unsent = std::map<long long, double>;

    // Collective tickets of the current receipt with column set 1 or 2.
    Unsent drucke_arbeitsbon(int set);
    // Single tickets of the current receipt with column set 1 or 2.
    Unsent drucke_einzelarbeitsbon(int set);

    // Ticket counter: 0 at start; set-1 headers increase it before printing
    // it. Cancellation tickets increase it too.
    int ticket_counter = 0;

private:
    enum class Kind { collective, single };

    void kopfdaten_abon(int set);
    std::string positionsdaten_abon(const db::Row& row, Kind kind) const;
    void print_position_extras(const db::Row& row, const std::string& line);
    void end_of_ticket();
    db::Rows printer_values(const std::string& column);
    db::Rows positions(const std::string& column, const db::Row& printer_value);
    long long printer_number(const db::Row& printer_value) const;
    std::string waiter_name() const;

    Context& ctx_;
    Printer& printer_;
};

}  // namespace tl
