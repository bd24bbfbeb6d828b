/*
 * Registers the tablet's S handler: it refreshes the receipt view, highlights the first listed
 * position with the requested article number, sets the quantity entry, and hands over to the
 * console's cancellation, reporting success or failure with the table prefix.
 */
#include "jobs/storno_command.h"

namespace tl {

namespace {

// Index of the first listed position of `artikelnummer`; -1 when none is.
int first_listed(const ConsoleFields& f, const std::string& artikelnummer) {
    // An empty article number matches nothing, not even a listed position whose number is also
    // empty.
    if (artikelnummer.empty()) return -1;
    for (size_t i = 0; i < f.receipt_view.size(); ++i)
        if (f.receipt_view[i].artikelnummer == artikelnummer) return static_cast<int>(i);
    return -1;
}

}  // namespace

void register_storno_command(Dispatcher& dispatcher, Context& ctx, Tables& tables, Cancellation& cancellation) {
    dispatcher.register_command('S', [&ctx, &tables, &cancellation](const Message& m) {
        const std::string& article = m.field(4);
        tables.view.show_receipt();
        const int found = first_listed(ctx.fields, article);
        if (found < 0) {
            ctx.meldung(Dispatcher::table_prefix(m) + " Storno Fehler " + article);
            return;
        }
        ctx.fields.receipt_view_current = found;
        ctx.fields.Edit9 = m.field(3).empty() ? "1" : m.field(3);
        // Cancellation::storno reads receipt_view_current and Edit9, so both must be set before
        // this call.
        cancellation.storno();
        ctx.meldung(Dispatcher::table_prefix(m) + " Storno " + article);
    });
}

}  // namespace tl
