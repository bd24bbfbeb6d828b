// Page "Zahlart": the balance per payment account of the selected receipt,
// source and target account, the three modes and "Umbuchung ausführen";
// below it "Beleg auf aktuellen Kellner". The balances are read when the
// page is in front.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <memory>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"
#include "core/format.h"

namespace tl {

// Builds a page whose balances and source choice are set only by its refresh; the execute button
// reads source, target and mode from the button groups when clicked.
WorkPage build_payment_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(to_qt("Buchen von:"), page), 0, 0);
    grid->addWidget(new QLabel(to_qt("Buchen an:"), page), 0, 2);
    auto* sources = new QButtonGroup(page);
    auto* targets = new QButtonGroup(page);
    // The widget arrays are shared pointers, so the refresh lambda can still reach the widgets
    // after this function returns.
    auto balance_fields = std::make_shared<std::array<QLineEdit*, 5>>();
    auto source_buttons = std::make_shared<std::array<QRadioButton*, 5>>();
    // The account's index i becomes both buttons' group id, and the execute handler uses that id
    // to index Settlement::kAccounts.
    const char* accounts[] = {"Kasse", "Karte", "Zimmer", "Rechnung", "Sonder"};
    for (int i = 0; i < 5; ++i) {
        auto* source = new QRadioButton(to_qt(accounts[i]), page);
        auto* target = new QRadioButton(to_qt(accounts[i]), page);
        (*balance_fields)[i] = new QLineEdit(page);
        (*balance_fields)[i]->setReadOnly(true);
        (*balance_fields)[i]->setMaximumWidth(100);
        // Each group is exclusive by default, so at most one source and one target are checked.
        sources->addButton(source, i);
        targets->addButton(target, i);
        (*source_buttons)[i] = source;
        grid->addWidget(source, i + 1, 0);
        grid->addWidget((*balance_fields)[i], i + 1, 1);
        grid->addWidget(target, i + 1, 2);
    }
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    auto* modes = new QButtonGroup(page);
    auto* mode_row = new QHBoxLayout();
    const char* mode_captions[] = {"gesamter Beleg", "anderer Betrag:", "aktuelle Position"};
    for (int m = 0; m < 3; ++m) {
        auto* b = new QRadioButton(to_qt(mode_captions[m]), page);
        modes->addButton(b, m);
        mode_row->addWidget(b);
        // "gesamter Beleg", id 0, is the starting mode.
        if (m == 0) b->setChecked(true);
    }
    auto* edit26 = new QLineEdit(page);
    edit26->setObjectName(QStringLiteral("Edit26"));
    edit26->setMaximumWidth(100);
    mode_row->addWidget(edit26);
    mode_row->addStretch(1);
    layout->addLayout(mode_row);
    // Any click on a mode clears the amount, including a click on the mode already chosen.
    QObject::connect(modes, &QButtonGroup::idClicked, page, [edit26](int) { edit26->clear(); });

    Operations& ops = kit.ops;
    // Accounts with a positive balance can be the source; the last of them
    // is chosen, as choosing one deselects the others.
    auto refresh = [&ops, balance_fields, source_buttons] {
        // On an exception the message goes to meldung and the fields and buttons stay as they
        // were.
        std::array<double, 5> balances{};
        try {
            balances = ops.settlement.balances();
        } catch (const std::exception& e) {
            ops.ctx.meldung(e.what());
            return;
        }
        for (int i = 0; i < 5; ++i) {
            (*balance_fields)[i]->setText(to_qt(format_amount(balances[i])));
            (*source_buttons)[i]->setEnabled(balances[i] > 0);
            if (balances[i] > 0) (*source_buttons)[i]->setChecked(true);
        }
    };
    auto* execute = new QPushButton(to_qt("Umbuchung ausführen"), page);
    QObject::connect(execute, &QPushButton::clicked, page, [&ops, run = kit.run, sources, targets, modes, edit26, refresh] {
        const int from = sources->checkedId();
        const int to = targets->checkedId();
        // Without both a source and a target nothing is run.
        if (from < 0 || to < 0) return;
        // With no mode checked, checkedId is -1 and max turns it into mode 0; ids 0 to 2 are cast
        // directly to RebookMode.
        const auto mode = static_cast<Settlement::RebookMode>(std::max(0, modes->checkedId()));
        const std::string amount = from_qt(edit26->text());
        const int row = ops.ctx.fields.receipt_view_current;
        const auto& rows = ops.ctx.fields.receipt_view;
        // With no highlighted row, or one out of range, the position passed is 0.
        const long long posi = row >= 0 && row < static_cast<int>(rows.size()) ? rows[row].posi : 0;
        // Everything the operation needs is copied into the lambda, so it does not read the
        // widgets.
        run([&ops, mode, from, to, amount, posi] {
            ops.settlement.umbuchung(mode, Settlement::kAccounts[from], Settlement::kAccounts[to], amount, posi);
        });
        // The balances are read again after the rebooking was handed to run.
        refresh();
    });
    layout->addWidget(execute, 0, Qt::AlignLeft);
    auto* waiter_box = new QGroupBox(to_qt("Beleg auf aktuellen Kellner"), page);
    auto* waiter_row = new QHBoxLayout(waiter_box);
    auto* to_waiter = new QPushButton(to_qt("buchen"), waiter_box);
    // This action uses no field of the page; it acts on the current receipt and waiter in the
    // operations.
    QObject::connect(to_waiter, &QPushButton::clicked, page, [&ops, run = kit.run] {
        run([&ops] { ops.settlement.receipt_to_current_waiter(); });
    });
    waiter_row->addWidget(to_waiter);
    waiter_row->addStretch(1);
    layout->addWidget(waiter_box);
    layout->addStretch(1);
    // needs_table is true here, so the page needs a table.
    return {to_qt("Zahlart"), page, true, refresh};
}

}  // namespace tl
