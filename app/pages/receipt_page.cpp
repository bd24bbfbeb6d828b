// Page "Beleg": the receipt view of the selected receipt (receipt number
// with "anzeigen", sum, the options "ohne Storno" and "nur Einzelbon", and
// the position grid). The highlighted row is the position the kitchen
// comment, the cancellation and "buchen" alone work on.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/pages/receipt_model.h"
#include "app/qt_text.h"
#include "app/work_pages.h"

namespace tl {

// Besides the WorkPage, the result exposes the receipt number edit, the sum edit and the grid, for
// code outside this page to use.
ReceiptPage build_receipt_page(PageKit& kit) {
    ReceiptPage out;
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* top = new QHBoxLayout();
    auto* receipt_label = new QLabel(to_qt("Beleg-Nr"), page);
    receipt_label->setObjectName(QStringLiteral("receipt_view_receipt_label"));
    top->addWidget(receipt_label);
    out.edit18 = new QLineEdit(page);
    out.edit18->setObjectName(QStringLiteral("Edit18"));
    out.edit18->setMinimumWidth(70);
    out.edit18->setMaximumWidth(90);
    top->addWidget(out.edit18);
    auto* show = new QPushButton(to_qt("anzeigen"), page);
    show->setObjectName(QStringLiteral("receipt_view_show"));
    top->addWidget(show);
    auto* sum_label = new QLabel(to_qt("Summe"), page);
    sum_label->setObjectName(QStringLiteral("receipt_view_sum_label"));
    top->addWidget(sum_label);
    out.edit19 = new QLineEdit(page);
    out.edit19->setObjectName(QStringLiteral("Edit19"));
    out.edit19->setReadOnly(true);
    out.edit19->setMinimumWidth(70);
    out.edit19->setMaximumWidth(90);
    top->addWidget(out.edit19);
    top->addStretch(1);
    layout->addLayout(top);
    auto* options = new QHBoxLayout();
    auto* ohne_storno = new QCheckBox(to_qt("ohne Storno"), page);
    auto* nur_einzelbon = new QCheckBox(to_qt("nur Einzelbon"), page);
    // The two options start from, and are written back to, server.options, which the refresh reads
    // on every call.
    ohne_storno->setChecked(kit.server.options.ohne_storno);
    nur_einzelbon->setChecked(kit.server.options.nur_einzelbon);
    options->addWidget(ohne_storno);
    options->addWidget(nur_einzelbon);
    options->addStretch(1);
    layout->addLayout(options);

    auto* model = new ReceiptModel(page);
    auto* grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("receipt_grid"));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    // Column 3, "Bezeichnung", takes the width left over by the others.
    fix_grid_columns(grid,
                     {{"Pos", "999"}, {"ST", "S"}, {"Artikel", "99999"}, {"Bezeichnung", ""},
                      {"EPreis", "999,99"}, {"Menge", "99,00"}, {"GPreis", "9999,99"}, {"Küche", "F"}},
                     3);
    layout->addWidget(grid, 1);
    out.grid = grid;

    Operations& ops = kit.ops;
    Server& server = kit.server;
    // Set while the page puts the records' highlighted row into the grid, so
    // that the grid's echo does not write it back.
    auto syncing = std::make_shared<bool>(false);
    // The refresh copies the records' rows into the model, then maps the records' highlighted row
    // to a grid row; -1 means it is filtered out or none is set.
    auto refresh = [&ops, &server, model, grid, syncing] {
        const auto& f = ops.ctx.fields;
        model->update(f.receipt_view, server.options.ohne_storno, server.options.nur_einzelbon);
        const int row = model->model_row(f.receipt_view_current);
        *syncing = true;
        // The index is set only when it differs, so an unchanged highlight causes no extra signal.
        if (row >= 0 && grid->currentIndex().row() != row) grid->setCurrentIndex(model->index(row, 0));
        if (row < 0) grid->clearSelection();
        *syncing = false;
    };
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, page,
                     [&ops, model, syncing](const QModelIndex& current) {
                         if (*syncing) return;
                         // A user's choice is stored as the records' row index, -1 if the grid row
                         // maps to none, so other pages see the unfiltered position.
                         ops.ctx.fields.receipt_view_current = model->source_row(current.row());
                     });
    // The receipt number lookup goes through run; the grid is updated only by a later refresh.
    QObject::connect(show, &QPushButton::clicked, page, [&ops, run = kit.run] {
        run([&ops] { ops.tables.view.show_receipt_number(); });
    });
    // Toggling an option runs no operation: it stores the option and refreshes the grid at once.
    QObject::connect(ohne_storno, &QCheckBox::toggled, page, [&server, refresh](bool on) {
        server.options.ohne_storno = on;
        refresh();
    });
    QObject::connect(nur_einzelbon, &QCheckBox::toggled, page, [&server, refresh](bool on) {
        server.options.nur_einzelbon = on;
        refresh();
    });
    // needs_table is false for this page, unlike the kitchen, payment and split pages.
    out.page = {to_qt("Beleg"), page, false, refresh};
    return out;
}

}  // namespace tl
