// Hotel guests at the console (page "Gäste"): the register searched by room
// or by name and edited row by row, the booking of the selected receipt onto
// the selected guest with a payment type ("Konto Kasse/Zimmer/Karte/Sonst"),
// the guest statement over the guest's open positions ("Endabrechnung") and
// the final settlement that closes them ("Abschliessen").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/datetime.h"
#include "printing/printer.h"

namespace tl {

struct GuestListRow {
    long long gastnr = 0;
    std::string gastname;
    long long zimmernr = 0;
};

// One row of the guest statement: a position (with "Einzelpos") or the sum
// of one day.
struct StatementRow {
    Date datum;
    double menge = 0;
    std::string text;
    double preis = 0;
};

// The printed lines of the statement after the leading blank lines, without
// the tail feed and end codes: head lines in font slot k, the rest in p.
// The VAT line is the VAT contained in the gross sum at `vat_rate`.
struct StatementText {
    std::vector<std::string> head;
    std::vector<std::string> body;
};
StatementText statement_text(const StationSettings& settings, const Date& today, const GuestListRow& guest,
                             const std::vector<StatementRow>& rows, bool einzelpos);

class GuestAccounts {
public:
    GuestAccounts(Context& ctx, Printer& printer) : ctx_(ctx), printer_(printer) {}

    // "suchen": by room (Edit25), all guests when it is empty.
    void search_room();
    // Each change of Edit32: names containing the typed text.
    void search_name();
    // The list is open once a search has run.
    bool list_open() const { return open_; }
    const std::vector<GuestListRow>& list() const { return list_; }
    int current() const { return current_; }
    void set_current(int row) { current_ = row; }

    // The navigator: a new row pre-filled with the next number, Edit25 and
    // Edit32; inserting, saving (under its old number) and deleting a row.
    // Each returns false, with a message, when it changed nothing.
    std::optional<GuestListRow> new_row();
    bool insert(const GuestListRow& row);
    bool save(long long old_gastnr, const GuestListRow& row);
    bool remove(long long gastnr);

    // "Konto Kasse" B, "Konto Zimmer" Z, "Konto Karte" K, "Konto Sonst" S.
    void konto(const std::string& zahlart);
    // "Endabrechnung" on the receipt printer.
    void endabrechnung(bool einzelpos);
    // "Abschliessen".
    void abschliessen();

private:
    const GuestListRow* selected_guest();
    bool name_fits(const std::string& name);
    void reload(long long gastnr);

    Context& ctx_;
    Printer& printer_;
    std::vector<GuestListRow> list_;
    int current_ = -1;
    bool open_ = false;
};

}  // namespace tl
