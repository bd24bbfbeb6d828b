/*
 * Reads one row of table drucker by till and printer number and copies its port, serial line
 * settings, font slots, margins, logo fields and QR switch into the station settings, deciding
 * from the port name whether output goes to a port or to an installed system printer.
 */
#include "printing/printer_profile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "db/database.h"
#include "printing/system_printer.h"

namespace tl {

namespace {

bool is_port_name(const std::string& anschluss) {
    // The prefixes are case-sensitive: "com2" is a port, while "COM2" is taken as a system printer
    // name.
    return anschluss.starts_with("com") || anschluss.starts_with("lpt");
}

int system_printer_index(const SystemPrinter* system, const std::string& name) {
    const auto names = system ? system->printer_names() : std::vector<std::string>{};
    auto it = std::find(names.begin(), names.end(), name);
    // Index 0 stands both for the first installed printer and for no match or no system printer,
    // so an unknown name prints on the first one.
    return it == names.end() ? 0 : static_cast<int>(it - names.begin());
}

}  // namespace

bool load_printer_profile(Context& ctx, const SystemPrinter* system, int pc_number, int printer_number) {
    auto row = ctx.db.query_first("select * from drucker where pcnummer = :pc and druckernr = :nr",
                                  {{"pc", pc_number}, {"nr", printer_number}});
    if (!row) return false;
    StationSettings& s = ctx.settings;
    s.printer_port = row->text("anschluss");
    s.use_system_printer = !is_port_name(s.printer_port);
    if (s.use_system_printer) s.system_printer_index = system_printer_index(system, s.printer_port);
    s.serial_baud = row->text("baudrate");
    s.serial_parity = row->text("paritaet");
    s.serial_data_bits = row->text("datenbits");
    s.serial_stop_bits = row->text("stopbits");
    // DTR and RTS are reset on every load rather than read from the row.
    s.serial_set_dtr = false;
    s.serial_set_rts = false;
    s.sartk = row->text("sartk");
    s.sgrok = row->text("sgrok");
    s.zhoek = row->text("zhoek");
    s.sartp = row->text("sartp");
    s.sgrop = row->text("sgrop");
    s.zhoep = row->text("zhoep");
    s.sartb = row->text("sartb");
    s.sgrob = row->text("sgrob");
    s.zhoeb = row->text("zhoeb");
    s.sart4 = row->text("sart4");
    s.sgro4 = row->text("sgro4");
    s.shoe4 = row->text("shoe4");
    s.lrbeleg = row->text("lrbeleg");
    s.lrbon = static_cast<int>(row->integer("lrbon"));
    s.blattb = static_cast<int>(row->integer("blattb"));
    s.blatth = static_cast<int>(row->integer("blatth"));
    s.logob = row->text("logob");
    s.logoh = row->text("logoh");
    s.logolehr = row->text("logolehr");
    // Only the exact text "1" turns the QR code on.
    s.print_fiscal_qr = row->text("qrcode") == "1";
    return true;
}

}  // namespace tl
