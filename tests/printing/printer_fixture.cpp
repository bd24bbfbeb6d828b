/*
 * Builds the printing fixture on top of the context fixture. Line pauses are zeroed before a
 * Printer is created on the context, and profiles are written as committed rows of drucker. A Pty
 * pairs a raw-mode slave device, whose name a test maps to a port, with a non-blocking master that
 * the test reads. Tests that need a pause or a profile set it after SetUp and before printing.
 */
#include "tests/printing/printer_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "catalogue/catalogue.h"

namespace tltest {

void PrinterTest::SetUp() {
    ContextTest::SetUp();
    // Printing does not wait between lines unless a test sets a pause again, as the file and
    // serial tests do.
    settings.parallel_line_pause_ms = 0;
    settings.serial_line_pause_ms = 0;
    printer = std::make_unique<tl::Printer>(ctx);
}

void PrinterTest::TearDown() {
    // The Printer was built on ctx, so it is released before the context is torn down.
    printer.reset();
    ContextTest::TearDown();
}

void PrinterTest::insert_profile(const Profile& p) {
    // One font, size and height fill all four font slots, and blatth is always 280. The commit
    // lets a later lade_drucker find the row.
    db.execute(
        "insert into drucker (pcnummer, druckernr, anschluss, baudrate, paritaet, datenbits, stopbits, "
        "sartk, sartp, sartb, sgrok, sgrop, sgrob, zhoek, zhoep, zhoeb, sart4, sgro4, shoe4, "
        "lrbeleg, lrbon, blattb, blatth, logob, logoh, logolehr, qrcode) values (:pc, :nr, :anschluss, :baud, "
        ":parity, :data, :stop, :font, :font, :font, :size, :size, :size, :height, :height, :height, :font, "
        ":size, :height, :lrbeleg, :lrbon, :blattb, 280, :logob, :logoh, :logolehr, :qrcode)",
        {{"pc", p.pc}, {"nr", p.nr}, {"anschluss", p.anschluss}, {"baud", p.baudrate}, {"parity", p.paritaet},
         {"data", p.datenbits}, {"stop", p.stopbits}, {"font", p.font}, {"size", p.size}, {"height", p.height},
         {"lrbeleg", p.lrbeleg}, {"lrbon", p.lrbon}, {"blattb", p.blattb}, {"logob", p.logob},
         {"logoh", p.logoh}, {"logolehr", p.logolehr}, {"qrcode", p.qrcode}});
    db.commit();
}

Pty::Pty() {
    char name[128] = {};
    // openpty writes the slave's device name into the buffer. device() hands that name out so a
    // test can map a port to it.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    name_ = name;
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    ::close(master_);
    ::close(slave_);
}

std::string Pty::read(std::size_t count) {
    std::string got;
    // The kernel hands the bytes to the master side a moment after the
    // write; wait for them, and briefly for any that should not be there.
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // Waits up to 3 s per poll while bytes are missing, then 100 ms to catch any extras.
        // read(0) therefore waits only 100 ms and returns empty when nothing was sent.
        const int wait_ms = got.size() < count ? 3000 : 100;
        if (::poll(&p, 1, wait_ms) <= 0) break;
        char buf[256];
        ssize_t n = ::read(master_, buf, sizeof buf);
        // A closed or failing master also ends the loop, returning what has arrived.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

termios Pty::attributes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

}  // namespace tltest
