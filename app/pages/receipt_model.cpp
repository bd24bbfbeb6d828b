/*
 * Keeps a filtered copy of the receipt rows for a grid and the index of each shown row in the
 * unfiltered records. update filters the records, compares the result with the held copy and emits
 * only the removals, changes and insertions between them, so views keep their scroll position and
 * selection. source_row and model_row translate between grid rows and record rows; data and
 * headerData supply text, alignment and colours for the eight columns.
 */
#include "app/pages/receipt_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

#include "app/qt_text.h"
#include "core/format.h"

namespace tl {

namespace {

// Compares every field the model holds, not only those shown, so that a change in any of them
// counts as a changed row.
bool same(const ReceiptViewRow& a, const ReceiptViewRow& b) {
    return a.posi == b.posi && a.status == b.status && a.artikelnummer == b.artikelnummer && a.text == b.text &&
           a.epreis == b.epreis && a.menge == b.menge && a.preis == b.preis && a.kueche == b.kueche &&
           a.ktext == b.ktext && a.buart == b.buart && a.zahlart == b.zahlart && a.bestellnr == b.bestellnr &&
           a.splittnr == b.splittnr;
}

// A row is hidden if either option excludes it; with both options on, only rows of status "2"
// remain.
bool shown(const ReceiptViewRow& r, bool ohne_storno, bool nur_einzelbon) {
    if (ohne_storno && r.status == "S") return false;
    if (nur_einzelbon && r.status != "2") return false;
    return true;
}

}  // namespace

// The filtered rows and their record indices are built together, so source holds ascending
// indices, which model_row's binary search relies on.
void ReceiptModel::update(const std::vector<ReceiptViewRow>& all, bool ohne_storno, bool nur_einzelbon) {
    std::vector<ReceiptViewRow> rows;
    std::vector<int> source;
    rows.reserve(all.size());
    source.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (!shown(all[i], ohne_storno, nur_einzelbon)) continue;
        rows.push_back(all[i]);
        source.push_back(static_cast<int>(i));
    }
    // The changed range is found from both ends of the part both lists share. Example: 5 old rows
    // and 6 new, row 2 edited and one appended: first stops at 2, last drops from 5 to 3, so only
    // row 2 is reported changed and row 5 is inserted.
    const size_t common = std::min(rows.size(), rows_.size());
    size_t first = 0;
    while (first < common && same(rows[first], rows_[first])) ++first;
    size_t last = common;  // one past the last changed row of the common part
    while (last > first && same(rows[last - 1], rows_[last - 1])) --last;

    // Rows of the common part change in place, rows beyond it are added or
    // removed at the end: right for any change, and all a booking needs.
    const bool grows = rows.size() > rows_.size();
    const bool shrinks = rows.size() < rows_.size();
    const int old_size = static_cast<int>(rows_.size());
    // Rows past the new length are removed first, so the changed range below always lies inside
    // rows_.
    if (shrinks) {
        beginRemoveRows({}, static_cast<int>(rows.size()), old_size - 1);
        rows_.resize(rows.size());
        endRemoveRows();
    }
    for (size_t i = first; i < last; ++i) rows_[i] = rows[i];
    // source_ is cut to the current rows_ length, so source_row never points past what the view
    // can see before the insertion below.
    source_.assign(source.begin(), source.begin() + static_cast<long>(std::min(source.size(), rows_.size())));
    // One dataChanged covers the whole range from first to last, across all columns.
    if (last > first) emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last - 1), kColumns - 1));
    // New rows are appended at the end only, after the existing ones were updated in place;
    // source_ then gets every index.
    if (grows) {
        beginInsertRows({}, old_size, static_cast<int>(rows.size()) - 1);
        rows_.insert(rows_.end(), rows.begin() + old_size, rows.end());
        source_ = std::move(source);
        endInsertRows();
    }
}

// Returns -1 for a row outside the model.
int ReceiptModel::source_row(int row) const {
    return row >= 0 && row < static_cast<int>(source_.size()) ? source_[row] : -1;
}

// Returns -1 when the record row is filtered out, so callers can tell a hidden position from a
// shown one.
int ReceiptModel::model_row(int source) const {
    const auto it = std::lower_bound(source_.begin(), source_.end(), source);
    return it != source_.end() && *it == source ? static_cast<int>(it - source_.begin()) : -1;
}

int ReceiptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReceiptModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ReceiptModel::data(const QModelIndex& index, int role) const {
    // Column and role cases not listed below give an empty QVariant.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const ReceiptViewRow& r = rows_[index.row()];
    const int c = index.column();
    if (role == Qt::DisplayRole) {
        switch (c) {
            case 0: return QString::number(r.posi);
            case 1: return to_qt(r.status);
            case 2: return to_qt(r.artikelnummer);
            case 3: return to_qt(r.text);
            case 4: return to_qt(format_amount(r.epreis));
            case 5: return to_qt(format_amount(r.menge));
            case 6: return to_qt(format_amount(r.preis));
            case 7: return to_qt(r.kueche);
            default: return {};
        }
    }
    // Pos and the three number columns are right-aligned.
    if (role == Qt::TextAlignmentRole && (c == 0 || (c >= 4 && c <= 6)))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole) {
        // The orange kitchen cell "F" is checked first, so in column 7 it wins over the yellow of
        // a row with status "U".
        if (c == 7 && r.kueche == "F") return QBrush(QColor(255, 200, 120));
        if (r.status == "U") return QBrush(QColor(255, 255, 160));
    }
    return {};
}

QVariant ReceiptModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const titles[kColumns] = {"Pos", "ST", "Artikel", "Bezeichnung", "EPreis", "Menge", "GPreis", "Küche"};
    // Only horizontal display titles are given; the vertical header is hidden by fix_grid_columns
    // anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
    return to_qt(titles[section]);
}

}  // namespace tl
