// Printers that fail: a kitchen printer mapped to a path in a missing
// folder, a read-only file, /dev/full or a folder. The failure is one trace
// line naming printer and device (and a log-book row); the positions of the
// ticket stay open, and once the printer works again the next "B" prints
// them. A guest receipt that was not printed can be printed again with "C".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// One parametrized case: name picks how break_kitchen_printer breaks lpt2 and also becomes the
// suffix of the generated test name, while reason is the text expected after the device path in
// the failure line.
struct Device {
    const char* name;
    const char* reason;  // the German words of the failure
};

// GetParam() indexes this table, and the Range(0, 4) of the instantiation below must match its
// four entries, so a new device needs a wider range.
const Device kDevices[] = {
    {"MissingFolder", "kann nicht geöffnet werden: nicht vorhanden (Datei oder Ordner fehlt)"},
    {"ReadOnlyFile", "kann nicht geöffnet werden: keine Schreibberechtigung"},
    {"DevFull", "Schreiben fehlgeschlagen: kein Platz mehr auf dem Gerät"},
    {"Folder", "kann nicht geöffnet werden: ist ein Ordner"},
};

// Keeps the lines that begin with start, in their order; rfind(start, 0) only compares at position
// 0, so an empty start matches every line.
std::vector<std::string> lines_starting(const Lines& lines, const std::string& start) {
    Lines out;
    for (const auto& l : lines)
        if (l.rfind(start, 0) == 0) out.push_back(l);
    return out;
}

// The int parameter is an index into kDevices; read_only records a file that chattr made immutable
// so that both the test and TearDown can undo it.
class FailingPrinter : public tltest::QueueTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        // An immutable file would outlive the test directory.
        if (!read_only.empty()) std::system(("chattr -i '" + read_only.string() + "' 2>/dev/null").c_str());
        // chattr -i runs before the base TearDown so the base can delete the directory; its errors
        // are discarded because the test may already have unlocked the file and cleared read_only.
        QueueTest::TearDown();
    }
    // The device of the case, mapped as the kitchen printer lpt2.
    std::string break_kitchen_printer(const std::string& which) {
        // A name matching none of the cases leaves device empty, and lpt2 is then mapped to an
        // empty string.
        fs::path device;
        // The folder "fehlt" is never created, so the file cannot be opened.
        if (which == "MissingFolder") device = dir / "fehlt" / "kueche.txt";
        if (which == "DevFull") device = "/dev/full";
        if (which == "Folder") {
            device = dir / "kueche";
            // A real directory stands at the device path, so opening it as a file fails.
            fs::create_directory(device);
        }
        if (which == "ReadOnlyFile") {
            device = dir / "kueche.txt";
            tltest::write_file(device, "");
            // Read bits only: the owner loses write permission as well, which is enough for a
            // non-root user.
            fs::permissions(device, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            // Root writes to any file whatever its mode; an immutable one it cannot.
            if (::geteuid() == 0) {
                // Recorded only when chattr is applied, so only then do the test and TearDown run
                // chattr -i.
                read_only = device;
                EXPECT_EQ(std::system(("chattr +i '" + device.string() + "'").c_str()), 0) << "chattr";
            }
        }
        // The failure line names the mapped path, so the returned string is what the expected
        // trace text is built from.
        config.values["port.lpt2"] = device.string();
        return device.string();
    }
    // Sums menged, the quantity already sent, over every position of the article; the relay
    // commits first so the query starts afresh.
    double sent(const std::string& art) {
        relay.commit();
        return relay.scalar("select sum(menged) anzahl from kasseb where artikelnummer = :art", {{"art", art}}, "anzahl");
    }
    fs::path read_only;
};

TEST_P(FailingPrinter, KitchenTicketStaysOpenUntilItIsPrinted) {
    const Device& d = kDevices[GetParam()];
    const std::string device = break_kitchen_printer(d.name);
    // The soup (40) goes to the broken kitchen printer lpt2 and the beer (11) to the bar, and "B"
    // then prints the tickets.
    post({"D;12;1;40;3", "D;12;1;11;3", "B;12;;;3"});
    queue->poll();
    const Lines lines = take_trace();
    // The same text is expected both in the trace and in the log-book row.
    const std::string failure = "Druckfehler Drucker 2, lpt2 (" + device + "): " + d.reason;
    EXPECT_EQ(lines, (Lines{"Tisch 12 1*40 Tomatensuppe", "Tisch 12 1*11 Pils 0,5l", failure, "Tisch 12 Arbeitsbon nicht gedruckt"}));
    EXPECT_EQ(sent("40"), 0) << "the soup has not reached the kitchen";
    EXPECT_EQ(sent("11"), 1) << "the bar ticket was printed";
    // take_printed_lines removes the file it reads, which is why the second "B" can check that
    // bar.txt is not written again.
    EXPECT_EQ(tltest::take_printed_lines(dir / "bar.txt").size(), 4u);
    relay.commit();
    const auto log = relay.query("select text from logbuch");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text("text"), failure);

    // A relative name: the ticket is then read from dir / "kueche.txt".
    config.values["port.lpt2"] = "kueche.txt";
    if (!read_only.empty()) std::system(("chattr -i '" + read_only.string() + "'").c_str());
    read_only.clear();
    // In the read-only case this is the same path as the locked file, which would refuse the
    // reprint unless it is deleted.
    if (std::string(d.name) == "ReadOnlyFile") fs::remove(dir / "kueche.txt");
    post({"B;12;;;3"});
    queue->poll();
    // Only the open soup is printed now; the trace has no failure line.
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 Arbeitsbon gedruckt"}));
    const Lines ticket = tltest::take_printed_lines(dir / "kueche.txt");
    ASSERT_FALSE(ticket.empty());
    EXPECT_EQ(ticket.back(), tl::umlaut("1 X 40 Tomatensuppe            "));
    EXPECT_FALSE(fs::exists(dir / "bar.txt")) << "the bar has its ticket already";
    EXPECT_EQ(sent("40"), 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, FailingPrinter, ::testing::Range(0, 4),
                         [](const auto& info) { return std::string(kDevices[info.param].name); });

class ReceiptPrinter : public tltest::QueueTest {};

TEST_F(ReceiptPrinter, ReceiptThatWasNotPrintedIsPrintedAgainWithC) {
    // Every write to /dev/full fails with "no space left", so the guest receipt cannot be printed.
    config.values["port.lpt1"] = "/dev/full";
    post({"D;12;1;11;3", "R;12;0;0;3;0"});
    // The receipt number is the highest belegnr after the poll that settled table 12 with "R".
    const long long receipt = [&] {
        queue->poll();
        relay.commit();
        return relay.query_first("select max(belegnr) nr from kasseb")->integer("nr");
    }();
    const Lines lines = take_trace();
    // The size of the whole trace is streamed to help diagnose a mismatch.
    ASSERT_EQ(lines_starting(lines, "Druckfehler").size(), 1u) << lines.size();
    EXPECT_EQ(lines_starting(lines, "Druckfehler")[0],
              "Druckfehler Drucker 1, lpt1 (/dev/full): Schreiben fehlgeschlagen: kein Platz mehr auf dem Gerät");
    // The table is still settled even though its receipt was not printed.
    EXPECT_EQ(lines.back(), "Tisch 12 bar abgerechnet");

    // "C" with the receipt number reprints it; with lpt1 still on /dev/full it fails again, and
    // the trace line keeps its trailing space.
    post({"C;12;" + std::to_string(receipt) + ";0;3;0"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Druckfehler Drucker 1, lpt1 (/dev/full): Schreiben fehlgeschlagen: kein Platz mehr auf dem Gerät",
                                   "Beleg " + std::to_string(receipt) + "/0 T12 Rechnung nicht gedruckt "}));

    // A relative name that resolves under dir, where bon.txt is read from.
    config.values["port.lpt1"] = "bon.txt";
    post({"C;12;" + std::to_string(receipt) + ";0;3;0"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Beleg " + std::to_string(receipt) + "/0 T12 Rechnung gedruckt "}));
    const Lines bon = tltest::take_printed_lines(dir / "bon.txt");
    ASSERT_GT(bon.size(), 10u);
    EXPECT_NE(std::find(bon.begin(), bon.end(), "  1 Pils 0,5l                 4,80    4,80"), bon.end());
}

TEST_F(ReceiptPrinter, SerialLineThatCannotBeOpenedIsNamed) {
    // Printer 1 is switched to the serial port com2 in the database, and the mapping below points
    // it at a file that does not exist.
    db.execute("update drucker set anschluss = 'com2' where druckernr = 1");
    db.commit();
    config.values["port.com2"] = (dir / "ttyFehlt").string();
    post({"D;12;1;11;3"});
    queue->poll();
    // The trace of the booking is discarded, so only the lines of "C" are checked.
    take_trace();
    relay.commit();
    const long long receipt = relay.query_first("select max(belegnr) nr from kasseb")->integer("nr");
    post({"C;12;" + std::to_string(receipt) + ";0;3;0"});
    queue->poll();
    const Lines lines = lines_starting(take_trace(), "Druckfehler");
    ASSERT_EQ(lines.size(), 1u);
    // For com2 the reason ends at "nicht vorhanden", without the bracketed part that the lpt2 case
    // of a missing folder shows.
    EXPECT_EQ(lines[0], "Druckfehler Drucker 1, com2 (" + (dir / "ttyFehlt").string() + "): kann nicht geöffnet werden: nicht vorhanden");
}

}  // namespace
