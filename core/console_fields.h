// The console's entry fields under their form names, and what the window
// shows of the selected receipt. The dispatcher fills the same fields a
// typist would; the window only renders them.
#pragma once

#include <string>
#include <vector>

namespace tl {

// One row of the receipt view (page "Beleg").
struct ReceiptViewRow {
    long long posi = 0;
    std::string status;
    std::string artikelnummer;
    std::string text;
    double epreis = 0;
    double menge = 0;
    double preis = 0;
    std::string kueche;
    std::string ktext;
    std::string buart;
    std::string zahlart;
    long long bestellnr = 0;
    long long splittnr = 0;
    bool operator==(const ReceiptViewRow&) const = default;
};

// One row of the table list (page "Tische").
struct TableListRow {
    long long tischnr = 0;
    std::string status;
    double summe = 0;
    std::string text;
    long long kellnernr = 0;
    std::string reserv;  // "hh:mm" of the next reservation today, or empty
    std::string gastname;
    double rabatt = 0;
};

struct ConsoleFields {
    std::string Edit1;          // article number
    std::string Edit2;          // unit price
    std::string Edit3;          // sum of the selected receipt
    std::string Edit4;          // receipt number (console)
    std::string Edit5;          // position text
    std::string Edit6;          // "Tisch wechseln nach": table moved away from
    std::string Edit7;          // "Tisch wechseln nach": free target table
    std::string Edit8;          // "Tisch tauschen mit": own table
    std::string Edit9 = "1";    // quantity
    std::string Edit14;         // waiter number
    std::string Edit15;         // password
    std::string Edit16;         // table number
    std::string Edit17;         // number of listed positions
    std::string Edit18;         // receipt number (receipt view)
    std::string Edit19;         // sum of the listed positions
    std::string Edit20;         // "Tisch tauschen mit": other table
    std::string Edit21;         // waiter who receives the selected table
    std::string Edit22;         // waiter who receives all own tables
    std::string Edit23 = "1";   // split tab: quantity to move
    std::string Edit24;         // split tab: target table of "umbuchen an Tisch -->"
    std::string Edit25;         // guests: room
    std::string Edit32;         // guests: name

    bool table_entry_visible = false;
    bool booking_panel_visible = false;
    bool work_pages_visible = false;
    std::string work_page;         // work page in front: "Beleg", "Tische", "Küche", "PDA"
    std::string table_caption;     // table label word, blank, number
    std::string discount_caption;  // "10,00 % Rabatt", "Happy Hour" or empty (hidden)
    std::string customer_caption;  // "Kunde: ..." or empty

    std::vector<ReceiptViewRow> receipt_view;
    // What receipt_view and its sum (Edit19) were read for: the receipt, and
    // the order when the sum is that of the open order alone. A booking on
    // the same receipt and order puts its one position into the view and
    // adds to the sum instead of reading the whole receipt again.
    struct ViewBasis {
        long long receipt_no = -1;
        long long order_no = -1;
        bool order_only = false;
        double sum = 0;
    } receipt_view_basis;
    int receipt_view_current = 0;  // highlighted row; -1 = none
    std::vector<TableListRow> table_view;  // the list last loaded for the table page
    int table_view_kind = 0;               // its kind: 0 eigene, 1 belegt, 2 frei, 3 alle
};

}  // namespace tl
