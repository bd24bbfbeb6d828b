/*
 * Builds the table page's lists from tisch for the station's group, with one query per list kind,
 * and adds to each table the time of its next reservation today from tischres. The result is
 * stored in fields.table_view along with its kind before ctx_.changed() is signalled.
 */
#include "ledger/table_lists.h"

#include <cstdio>
#include <optional>

#include "core/format.h"
#include "db/database.h"

namespace tl {

namespace {

// The time of day of a reservation is stored on 30.12.1899.
DateTime time_of_day(const DateTime& t) { return DateTime{Date{1899, 12, 30}, t.hour, t.minute, t.second}; }

std::string hh_mm(const DateTime& t) {
    // The buffer holds HH:MM and its terminator, with hour and minute printed as two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
    return buf;
}

}  // namespace

std::string TableLists::reservation(long long tischnr, const Date& today, const DateTime& now) {
    // Times are compared as times of day on the reservation date, so only today's reservations
    // that have not yet passed count.
    const auto rows = ctx_.db.query("select zeit from tischres where datum = :datum and tischnr = :tischnr and zeit >= :zeit",
                                    {{"datum", today}, {"tischnr", tischnr}, {"zeit", time_of_day(now)}});
    // The next reservation of the day is the earliest still to come.
    std::optional<DateTime> next;
    for (const auto& r : rows) {
        if (r.is_null("zeit")) continue;
        const DateTime t = r.datetime("zeit");
        // Example: at 18:10, with reservations at 19:30 and 18:45, the result is "18:45". With
        // none, or only NULL times, it is empty.
        if (!next || t < *next) next = t;
    }
    return next ? hh_mm(*next) : "";
}

std::vector<TableListRow> TableLists::table_list(TableList kind) {
    auto& db = ctx_.db;
    const std::string& group = ctx_.settings.table_group;
    db::Rows rows;
    switch (kind) {
        case TableList::own: {
            const auto waiter = parse_integer(ctx_.fields.Edit14);
            if (!waiter) {
                ctx_.meldung("Kellnernummer falsch !");
                // An unparsable waiter number keeps the previous list, its kind and the logged-in
                // waiter unchanged.
                return ctx_.fields.table_view;
            }
            // The parsed number becomes the logged-in waiter before the list is read.
            ctx_.till.waiter_no = *waiter;
            // The tables that do not belong to another regular waiter (the
            // rule of the table selection, as a filter).
            rows = db.query("select * from tisch where gruppennr = :gruppennr and (skellner = :kellnernr or skellner = 0 "
                            "or kellnernr = :kellnernr) order by tischnr",
                            {{"gruppennr", group}, {"kellnernr", *waiter}});
            break;
        }
        case TableList::occupied:
            rows = db.query("select * from tisch where gruppennr = :gruppennr and status = 'B' order by tischnr",
                            {{"gruppennr", group}});
            break;
        case TableList::free:
            rows = db.query("select * from tisch where gruppennr = :gruppennr and status = 'F' order by tischnr",
                            {{"gruppennr", group}});
            break;
        case TableList::all:
            // Unlike the other three lists, this one has no order by.
            rows = db.query("select * from tisch where gruppennr = :gruppennr", {{"gruppennr", group}});
            break;
    }
    const DateTime now = ctx_.clock.now();
    std::vector<TableListRow> list;
    list.reserve(rows.size());
    for (const auto& r : rows) {
        TableListRow t;
        t.tischnr = r.integer("tischnr");
        t.status = r.text("status");
        t.summe = r.number("summe");
        t.text = r.text("text");
        t.kellnernr = r.integer("kellnernr");
        // Each listed table costs one reservation query.
        t.reserv = reservation(t.tischnr, now.date, now);
        t.gastname = r.text("gastname");
        t.rabatt = r.number("rabatt");
        list.push_back(std::move(t));
    }
    ctx_.fields.table_view = list;
    ctx_.fields.table_view_kind = static_cast<int>(kind);
    ctx_.changed();
    return list;
}

void TableLists::show_tables() {
    ctx_.fields.work_page = "Tische";
    table_list(TableList::own);
}

}  // namespace tl
