// Page "Logbuch": the booking list, the last 30 bookings the server made,
// newest first, with the titles and column widths of the till.
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_logbook_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    constexpr int kRows = BookingList::kRows;
    auto* grid = new QTableWidget(kRows, 8, page);
    grid->setObjectName(QStringLiteral("booking_grid"));
    QStringList headers;
    for (const char* t : {"Zeit", "Kellner", "Tisch", "Beleg", "Menge", "Artikel", "Text", "Preis"}) headers << to_qt(t);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    // The till's widths (60, 35 ..., "Text" 150) are the least a column
    // gets; a column is wider where its title or a typical value needs it.
    fix_grid_columns(grid,
                     {{"Zeit", "99:99:99"}, {"Kellner", "99"}, {"Tisch", "999"}, {"Beleg", "99999"}, {"Menge", "99"},
                      {"Artikel", "99999"}, {"Text", ""}, {"Preis", "999,99"}},
                     6);
    const int till_widths[] = {60, 35, 35, 35, 35, 35, 150, 35};
    for (int c = 0; c < 8; ++c)
        if (grid->columnWidth(c) < till_widths[c]) grid->setColumnWidth(c, till_widths[c]);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 8; ++c) grid->setItem(r, c, new QTableWidgetItem());
    layout->addWidget(grid, 1);

    BookingList& bookings = kit.server.bookings();
    auto refresh = [&bookings, grid] {
        const auto& entries = bookings.entries();
        for (int r = 0; r < kRows; ++r) {
            const BookingEntry* e = r < static_cast<int>(entries.size()) ? &entries[r] : nullptr;
            const std::string cells[] = {
                e ? e->time : "", e ? e->waiter : "", e ? e->table : "", e ? e->receipt : "",
                e ? e->quantity : "", e ? e->article : "", e ? e->text : "", e ? e->price : "",
            };
            for (int c = 0; c < 8; ++c) {
                const QString text = to_qt(cells[c]);
                if (grid->item(r, c)->text() != text) grid->item(r, c)->setText(text);
            }
        }
    };
    return {to_qt("Logbuch"), page, false, refresh};
}

}  // namespace tl
