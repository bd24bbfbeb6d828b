/*
 * Drives the station's three serial lines. Each use opens a line with that line's stored
 * SerialConfig, writes to it and closes it again, so only one use at a time holds a line.
 * open_line copies the station's DTR and RTS switches into whichever config it is given. kundis
 * and ladecom write one byte at a time with a 5 ms pause after each byte.
 */
#include "printing/devices.h"

#include <string_view>

namespace tl {

namespace {

// The bytes ladecom sends to the drawer line, one character per write.
constexpr std::string_view kDrawerSignal = "Xqaxde dsdvt fjkj";

}  // namespace

std::filesystem::path Devices::device_of(const std::string& port) const {
    return port_device(ctx_.config, ctx_.workdir, port);
}

// Each line keeps its own settings between uses; DTR and RTS follow the
// printer line's switches on all three.
void Devices::open_line(SerialLine& line, SerialConfig& config, const std::string& port) {
    config.dtr = ctx_.settings.serial_set_dtr;
    config.rts = ctx_.settings.serial_set_rts;
    line.open(device_of(port), config);
}

void Devices::open_com() {
    const StationSettings& s = ctx_.settings;
    printer_line_config_.apply(s.serial_baud, s.serial_parity, s.serial_data_bits, s.serial_stop_bits);
    open_line(printer_line_, printer_line_config_, s.printer_port);
}

void Devices::close_com() { printer_line_.close(); }

void Devices::open_com2() {
    const StationSettings& s = ctx_.settings;
    display_line_config_.apply(s.display_baud, s.display_parity, s.display_data_bits, s.display_stop_bits);
    open_line(display_line_, display_line_config_, s.display_port);
}

void Devices::close_com2() { display_line_.close(); }

void Devices::open_com3() {
    // The drawer line's speed and framing are fixed here and do not come from the station
    // settings; only its port does.
    drawer_line_config_.apply("9600", "none", "8", "2");
    open_line(drawer_line_, drawer_line_config_, ctx_.settings.drawer_port);
}

void Devices::close_com3() { drawer_line_.close(); }

void Devices::kundis(const std::string& text, int row) {
    // Text longer than 20 characters is cut; shorter text is sent as it is, with no padding.
    const std::string shown = text.substr(0, 20);
    open_com2();
    // Only rows 1 and 2 send a positioning code first; any other row value writes the text at
    // wherever the display stands.
    if (row == 1) display_line_.write("\x0C");
    if (row == 2) display_line_.write("\x1F\x24\x01\x02");
    for (char c : shown) {
        display_line_.write(std::string_view(&c, 1));
        pause_ms(5);
    }
    close_com2();
}

void Devices::ladecom() {
    open_com3();
    for (char c : kDrawerSignal) {
        drawer_line_.write(std::string_view(&c, 1));
        pause_ms(5);
    }
    close_com3();
}

}  // namespace tl
