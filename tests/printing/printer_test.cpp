// Printer profiles, line output on ports, the serial lines, the end codes
// and the small device functions.
#include "printing/printer.h"

#include <sys/stat.h>

#include <vector>

#include "printing/printer_profile.h"
#include "tests/printing/printer_fixture.h"

namespace tltest {
namespace {

TEST(Umlaut, MapsToCodePage437AndKeepsEverythingElse) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"ä", "\x84"}, {"ü", "\x81"}, {"ö", "\x94"}, {"Ä", "\x8E"}, {"Ü", "\x9A"},
        {"Ö", "\x99"}, {"ß", "\xE1"}, {"é", "\x82"}, {"è", "\x8A"}, {"ê", "\x88"},
        {"Grüße, 3,50 €", "Gr\x81\xE1" "e, 3,50 \x80"},
        {std::string("A\x00\x1B p", 5), std::string("A\x00\x1B p", 5)},
    };
    // Each listed character becomes a single byte. The last case is built with an explicit length
    // of 5 so the NUL is kept, and it shows control bytes passing through untouched.
    for (const auto& c : cases) EXPECT_EQ(tl::umlaut(c.in), c.out) << c.in;
}

TEST(PrintNumber, AcceptsDecimalTextOnly) {
    EXPECT_EQ(tl::print_number("10"), 10);
    // A leading space is accepted. A decimal comma, a unit suffix or an empty text throws
    // PrintError with a message quoting the text.
    EXPECT_EQ(tl::print_number(" 4"), 4);
    for (const char* bad : {"", "abc", "10,5", "4mm"}) {
        try {
            tl::print_number(bad);
            ADD_FAILURE() << bad;
        } catch (const tl::PrintError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' ist kein gültiger Integerwert");
        }
    }
}

TEST_F(PrinterTest, LadeDruckerCopiesTheProfileAndSwitchesDtrRtsOff) {
    // Every profile field differs from its default, so each setting checked below proves that it
    // was copied.
    insert_profile({.pc = 2, .nr = 4, .anschluss = "com2", .baudrate = "19200", .paritaet = "even", .datenbits = 7,
                    .stopbits = 2, .font = "Lucida", .size = 12, .height = 5, .lrbeleg = 3, .lrbon = 2, .blattb = 150,
                    .logob = 320, .logoh = 160, .logolehr = 9, .qrcode = "1"});
    settings.serial_set_dtr = true;
    settings.serial_set_rts = true;
    printer->lade_drucker(2, 4);
    EXPECT_EQ(settings.printer_port, "com2");
    EXPECT_FALSE(settings.use_system_printer);
    EXPECT_EQ(settings.serial_baud, "19200");
    EXPECT_EQ(settings.serial_parity, "even");
    EXPECT_EQ(settings.serial_data_bits, "7");
    EXPECT_EQ(settings.serial_stop_bits, "2");
    // DTR and RTS end up off even though both were set true before the load.
    EXPECT_FALSE(settings.serial_set_dtr);
    EXPECT_FALSE(settings.serial_set_rts);
    // The profile's single font, size and height reach all four slots.
    for (const std::string* name : {&settings.sartk, &settings.sartp, &settings.sartb, &settings.sart4})
        EXPECT_EQ(*name, "Lucida");
    for (const std::string* size : {&settings.sgrok, &settings.sgrop, &settings.sgrob, &settings.sgro4})
        EXPECT_EQ(*size, "12");
    for (const std::string* height : {&settings.zhoek, &settings.zhoep, &settings.zhoeb, &settings.shoe4})
        EXPECT_EQ(*height, "5");
    // Most numeric columns arrive in settings as text, while lrbon and blattb stay integers.
    // qrcode '1' turns print_fiscal_qr on.
    EXPECT_EQ(settings.lrbeleg, "3");
    EXPECT_EQ(settings.lrbon, 2);
    EXPECT_EQ(settings.blattb, 150);
    EXPECT_EQ(settings.logob, "320");
    EXPECT_EQ(settings.logoh, "160");
    EXPECT_EQ(settings.logolehr, "9");
    EXPECT_TRUE(settings.print_fiscal_qr);
}

TEST_F(PrinterTest, AnschlussSelectsPortOrSystemPrinterCaseSensitively) {
    struct Case {
        std::string anschluss;
        bool system_printer;
    };
    const std::vector<Case> cases = {
        {"lpt1", false}, {"com2", false}, {"COM1", true}, {"LPT1", true},
        {"Com1", true},  {"Kueche", true}, {"", true},
    };
    int nr = 1;
    for (const auto& c : cases) {
        // A fresh printer number per case means each load reads the row just inserted.
        insert_profile({.nr = nr, .anschluss = c.anschluss});
        settings.system_printer_index = 3;
        printer->lade_drucker(1, nr++);
        EXPECT_EQ(settings.printer_port, c.anschluss);
        EXPECT_EQ(settings.use_system_printer, c.system_printer) << c.anschluss;
        // No installed printer carries these names: the first one is taken.
        EXPECT_EQ(settings.system_printer_index, c.system_printer ? 0 : 3) << c.anschluss;
    }
}

TEST_F(PrinterTest, MissingProfileKeepsTheSettingsInForce) {
    insert_profile({.nr = 1, .anschluss = "com1", .baudrate = "4800"});
    printer->lade_drucker(1, 1);
    const tl::StationSettings before = settings;
    // Printer 9 on station 1 and printer 1 on station 7 have no row. The settings from the
    // previous load stay, and no trace or dialog message appears.
    printer->lade_drucker(1, 9);
    printer->lade_drucker(7, 1);
    EXPECT_EQ(settings.printer_port, before.printer_port);
    EXPECT_EQ(settings.serial_baud, "4800");
    EXPECT_EQ(settings.sgrop, before.sgrop);
    EXPECT_TRUE(trace.messages().empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PrinterTest, ParallelPortMappedToFileGetsCodePage437LinesOpenedPerLine) {
    insert_profile({.anschluss = "lpt1"});
    printer->lade_drucker(1, 1);
    // The relative path is resolved inside the test directory dir.
    map_port("lpt1", "bondrucker.txt");
    settings.parallel_line_pause_ms = 1;
    printer->drucke("Grüße aus der Küche");
    printer->drucke("");
    // Each line is converted and ends in CRLF. An empty line gives only CRLF.
    EXPECT_EQ(read_file(dir / "bondrucker.txt"), "Gr\x81\xE1" "e aus der K\x81" "che\r\n\r\n");
    // Each line opens the device anew: after the file is moved away the
    // next line lands in a new file, not behind the old descriptor.
    fs::rename(dir / "bondrucker.txt", dir / "alt.txt");
    printer->drucke("Öl 0,5l");
    EXPECT_EQ(read_file(dir / "bondrucker.txt"), "\x99l 0,5l\r\n");
    EXPECT_EQ(read_file(dir / "alt.txt"), "Gr\x81\xE1" "e aus der K\x81" "che\r\n\r\n");
}

// The profile load and the line output stand on their own: a document
// printed without the Printer over them, the failure naming the profile
// the document began with.
TEST_F(PrinterTest, ProfileAndLineOutputWorkWithoutThePrinter) {
    insert_profile({.nr = 3, .anschluss = "lpt1"});
    // Without a matching row the load returns false; with one it fills the settings.
    EXPECT_FALSE(tl::load_printer_profile(ctx, nullptr, 1, 9));
    ASSERT_TRUE(tl::load_printer_profile(ctx, nullptr, 1, 3));
    EXPECT_EQ(settings.printer_port, "lpt1");
    map_port("lpt1", "bondrucker.txt");
    settings.parallel_line_pause_ms = 1;
    tl::Devices devices(ctx);
    tl::LineOutput output(ctx, devices);
    // Document number 3 is the number that a failure message names as Drucker 3.
    output.begin_document(3);
    output.drucke("Grüße");
    EXPECT_EQ(read_file(dir / "bondrucker.txt"), "Gr\x81\xE1" "e\r\n");
    // Remapping to a path inside a directory that does not exist makes the next line fail, giving
    // one trace line and one counted failure.
    map_port("lpt1", (dir / "fehlt" / "bon.txt").string());
    output.drucke("x");
    ASSERT_EQ(trace.messages().size(), 1u);
    EXPECT_EQ(trace.messages()[0].rfind("Druckfehler Drucker 3, lpt1 (", 0), 0u) << trace.messages()[0];
    EXPECT_EQ(output.output_failures(), 1u);
}

TEST_F(PrinterTest, SerialPrinterOnPtyGetsExactBytesAndLineSettings) {
    Pty pty;
    insert_profile({.anschluss = "com1", .baudrate = "19200", .paritaet = "even", .datenbits = 7, .stopbits = 2});
    printer->lade_drucker(1, 1);
    map_port("com1", pty.device());
    settings.serial_line_pause_ms = 2;

    printer->drucke("Käse");
    // Six bytes: four characters, with the umlaut as one byte, plus CRLF.
    EXPECT_EQ(pty.read(6), "K\x84se\r\n");
    // A false append_crlf applies to the next line only. It is back to true afterwards, so x again
    // ends in CRLF.
    printer->append_crlf = false;
    printer->drucke("\x1B" "d\x03");
    EXPECT_EQ(pty.read(3), "\x1B" "d\x03");
    EXPECT_TRUE(printer->append_crlf);
    printer->drucke("x");
    EXPECT_EQ(pty.read(3), "x\r\n");

    // Linux pseudo-terminals keep 8 data bits without parity whatever is
    // asked for; speed, stop bits and flow control read back as set. The
    // data-bit and parity choice itself is shown by SerialConfigTexts.
    const termios t = pty.attributes();
    // The server set the speed, two stop bits, and no hardware or software flow control on the
    // line.
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
}

TEST(SerialConfigTexts, ValueSetsAndTextsOutsideThem) {
    using P = tl::SerialConfig::Parity;
    struct Case {
        std::string baud, parity, data, stop;
        int want_baud;
        P want_parity;
        int want_data, want_stop;
    };
    // Applied one after the other: a text outside its set keeps the value
    // the case before it left.
    const std::vector<Case> cases = {
        {"19200", "even", "7", "2", 19200, P::even, 7, 2},
        {"300", "odd", "8", "1", 300, P::odd, 8, 1},
        {"14400", "mark", "6", "3", 300, P::odd, 8, 1},
        {"115200", "none", "", "2", 115200, P::none, 8, 2},
        {"", "EVEN", "7", "1,5", 115200, P::none, 7, 2},
    };
    tl::SerialConfig config;
    for (const auto& c : cases) {
        config.apply(c.baud, c.parity, c.data, c.stop);
        EXPECT_EQ(config.baud, c.want_baud) << c.baud;
        EXPECT_EQ(config.parity, c.want_parity) << c.parity;
        EXPECT_EQ(config.data_bits, c.want_data) << c.data;
        EXPECT_EQ(config.stop_bits, c.want_stop) << c.stop;
    }
}

TEST_F(PrinterTest, SerialLineSettingsTable) {
    struct Case {
        std::string baud, parity, data, stop;
        speed_t speed;
        bool cstopb;
    };
    // The last case holds texts outside the value sets: the line keeps what
    // the case before it set.
    const std::vector<Case> cases = {
        {"2400", "odd", "8", "1", B2400, false},
        {"115200", "none", "8", "2", B115200, true},
        {"300", "even", "7", "1", B300, false},
        {"14400", "mark", "6", "3", B300, false},
    };
    Pty pty;
    map_port("com4", pty.device());
    settings.printer_port = "com4";
    // The line settings change between lines, and each drucke shows the new ones on the pty. The
    // line is therefore configured again for every line printed.
    for (const auto& c : cases) {
        settings.serial_baud = c.baud;
        settings.serial_parity = c.parity;
        settings.serial_data_bits = c.data;
        settings.serial_stop_bits = c.stop;
        printer->drucke("1");
        EXPECT_EQ(pty.read(3), "1\r\n");
        const termios t = pty.attributes();
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.cstopb) << c.baud;
    }
}

TEST_F(PrinterTest, CustomerDisplayRowsAndTwentyCharacters) {
    Pty pty;
    settings.display_port = "com2";
    settings.display_baud = "4800";
    settings.display_parity = "none";
    settings.display_data_bits = "8";
    settings.display_stop_bits = "1";
    map_port("com2", pty.device());
    printer->kundis("Summe 12,50 EUR danke schön", 1);
    // A single leading byte precedes the row-1 text, which is cut to 20 characters, making 21
    // bytes in all.
    EXPECT_EQ(pty.read(21), "\x0C" "Summe 12,50 EUR dank");
    printer->kundis("Willkommen", 2);
    // Row 2 gets a four-byte prefix before its text.
    EXPECT_EQ(pty.read(14), "\x1F\x24\x01\x02" "Willkommen");
    const termios t = pty.attributes();
    EXPECT_EQ(cfgetospeed(&t), B4800);
}

TEST_F(PrinterTest, LadecomSendsTheSignalAt9600_8N2) {
    Pty pty;
    settings.drawer_port = "com3";
    map_port("com3", pty.device());
    printer->ladecom();
    // A fixed 17-byte text, sent at 9600 baud with 8 data bits, no parity and two stop bits,
    // whatever the printer settings hold.
    EXPECT_EQ(pty.read(17), "Xqaxde dsdvt fjkj");
    const termios t = pty.attributes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
}

TEST_F(PrinterTest, OpenDrawerThroughReceiptPrinterAndOwnLine) {
    Pty pty;
    insert_profile({.nr = 2, .anschluss = "com1"});
    settings.receipt_printer_number = 2;
    settings.drawer_via_printer = true;
    settings.drawer_sequence = std::string("\x1Bp\x00\x19\xFA", 5);
    settings.drawer_serial = true;
    settings.drawer_port = "com3";
    map_port("com1", pty.device());
    Pty drawer;
    map_port("com3", drawer.device());
    dispatch.ebon_mode = true;
    const auto receipt_target = printer->print_to(tl::OutputTarget::ereceipt);
    LinesPage page([](const std::string&) { ADD_FAILURE() << "drawer code on the e-receipt page"; });
    printer->attach_ereceipt_page(&page);
    // Neither the e-receipt target nor the attached page catches the drawer code. It goes raw to
    // receipt printer 2 on com1, and drawer_serial also sends the fixed signal on com3.
    printer->open_drawer();
    EXPECT_EQ(pty.read(5), std::string("\x1Bp\x00\x19\xFA", 5));
    EXPECT_EQ(drawer.read(17), "Xqaxde dsdvt fjkj");
    // Opening the drawer leaves append_crlf on and ebon_mode as it was.
    EXPECT_TRUE(printer->append_crlf);
    EXPECT_TRUE(dispatch.ebon_mode);
}

// The switch is about paper; the e-receipt page gets its lines (an empty
// e-receipt would be uploaded and announced to the guest otherwise).
TEST_F(PrinterTest, PrinterOffPrintsNothingOnAnyPaperTarget) {
    Pty pty;
    map_port("lpt1", "bon.txt");
    map_port("com1", pty.device());
    std::vector<std::string> ebon_lines;
    LinesPage page([&](const std::string& line) { ebon_lines.push_back(line); });
    printer->attach_ereceipt_page(&page);
    // printer_on '0' applies alike to the file, serial and system-printer targets.
    settings.printer_on = "0";
    struct Case {
        std::string port;
        bool system_printer, ebon;
    };
    const std::vector<Case> cases = {
        {"lpt1", false, false}, {"com1", false, false}, {"PDF", true, false}, {"lpt1", false, true},
    };
    for (const auto& c : cases) {
        settings.printer_port = c.port;
        settings.use_system_printer = c.system_printer;
        // The last case prints to the e-receipt page, which still receives both lines, the escape
        // line included.
        const auto target = printer->print_to(c.ebon ? tl::OutputTarget::ereceipt : tl::OutputTarget::device);
        printer->drucke("Zeile");
        printer->append_crlf = false;
        printer->drucke("\x1B" "i");
    }
    // No file was created, nothing reached the serial line, and no system-printer document was
    // opened.
    EXPECT_FALSE(fs::exists(dir / "bon.txt"));
    EXPECT_EQ(pty.read(0), "");
    EXPECT_FALSE(printer->document_open());
    EXPECT_EQ(ebon_lines, (std::vector<std::string>{"Zeile", "\x1B" "i"}));
}

TEST_F(PrinterTest, EreceiptLinesGoToTheDeviceUntilThePageIsAttached) {
    map_port("lpt1", "bon.txt");
    settings.printer_port = "lpt1";
    // With no page attached, e-receipt lines go to the printer device.
    const auto target = printer->print_to(tl::OutputTarget::ereceipt);
    printer->drucke("Beleg 1");
    EXPECT_EQ(read_file(dir / "bon.txt"), "Beleg 1\r\n");
    std::vector<std::string> page;
    LinesPage ereceipt([&](const std::string& line) { page.push_back(line); });
    printer->attach_ereceipt_page(&ereceipt);
    // Once the page is attached it takes the line, and the file stays as it was.
    printer->drucke("Beleg 2");
    EXPECT_EQ(page, std::vector<std::string>{"Beleg 2"});
    EXPECT_EQ(read_file(dir / "bon.txt"), "Beleg 1\r\n");
}

TEST_F(PrinterTest, PrinterOnOffCommandTogglesAndNamesTheState) {
    EXPECT_EQ(settings.printer_on, "1");
    // Each call flips printer_on between '1' and '0' and returns the new state as text.
    EXPECT_EQ(printer->toggle_printer_on(), "Drucker ist aus");
    EXPECT_EQ(settings.printer_on, "0");
    EXPECT_EQ(printer->toggle_printer_on(), "Drucker ist ein");
    EXPECT_EQ(settings.printer_on, "1");
}

TEST_F(PrinterTest, PrintMehrzeilPrintsTheContinuationLinesOnly) {
    db.execute("insert into material (artikelnummer, text) values ('77', :t)", {{"t", "A\r\nB\r\nC"}});
    db.execute("insert into material (artikelnummer, text) values ('78', :t)", {{"t", "Eins\r\nZwei\r\nDrei\r\n"}});
    db.execute("insert into material (artikelnummer, text) values ('79', :t)", {{"t", "Nur eine Zeile\r\nRest"}});
    db.commit();
    map_port("lpt1", "bon.txt");
    settings.printer_port = "lpt1";
    // Only lines after the first that end in CRLF are printed, and they are indented. 'C' has no
    // CRLF and is left out, so article 77 gives just B.
    printer->print_mehrzeil("77");
    EXPECT_EQ(read_file(dir / "bon.txt"), "     B\r\n");
    // With price_width 3 the indent is two spaces. Article 79 prints nothing, because its only
    // CRLF closes the first line, and an unknown article prints nothing either.
    settings.price_width = 3;
    printer->print_mehrzeil("78");
    printer->print_mehrzeil("79");
    printer->print_mehrzeil("nicht da");
    EXPECT_EQ(read_file(dir / "bon.txt"), "     B\r\n  Zwei\r\n  Drei\r\n");
}

TEST_F(PrinterTest, EndCodesOnASerialPrinter) {
    Pty pty;
    map_port("com1", pty.device());
    settings.printer_port = "com1";
    settings.end_sequence = "\x1D" "V\x01";
    // Without form_feed_at_end and send_end_sequence, none of the three calls sends anything.
    printer->form_feed();
    printer->end_sequence();
    printer->driver_end_code();
    EXPECT_EQ(pty.read(0), "");
    settings.form_feed_at_end = true;
    settings.send_end_sequence = true;
    printer->form_feed();
    // The form feed goes out as one byte followed by CRLF.
    EXPECT_EQ(pty.read(3), "\x0C\r\n");
    printer->end_sequence();
    // The end sequence is sent raw, without CRLF, and append_crlf is on again afterwards.
    EXPECT_EQ(pty.read(3), "\x1D" "V\x01");
    EXPECT_TRUE(printer->append_crlf);
    printer->driver_end_code();
    printer->end_print_document();
    printer->drucke("Ende");
    // driver_end_code and end_print_document put nothing on the serial line, since read would also
    // return any extra bytes.
    EXPECT_EQ(pty.read(6), "Ende\r\n");
}

TEST_F(PrinterTest, FontSlotsAndAFontSizeThatIsNoNumber) {
    settings.sartk = "Kopf";
    settings.sgrok = "8";
    settings.zhoek = "3";
    settings.sart4 = "Küche";
    settings.sgro4 = "14";
    settings.shoe4 = "6";
    // The slot letter picks a name, size and height triple from settings: 'k' reads sartk, sgrok
    // and zhoek.
    printer->use_font('k');
    EXPECT_EQ(printer->current_font_name, "Kopf");
    EXPECT_EQ(printer->current_font_size, 8);
    EXPECT_EQ(printer->current_line_height, 3);
    printer->use_font('4');
    EXPECT_EQ(printer->current_font_name, "Küche");
    EXPECT_EQ(printer->current_font_size, 14);
    EXPECT_EQ(printer->current_line_height, 6);

    settings.sgrop = "zehn";
    try {
        printer->use_font('p');
        ADD_FAILURE() << "no error";
    } catch (const tl::PrintError& e) {
        // A size that is no number throws with the print_number message and leaves the previous
        // font in place.
        EXPECT_STREQ(e.what(), "'zehn' ist kein gültiger Integerwert");
    }
    EXPECT_EQ(printer->current_font_name, "Küche");
    settings.sgrop = "10";
    settings.zhoeb = "";
    // An empty line height throws as well.
    EXPECT_THROW(printer->use_font('b'), tl::PrintError);
}

// A port that cannot be opened or written loses the line without hanging
// and says so: one trace line per document, naming the port and its device.
TEST_F(PrinterTest, PortsThatCannotBeOpenedLoseTheLineWithoutHangingAndSaySo) {
    // A FIFO with no reader is a device whose open for writing can block. The line must still be
    // lost without hanging.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "verzeichnis");
    write_file(dir / "datei.txt", "");
    struct Case {
        std::string port, mapped;
    };
    const std::vector<Case> cases = {
        {"lpt1", "/nonexistent/dir/bon.txt"},
        {"lpt1", (dir / "fifo").string()},
        {"lpt1", (dir / "verzeichnis").string()},
        {"lpt1", ""},
        {"lptx", "*unmapped*"},
        {"com1", "/nonexistent/ttyX"},
        {"com1", (dir / "fifo").string()},
        {"com1", (dir / "datei.txt").string()},
        {"com1", ""},
        {"comx", "*unmapped*"},
        {"usb1", "*unmapped*"},
    };
    settings.parallel_line_pause_ms = 5;
    settings.serial_line_pause_ms = 5;
    for (const auto& c : cases) {
        // Each case starts from its own mapping only, or from none for the unmapped ports.
        config.values.erase("port." + c.port);
        if (c.mapped != "*unmapped*") map_port(c.port, c.mapped);
        settings.printer_port = c.port;
        printer->drucke("verloren");
        printer->drucke("auch verloren");
        printer->end_print_document();
        const auto lines = trace.messages();
        trace.forget_messages();
        // Two lost lines per document give a single trace line. It starts with 'Druckfehler' and
        // the port, and names the mapped device when there is one.
        ASSERT_EQ(lines.size(), 1u) << c.port << " " << c.mapped;
        EXPECT_EQ(lines[0].rfind("Druckfehler " + c.port, 0), 0u) << lines[0];
        if (!c.mapped.empty() && c.mapped != "*unmapped*") {
            EXPECT_NE(lines[0].find(c.mapped), std::string::npos) << lines[0];
        }
    }
    // Failures are counted per line, two per case.
    EXPECT_EQ(printer->output_failures(), 2 * cases.size());
    settings.display_port = "com1";
    settings.drawer_port = "com1";
    // com1 is still mapped to the empty text from its last case. kundis and ladecom failing there
    // leave no trace or dialog message.
    printer->kundis("Anzeige", 1);
    printer->ladecom();
    EXPECT_EQ(read_file(dir / "datei.txt"), "");
    EXPECT_TRUE(trace.messages().empty()) << "the display and the drawer are no printers";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(PortDevice, DeviceMapAndDefaults) {
    tl::Config config;
    config.values["port.lpt1"] = "bondrucker.txt";
    config.values["port.com2"] = "/dev/ttyUSB0";
    struct Case {
        std::string port, device;
    };
    const std::vector<Case> cases = {
        {"lpt1", "/srv/till/bondrucker.txt"}, {"com2", "/dev/ttyUSB0"}, {"lpt2", "/dev/lp1"},
        {"com1", "/dev/ttyS0"}, {"com4", "/dev/ttyS3"}, {"lpt", ""}, {"COM1", ""},
    };
    // Mapped relative paths are joined to the base directory, and absolute ones are kept. Unmapped
    // lptN and comN fall back to /dev/lp and /dev/ttyS numbered N−1, so com4 becomes /dev/ttyS3. A
    // name without a number, or in upper case, gives an empty path.
    for (const auto& c : cases) EXPECT_EQ(tl::port_device(config, "/srv/till", c.port).string(), c.device) << c.port;
}

}  // namespace
}  // namespace tltest
