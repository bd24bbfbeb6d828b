// The card terminal window TForm41 ("EC_Cash Testprogramm Version
// 20.20.12"): a service view of the terminal's link state with its fields,
// tabs and manual buttons. It shows the record the link keeps and writes
// what the operator types back into it; the till never needs it open.
#pragma once

#include <memory>

#include <QWidget>

#include "app/operations.h"

namespace tl {

class TerminalWindow : public QWidget {
public:
    explicit TerminalWindow(Operations& ops);
    ~TerminalWindow() override;
    // Re-reads the record.
    void refresh();

private:
    struct Ui;
    Operations& ops_;
    std::unique_ptr<Ui> ui_;
};

// The console's "D" in the waiter field shows the window, creating it on
// first use; it lives until the program ends.
void install_terminal_window(Operations& ops);

}  // namespace tl
