// The console's work pages, each built by its own function in app/pages/,
// in the order of the tab row: "Beleg", "Tische", "Funkt1", "Split",
// "Funkt2", "Küche", "Zahlart", "Gäste", "Logbuch", "PDA". The pages are
// hidden until a console login. A page re-reads what it shows only while it
// is in front: the console marks every page stale on a change and refreshes
// the one in front, the others when they come to the front.
#pragma once

#include <QString>

#include <functional>

class QTabWidget;
class QWidget;
class QLineEdit;
class QCheckBox;

namespace tl {

class Operations;
class Server;

// What every page builder gets from the console.
struct PageKit {
    Operations& ops;
    Server& server;
    QTabWidget* pages;
    // Runs a console operation: the entries are taken into the records
    // first, the window shows the result after. False when the operation
    // wrote a trace line (a refusal or a failure).
    std::function<bool(std::function<void()>)> run;
    // Brings the page with this caption to the front.
    std::function<void(const QString& caption)> show_page;
};

struct WorkPage {
    QString caption;
    QWidget* widget = nullptr;
    // Its operations work on the selected table: without one its controls
    // are disabled, and bringing it to the front says "Bitte zuerst Tisch
    // anwählen!".
    bool needs_table = false;
    // Re-reads what the page shows from the records.
    std::function<void()> refresh;
};

// The receipt page also holds the receipt-number and sum entries of the
// receipt view.
struct ReceiptPage {
    WorkPage page;
    QLineEdit* edit18 = nullptr;
    QLineEdit* edit19 = nullptr;
    QWidget* grid = nullptr;
};

ReceiptPage build_receipt_page(PageKit& kit);
WorkPage build_tables_page(PageKit& kit);
WorkPage build_funkt1_page(PageKit& kit);
WorkPage build_split_page(PageKit& kit);
WorkPage build_funkt2_page(PageKit& kit);
WorkPage build_kitchen_page(PageKit& kit);
WorkPage build_payment_page(PageKit& kit);
WorkPage build_guests_page(PageKit& kit);
WorkPage build_logbook_page(PageKit& kit);
WorkPage build_pda_page(PageKit& kit);

}  // namespace tl
