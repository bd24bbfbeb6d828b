// The serial devices of a till station: the receipt printer's serial line,
// the customer display and the cash drawer, each on its own line with its
// own settings. A line is opened for one use and closed at once; its
// settings stay between uses, like the serial component of a till station.
// Port names come from the station settings and are mapped to device paths
// through tablinker.conf. Single-threaded.
#pragma once

#include <filesystem>
#include <string>

#include "core/context.h"
#include "printing/ports.h"

namespace tl {

class Devices {
public:
    explicit Devices(Context& ctx) : ctx_(ctx) {}
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    // Serial lines: receipt printer, customer display, cash drawer.
    void open_com();
    void close_com();
    void open_com2();
    void close_com2();
    void open_com3();
    void close_com3();
    // The receipt printer's line between open_com and close_com.
    SerialLine& printer_line() { return printer_line_; }

    // Text on the customer display, row 1 or 2, at most 20 characters.
    void kundis(const std::string& text, int row);
    // Opens the cash drawer through its own serial line.
    void ladecom();

    // The device path of a port name of the settings.
    std::filesystem::path device_of(const std::string& port) const;

private:
    void open_line(SerialLine& line, SerialConfig& config, const std::string& port);

    Context& ctx_;
    SerialConfig printer_line_config_, display_line_config_, drawer_line_config_;
    SerialLine printer_line_, display_line_, drawer_line_;
};

}  // namespace tl
