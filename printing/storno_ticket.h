// Cancellation tickets ("Stornobon"): when a position is cancelled, the
// kitchen or bar that prepares the article learns of it on the printer of
// the article's group, the article and the cancelled quantity between two
// banner lines of "!" carrying " Storno ". Two forms follow the station
// switch `single_tickets`; a copy may go to the receipt printer as well.
//
// A ticket is first rendered into its printouts (the printer profiles to
// load and every line from the head feed to the tail), then printed. The
// cancellation renders before it writes anything and prints once its rows
// are written, so a cancellation that is undone and tried again (a lock
// conflict of a tablet job) never reaches the kitchen twice.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "printing/kitchen_tickets.h"
#include "printing/printer.h"

namespace tl {

// The cancelled position as the receipt holds it.
struct StornoPosition {
    std::string artikelnummer;
    std::string text;
    double epreis = 0;
    std::string ktext;
    long long tischnr = 0;
    long long belegnr = 0;
    double menge = 0;
    double menged = 0;
};

// One printout: the printer profiles loaded in turn (a missing profile
// leaves the one before), and its lines.
struct TicketPrintout {
    std::vector<int> profiles;
    // A font size or line height of the profile that is no number becomes
    // 8 points and 5 mm instead of abandoning the ticket.
    bool default_font = false;
    std::vector<std::string> lines;
};

// The banner of `length` "!" with " Storno " at the characters 10 to 17;
// on a shorter banner the word moves to the left as far as needed, and a
// banner never gets shorter than the word.
std::string storno_banner(int length);

class StornoTickets {
public:
    // The ticket counter is the kitchen tickets' own: both count the same
    // rounds of the printer.
    StornoTickets(Context& ctx, Printer& printer, KitchenTickets& kitchen)
        : ctx_(ctx), printer_(printer), kitchen_(kitchen) {}

    // The printouts for cancelling `quantity` of `position`: the group's
    // ticket and the receipt printer's copy; none when only fully sent
    // positions are announced and this one is not. Counts the rounds.
    std::vector<TicketPrintout> render(const StornoPosition& position, double quantity);
    // Prints the printouts on the device, never on an e-receipt page. A
    // profile whose font settings are no numbers loses its printout with a
    // trace line.
    void print(const std::vector<TicketPrintout>& printouts);
    // drucke_stornobon: renders and prints at once.
    void drucke_stornobon(const StornoPosition& position, double quantity);

private:
    struct Group {
        long long printer = 0;
        std::string artikelnummer;
        std::string text;
    };
    Group article_group(const StornoPosition& position);
    TicketPrintout single_form(const StornoPosition& p, const std::string& q, const Group& group);
    TicketPrintout standard_form(const StornoPosition& p, const std::string& q, const Group& group, int profile,
                                 const std::string& last_column);
    void head_lines(std::vector<std::string>& lines, const StornoPosition& p);
    void round_line(std::vector<std::string>& lines);
    void tail_lines(std::vector<std::string>& lines) const;
    void end_of_ticket();

    Context& ctx_;
    Printer& printer_;
    KitchenTickets& kitchen_;
};

}  // namespace tl
