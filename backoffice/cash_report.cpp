/*
 * Builds the waiter's cash report as plain lines and prints it. cash_report_lines is a pure
 * formatter. CashReport asks for the opening float, parses it, sums the cash positions in the
 * database and sends the lines to the receipt printer.
 */
#include "backoffice/cash_report.h"

#include "backoffice/receipt_printer.h"
#include "core/format.h"
#include "db/database.h"

namespace tl {

// The closing float is computed, not queried. With an opening float of 100 and a turnover of
// 250.5, the Endbestand line shows format_amount(350.5).
std::vector<std::string> cash_report_lines(const Date& business_date, const std::string& waiter_name,
                                           double opening_float, double cash_turnover) {
    const std::string stars = "*************************** ";
    return {stars,
            "****** Umsatzausgabe ****** ",
            stars,
            "Datum:          " + format_date(business_date),
            "Kellner:        " + waiter_name,
            "Anfangsbestand: " + format_amount(opening_float),
            "Barumsatz:      " + format_amount(cash_turnover),
            "Endbestand:     " + format_amount(opening_float + cash_turnover),
            stars};
}

double CashReport::cash_turnover() {
    const auto& s = ctx_.settings;
    // The waiter number is bound as text for kassierer. Only the business date, the till number
    // and payment type 'B' narrow the sum further.
    return ctx_.db.scalar(
        "select sum(preis) umsatz from kasseb where datum = :datum and kassenr = :kassenr and kassierer = :kassierer "
        " and zahlart = 'B'",
        {{"datum", s.business_date}, {"kassenr", s.till_number}, {"kassierer", std::to_string(ctx_.till.waiter_no)}},
        "umsatz");
}

void CashReport::umsatzausgabe() {
    const auto answer = ctx_.dialogs.input("Anfangsbestand", "Bitte Anfangsbestand eingeben:", "");
    if (!answer) return;
    const auto opening = parse_number(*answer);
    if (!opening) {
        ctx_.dialogs.message(not_a_number(*answer));
        return;
    }
    const auto lines = cash_report_lines(ctx_.settings.business_date, ctx_.till.waiter_name, *opening, cash_turnover());
    // The lines go out inside the receipt-printer wrapper, with font 'p' and no logo. They are
    // followed by head_feed empty lines, and a head_feed of zero or less adds none.
    print_on_receipt_printer(ctx_, printer_, [&] {
        printer_.use_font('p');
        printer_.print_logo = false;
        for (const auto& l : lines) printer_.drucke(l);
        for (int i = 0; i < ctx_.settings.head_feed; ++i) printer_.drucke("");
        printer_.end_print_document();
    });
}

}  // namespace tl
