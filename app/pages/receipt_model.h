// The rows of the receipt view as a table model. It keeps its own copy of
// the rows it shows, so painting never reads records that an operation is
// changing, and on each update it tells the view only what changed: rows
// appended after a booking, one row changed after a merge, rows changed in
// place and added or removed at the end otherwise. The grid lays out the visible rows only;
// a receipt of a thousand positions costs no more per booking than a short
// one.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "core/console_fields.h"

namespace tl {

class ReceiptModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    static constexpr int kColumns = 8;

    // The rows of the receipt view, filtered by the view options: "ohne
    // Storno" leaves out cancelled positions (status S), "nur Einzelbon"
    // shows the positions printed as single receipts (status 2) only.
    void update(const std::vector<ReceiptViewRow>& rows, bool ohne_storno, bool nur_einzelbon);
    // Index into the records' rows of a model row, and back (-1 when not shown).
    int source_row(int row) const;
    int model_row(int source) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ReceiptViewRow> rows_;
    std::vector<int> source_;
};

}  // namespace tl
