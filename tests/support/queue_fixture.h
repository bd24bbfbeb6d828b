// The whole till behind the job queue for the tests of tablet messages: the
// operations wired as the server wires them (booking, printing, settlement,
// cancellation, the dispatcher with its bill, ticket and cancel commands,
// the queue), the demo printers mapped to files of the working directory,
// and a second attachment that posts messages the way the relay does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "jobs/bill_commands.h"
#include "jobs/dispatcher.h"
#include "jobs/job_queue.h"
#include "jobs/list_commands.h"
#include "jobs/storno_command.h"
#include "ledger/booking.h"
#include "ledger/log_book.h"
#include "ledger/cancellation.h"
#include "ledger/order_round.h"
#include "ledger/settlement.h"
#include "ledger/splitting.h"
#include "ledger/tables.h"
#include "printing/guest_receipt.h"
#include "printing/kitchen_tickets.h"
#include "printing/printer.h"
#include "printing/storno_ticket.h"
#include "tests/support/till_fixture.h"

namespace tltest {

class QueueTest : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        map_demo_printers();
        open_other(relay);
        tables = std::make_unique<tl::Tables>(ctx);
        booking = std::make_unique<tl::Booking>(ctx, *tables);
        printer = std::make_unique<tl::Printer>(ctx);
        printer->log_book = [this](const std::string& text) { tl::logbuch(ctx, text); };
        kitchen = std::make_unique<tl::KitchenTickets>(ctx, *printer);
        order_round = std::make_unique<tl::OrderRound>(ctx, tables->view, *kitchen);
        receipt = std::make_unique<tl::GuestReceipt>(ctx, *printer);
        settlement = std::make_unique<tl::Settlement>(ctx, *tables, *booking, *printer, *order_round, *receipt);
        storno_tickets = std::make_unique<tl::StornoTickets>(ctx, *printer, *kitchen);
        cancellation = std::make_unique<tl::Cancellation>(ctx, *tables, *storno_tickets);
        booking->on_cancel = [this] { cancellation->storno(); };
        dispatcher = std::make_unique<tl::Dispatcher>(ctx, *tables, *booking);
        tl::register_bill_commands(*dispatcher, ctx, *settlement, *order_round, *receipt, *printer);
        tl::register_storno_command(*dispatcher, ctx, *tables, *cancellation);
        splitting = std::make_unique<tl::Splitting>(ctx, *settlement);
        list_commands =
            std::make_unique<tl::ListCommands>(ctx, *tables, *booking, *cancellation, *splitting, *settlement, *order_round);
        tl::register_list_commands(*dispatcher, *list_commands);
        queue = std::make_unique<tl::JobQueue>(ctx, *tables, *booking, *dispatcher);
    }
    void TearDown() override {
        queue.reset();
        dispatcher.reset();
        list_commands.reset();
        splitting.reset();
        cancellation.reset();
        storno_tickets.reset();
        settlement.reset();
        receipt.reset();
        order_round.reset();
        kitchen.reset();
        printer.reset();
        relay.close();
        TillTest::TearDown();
    }
    // Inserts messages the way the relay does, each committed at once.
    void post(const std::vector<std::string>& messages) {
        for (const auto& m : messages) {
            relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)",
                          {{"jobid", relay.generator("netjobid")}, {"puffer", m}});
            relay.commit();
        }
    }
    double queued() {
        relay.commit();
        return relay.scalar("select count(*) anzahl from netjob", {}, "anzahl");
    }
    // Quantity of article `art` on the open receipt of `table`, as another
    // program sees it.
    double booked(int table, const std::string& art) {
        relay.commit();
        return relay.scalar(
            "select sum(k.menge) anzahl from kasseb k join tisch t on t.belegnr = k.belegnr "
            "where t.tischnr = :tischnr and k.artikelnummer = :art and (k.status <> 'S' or k.status is null)",
            {{"tischnr", table}, {"art", art}}, "anzahl");
    }
    // The receipt number generator's current value, without drawing one.
    long long receipt_numbers() {
        relay.commit();
        return relay.query_first("select gen_id(belegnr, 0) nr from rdb$database")->integer("nr");
    }

    db::Database relay;
    std::unique_ptr<tl::Tables> tables;
    std::unique_ptr<tl::Booking> booking;
    std::unique_ptr<tl::Printer> printer;
    std::unique_ptr<tl::KitchenTickets> kitchen;
    std::unique_ptr<tl::OrderRound> order_round;
    std::unique_ptr<tl::GuestReceipt> receipt;
    std::unique_ptr<tl::Settlement> settlement;
    std::unique_ptr<tl::StornoTickets> storno_tickets;
    std::unique_ptr<tl::Cancellation> cancellation;
    std::unique_ptr<tl::Splitting> splitting;
    std::unique_ptr<tl::ListCommands> list_commands;
    std::unique_ptr<tl::Dispatcher> dispatcher;
    std::unique_ptr<tl::JobQueue> queue;
};

}  // namespace tltest
