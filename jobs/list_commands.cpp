#include "jobs/list_commands.h"

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "core/scoped_value.h"
#include "db/database.h"
#include "jobs/bill_commands.h"

namespace tl {

namespace {

// The VAT key a free position of this article number is booked under, or 0
// for an article of the catalogue.
int free_position_key(const std::string& artikelnummer) {
    if (artikelnummer == "FF00") return 4;
    if (artikelnummer == "FF01") return 1;
    if (artikelnummer == "FF02") return 2;
    return 0;
}

}  // namespace

void ListCommands::execute(const Message& m) {
    auto& till = ctx_.till;
    auto& d = ctx_.dispatch;
    const long long table = m.integer_field(2);
    const long long jobid = m.integer_field(3);
    const long long key = m.integer_field(7);
    const std::string& command = m.field(4);
    const bool split = command == "B" || command == "K";
    if (split && !tip_accepted(ctx_, m, m.field(8))) return;
    till.table_no = table;
    d.current_jobid = jobid;
    d.print_on_terminal = false;
    d.ebon_mode = m.field(6) == "1";
    d.ebon_key = key;
    if (!split) {
        // "P" and "M" are no payment types: the one the last bill was paid
        // with stays for what refers to that bill (its print on the card
        // terminal).
        const ScopedValue no_payment(till.payment_type, command);
        if (command == "P") {
            plus_mobil();
            ctx_.meldung(Dispatcher::table_prefix(m) + " Positionen buchen");
        } else if (command == "M") {
            minus_mobil();
            ctx_.meldung(Dispatcher::table_prefix(m) + " Positionen Stornieren");
        }
        return;
    }
    till.payment_type = command;
    {
        ctx_.meldung("Trinkgeld: " + m.field(8));
        till.tip_text = m.field(8);
        splitt_mobil();
        ctx_.meldung(Dispatcher::table_prefix(m) + " Tischsplitt buchen");
    }
}

db::Rows ListCommands::read_list(const char* order) {
    // The key is held apart: a cancellation or bill asking for a signature
    // on the way puts its own job's key into `current_jobid`.
    list_key_ = ctx_.dispatch.current_jobid;
    return ctx_.db.query(std::string("select * from splitt where jobid = :jobid  ") + order, {{"jobid", list_key_}});
}

void ListCommands::read_receipt() {
    auto& till = ctx_.till;
    const auto row = ctx_.db.query_first("select belegnr from  tisch  where tischnr = :tischnr  ", {{"tischnr", till.table_no}});
    till.receipt_no = row ? row->integer("belegnr") : 0;
    tables_.view.show_receipt();
}

void ListCommands::delete_list() {
    ctx_.db.execute("delete from splitt where jobid = :jobid  ", {{"jobid", list_key_}});
}

void ListCommands::plus_mobil() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& db = ctx_.db;
    if (till.table_refused) return;
    const auto rows = read_list("order by artikelnummer, ktext DESC ");
    if (rows.empty()) return;
    read_receipt();
    for (const auto& r : rows) {
        const ListRow row = list_row(r);
        const std::string& article = row.artikelnummer;
        if (!(row.menge > 0) || !printable_number(row.menge) || !printable_number(row.epreis) ||
            !printable_number(row.aufpreis)) {
            ctx_.meldung("Artikel " + article + " nicht gebucht: " + catalogue_text(1036));
            continue;
        }
        f.Edit9 = format_number(row.menge);
        f.Edit1 = article;
        f.Edit5 = row.text;
        f.Edit2 = format_amount(row.epreis);
        till.surcharge = row.aufpreis;
        if (const int vat_key = free_position_key(article)) {
            booking_.vat_key(vat_key);
            {
                const ScopedValue free_position(till.free_position, true, false);
                booking_.article_enter();
            }
            ctx_.meldung("Freie Pos " + article + (booking_.last_booking_written() ? " gebucht" : " nicht gebucht"));
        } else {
            till.variant_booking = false;
            if (row.pvariante != 0) {
                ctx_.meldung("Variante  " + article + " gebucht");
                till.variant_booking = true;
                till.variant_pos = row.pvariante;
            }
            // A position with a kitchen text of its own is never merged into
            // an earlier one: the text would then hold for both quantities.
            const ScopedValue own_position(ctx_.settings.merge_positions,
                                           ctx_.settings.merge_positions && row.ktext.empty());
            booking_.article_enter();
        }
        const bool written = booking_.last_booking_written();
        if (written && !row.ktext.empty()) {
            const auto size = db.column_sizes().size("kasseb", "ktext");
            db.execute("update kasseb set ktext = :ktext  where belegnr = :belegnr and posi = :posi  ",
                       {{"ktext", size ? row.ktext.substr(0, static_cast<size_t>(*size)) : row.ktext},
                        {"belegnr", till.receipt_no},
                        {"posi", till.last_posi}});
        }
        db.commit();
        ctx_.meldung("Artikel " + article + (written ? " gebucht" : " nicht gebucht"));
        till.variant_booking = false;
        till.surcharge = 0;
    }
    delete_list();
    order_round_.send();
    db.commit();
}

void ListCommands::minus_mobil() {
    auto& f = ctx_.fields;
    const auto rows = read_list("");
    if (rows.empty()) return;
    read_receipt();
    for (const auto& r : rows) {
        const ListRow row = list_row(r);
        const std::string quantity = format_number(row.menge);
        f.Edit9 = quantity;
        f.Edit1 = row.artikelnummer;
        // The receipt view is current: read above, and every cancellation
        // shows the receipt again after it wrote.
        int found = -1;
        for (size_t i = 0; i < f.receipt_view.size() && found < 0; ++i) {
            const auto& v = f.receipt_view[i];
            if (v.artikelnummer == row.artikelnummer && v.ktext == row.ktext && v.text == row.text)
                found = static_cast<int>(i);
        }
        if (found < 0) {
            ctx_.meldung(table_entry() + " Storno Fehler " + row.artikelnummer + " Menge: " + quantity);
            continue;
        }
        f.receipt_view_current = found;
        cancellation_.storno();
        ctx_.meldung(table_entry() + " Storno " + row.artikelnummer + " Menge: " + quantity);
    }
    delete_list();
    ctx_.db.commit();
}

void ListCommands::splitt_mobil() {
    auto& till = ctx_.till;
    auto& d = ctx_.dispatch;
    auto& db = ctx_.db;
    const auto rows = read_list("");
    if (rows.empty()) return;
    // Once its part is settled the tablet works on the whole receipt again:
    // a later cancellation must not write into the settled part.
    const auto back_to_whole = ScopedValue<long long>::ending_as(till.split_no, 0);
    read_receipt();
    d.last_settled_receipt_no = till.receipt_no;
    if (till.receipt_no == 0) ctx_.meldung(table_entry() + " hat keinen offenen Beleg, nichts gesplittet");
    till.split_no = splitting_.new_split_number(till.receipt_no);
    d.last_settled_split_no = till.split_no;
    if (till.receipt_no != 0)
        for (const auto& r : rows) splitting_.move_into_split(list_row(r));
    delete_list();
    if (till.payment_type == "K")
        db.execute("update kasseb set zahlart = 'K'  where belegnr  = :belegnr  and splittnr = :splittnr ",
                   {{"belegnr", till.receipt_no}, {"splittnr", till.split_no}});
    db.commit();
    ebonready_start(ctx_);
    settlement_.rechnung();
}

void register_list_commands(Dispatcher& dispatcher, ListCommands& commands) {
    dispatcher.register_command('Z', [&commands](const Message& m) { commands.execute(m); });
}

}  // namespace tl
