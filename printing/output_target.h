// Where the lines of a printed document go. A document chooses its target
// when it is printed (Printer::print_to): the kitchen tickets, the drawer
// code and the back-office prints always go to the device, the guest
// receipt to the e-receipt page when its bill asked for an e-receipt.
#pragma once

#include <string>

namespace tl {

enum class OutputTarget {
    device,    // the port, serial line or system printer of the loaded profile
    ereceipt,  // the e-receipt page
};

// The e-receipt page as the printer sees it: it starts afresh with each
// e-receipt (lines of one that an error abandoned must not reach the next
// guest's page), takes the document's lines one by one, exactly as they
// would go to a printer (Windows-1252 bytes, no code page conversion), and
// is finished after the receipt's last line. The e-receipt layer implements
// it and attaches it to the Printer; while none is attached, e-receipt lines
// are printed on the device, so no receipt is lost.
class EreceiptTarget {
public:
    virtual ~EreceiptTarget() = default;
    virtual void start() = 0;
    virtual void line(const std::string& text) = 0;
    virtual void finish() = 0;
};

}  // namespace tl
