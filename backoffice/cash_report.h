// The waiter's cash report ("Umsatzausgabe", Ctrl+K): the opening float
// typed in, the cash turnover of the business day for this waiter and till,
// and the closing float, on the receipt printer. Nothing is stored.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "printing/printer.h"

namespace tl {

std::vector<std::string> cash_report_lines(const Date& business_date, const std::string& waiter_name,
                                           double opening_float, double cash_turnover);

class CashReport {
public:
    CashReport(Context& ctx, Printer& printer) : ctx_(ctx), printer_(printer) {}

    // Asks for the opening float and prints. A cancelled box ends quietly;
    // an answer that is no number is shown and nothing is printed.
    void umsatzausgabe();
    // Sum of the cash positions ("B") of the business day of this waiter
    // and till, whatever their status.
    double cash_turnover();

private:
    Context& ctx_;
    Printer& printer_;
};

}  // namespace tl
