/*
 * Selects a table from the number in Edit16 by checking the row that CurrentTable reads against
 * the logged-in waiter, then loads that row's receipt, order round, waiter, VAT key and discount
 * into TillState and leaves the display to ReceiptView. Each refusal goes through refuse, which
 * reports the text and sets the failure flags, so selection_ok stays false until a later selection
 * passes. open_table gives the selected table a fresh receipt number and marks its tisch and
 * abbild rows occupied in one commit. guest_name and kitchen_comment_page act only after
 * require_table passes.
 */
#include "ledger/table_selection.h"

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"
#include "ledger/position_row.h"
#include "ledger/vat.h"

namespace tl {

namespace {

constexpr const char* kNoTable = "Bitte zuerst Tisch anwählen!";

}  // namespace

// True only when the table has a regular waiter and waiter_no is neither that waiter nor the
// serving waiter. For example, skellner 7 and kellnernr 3 give false for waiter 3 and true for
// waiter 5.
bool belongs_to_other_regular_waiter(const TableRecord& table, long long waiter_no) {
    return table.skellner != 0 && table.skellner != waiter_no && table.kellnernr != waiter_no;
}

// A table with status "F" passes for anyone; a table with any other status passes only for its
// serving waiter kellnernr.
bool served_by_other_waiter(const TableRecord& table, long long waiter_no) {
    return table.status != "F" && table.kellnernr != waiter_no;
}

// table_refused is only ever set here, so select_table clears it before the ownership checks.
// selection_accepted false makes selection_ok fail until a later selection succeeds.
void TableSelection::refuse(const std::string& text, bool owned_elsewhere) {
    auto& till = ctx_.till;
    ctx_.meldung(text);
    if (owned_elsewhere) till.table_refused = true;
    till.selection_failed = true;
    till.selection_accepted = false;
}

void TableSelection::select_table() {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    auto& s = ctx_.settings;
    const auto number = parse_integer(f.Edit16);
    if (!number) {
        refuse("falsche Tischnummer : " + f.Edit16, false);
        return;
    }
    // table_no has to be stored before the read, because CurrentTable::read looks the row up by
    // till.table_no. The caption shows the number even when no such row exists.
    till.table_no = *number;
    const std::string& label = s.table_label.empty() ? catalogue_text(1263) : s.table_label;
    f.table_caption = label + " " + std::to_string(till.table_no);

    const auto table = table_.read();
    if (!table) {
        refuse("falsche Tischnummer : " + f.Edit16, false);
        return;
    }
    // This is cleared only once the row exists, so an unknown or non-numeric number leaves the
    // flag from the previous refusal in place.
    till.table_refused = false;
    // The regular-waiter rule is checked first and ignores foreign_tables; only the second check
    // can be lifted by the station setting.
    if (belongs_to_other_regular_waiter(*table, till.waiter_no)) {
        refuse("Tisch gehört anderem Stammkellner !", true);
        return;
    }
    if (served_by_other_waiter(*table, till.waiter_no) && !s.foreign_tables) {
        refuse("Tisch gehört anderem Kellner !", true);
        return;
    }

    // The entry and total fields are emptied before this table's values are written, so nothing
    // from the previous table remains.
    till.table_selected = true;
    till.selection_accepted = true;
    f.Edit2.clear();
    f.Edit3.clear();
    f.Edit4.clear();
    f.Edit18.clear();
    f.Edit5.clear();
    f.Edit17.clear();
    f.Edit19.clear();

    till.receipt_no = table->belegnr;
    till.guest_name = table->gastname;
    f.Edit4 = std::to_string(till.receipt_no);
    f.Edit18 = f.Edit4;
    f.Edit3 = format_amount(table->summe);
    till.shown_sum = f.Edit3;

    // statust "0" continues the open round bestellnr, and "1" starts the next one. For example,
    // bestellnr 4 with statust "1" gives order_no 5 with order_open false; any other value keeps
    // bestellnr with the round closed.
    till.order_no = table->bestellnr;
    till.order_open = table->statust == "0";
    if (table->statust == "1") ++till.order_no;

    till.table_waiter_no = table->kellnernr;
    if (s.use_table_waiter) {
        auto w = ctx_.db.query_first("select name from kellner where kellnernr = :kellnernr",
                                     {{"kellnernr", till.table_waiter_no}});
        till.table_waiter_name = w ? w->text("name") : "";
    }

    till.vat_manual = false;
    // Only keys 1 to 3 are applied; any other stored value leaves the current VAT settings, with
    // vat_manual already reset.
    if (table->mwst >= 1 && table->mwst <= 3) apply_vat_key(ctx_, static_cast<int>(table->mwst));

    if (s.table_discount) {
        till.discount_percent = table->rabatt;
        f.discount_caption = till.discount_percent != 0 ? format_amount(till.discount_percent) + " % Rabatt" : "";
    }

    // ReceiptView builds the view from receipt_no, order_no and order_open, so all three must be
    // set before this call.
    view_.show_receipt();
    f.work_page = "Beleg";
    f.booking_panel_visible = true;
    ctx_.changed();
}

void TableSelection::table_double_click(long long tischnr) {
    ctx_.fields.Edit16 = std::to_string(tischnr);
    select_table();
}

void TableSelection::open_table() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& db = ctx_.db;
    till.guest_name.clear();
    if (ctx_.settings.use_table_waiter) {
        till.table_waiter_no = till.waiter_no;
        till.table_waiter_name = till.waiter_name;
    }
    // Each generator call yields a new receipt number. The table's sum restarts at 0 and its order
    // round at 1, with the round open.
    till.receipt_no = db.generator("belegnr");
    f.Edit4 = std::to_string(till.receipt_no);
    f.Edit18 = f.Edit4;
    db.execute("update tisch set status = 'B', kellnernr = :kellnernr, summe = 0, belegnr = :belegnr, bestellnr = "
               ":bestellnr, statust = :statust where tischnr = :tischnr",
               {{"kellnernr", till.waiter_no},
                {"belegnr", till.receipt_no},
                {"bestellnr", 1},
                {"statust", "0"},
                {"tischnr", till.table_no}});
    till.order_no = 1;
    till.order_open = true;
    db.execute("update abbild set status = 'B' where tischnr = :tischnr", {{"tischnr", till.table_no}});
    db.commit();
}

bool TableSelection::require_table() {
    if (ctx_.till.table_selected) return true;
    ctx_.meldung(kNoTable);
    return false;
}

// A cancelled dialog leaves both the name and the row unchanged; the answer is cut to 50
// characters before it is stored in TillState and tisch.
void TableSelection::guest_name() {
    if (!require_table()) return;
    auto answer = ctx_.dialogs.input("Bitte Gastname eingeben", "Gastname:", ctx_.till.guest_name);
    if (!answer) return;
    ctx_.till.guest_name = cut(*answer, 50);
    ctx_.db.execute("update tisch set gastname = :gastname where tischnr = :tischnr",
                    {{"gastname", ctx_.till.guest_name}, {"tischnr", ctx_.till.table_no}});
    ctx_.db.commit();
    ctx_.changed();
}

void TableSelection::kitchen_comment_page() {
    if (!require_table()) return;
    ctx_.fields.work_page = "Küche";
    ctx_.changed();
}

}  // namespace tl
