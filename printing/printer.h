// The printer of the running server, as the document producers (kitchen
// tickets, cancellation tickets, the guest receipt, reports) and the
// console use it: the serial devices (devices.h), the line output
// (line_output.h) and the profile load `lade_drucker` (printer_profile.h)
// under one name, plus the operations that need more than one of them:
// the console's drawer command and the continuation lines of an article.
//
// A document: lade_drucker for its profile, use_font for a slot, drucke per
// line, then the end-code blocks it needs and end_print_document.
#pragma once

#include <string>

#include "core/context.h"
#include "printing/devices.h"
#include "printing/line_output.h"

namespace tl {

// The devices come first: the line output writes the serial printer line
// through them.
class Printer : public Devices, public LineOutput {
public:
    explicit Printer(Context& ctx) : Devices(ctx), LineOutput(ctx, static_cast<Devices&>(*this)), ctx_(ctx) {}

    // Loads profile (`pcnummer`, `druckernr`) into the station settings and
    // begins a new document; a missing profile changes no setting.
    void lade_drucker(int pc_number, int printer_number);
    // The console's open-drawer command (Ctrl+F10).
    void open_drawer();
    // Continuation lines of the article text of `article_no`.
    void print_mehrzeil(const std::string& article_no);

private:
    Context& ctx_;
};

}  // namespace tl
