// Page "Küche" (F12): the kitchen comment of the position highlighted in the
// receipt view; "Speichern" writes it to the position and shows the receipt
// again. The editor keeps what the waiter types while other things change;
// it loads the comment afresh only when another position is highlighted.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"

namespace tl {

namespace {

const ReceiptViewRow* highlighted(const ConsoleFields& f) {
    const int row = f.receipt_view_current;
    return row >= 0 && row < static_cast<int>(f.receipt_view.size()) ? &f.receipt_view[row] : nullptr;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

WorkPage build_kitchen_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* position = new QLabel(page);
    position->setObjectName(QStringLiteral("kitchen_position"));
    layout->addWidget(position);
    auto* editor = new QPlainTextEdit(page);
    editor->setObjectName(QStringLiteral("kitchen_comment"));
    layout->addWidget(editor, 1);
    auto* save = new QPushButton(to_qt("Speichern"), page);
    layout->addWidget(save);

    Operations& ops = kit.ops;
    // The receipt and position whose comment the editor holds.
    auto loaded = std::make_shared<std::pair<long long, long long>>(-1, -1);
    auto refresh = [&ops, position, editor, loaded] {
        const ReceiptViewRow* row = highlighted(ops.ctx.fields);
        const std::pair<long long, long long> key{ops.ctx.till.receipt_no, row ? row->posi : 0};
        if (key == *loaded) return;
        *loaded = key;
        position->setText(row ? to_qt("Pos " + std::to_string(row->posi) + "  " + row->text) : to_qt("keine Position gewählt"));
        editor->setPlainText(row ? to_qt(row->ktext) : QString());
        editor->setEnabled(row != nullptr);
    };
    QObject::connect(save, &QPushButton::clicked, page, [&ops, run = kit.run, editor, loaded] {
        const ReceiptViewRow* row = highlighted(ops.ctx.fields);
        if (!row) return;
        const long long posi = row->posi;
        const std::string text = crlf(from_qt(editor->toPlainText()));
        *loaded = {-1, -1};
        run([&ops, posi, text] { ops.tables.view.save_kitchen_comment(posi, text); });
    });
    return {to_qt("Küche"), page, true, refresh};
}

}  // namespace tl
