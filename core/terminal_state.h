// The card terminal's link state: the fields of the card terminal window
// (TForm41) under their form names, which carry a job's parameters and the
// last transaction's results from one job to the next, the print buffer of
// the terminal printer, the views of the window, and the link's private
// state. The window only shows this record; the link and the card payment
// flow change it.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace tl {

struct TerminalState {
    // The window exists: it is created by the first job, the first line for
    // the terminal printer or the console's "D", and lives until the end.
    bool created = false;

    std::string Edit1;            // "IP-Adresse EC-Gerät"
    std::string Edit2 = "5577";   // "Port EC-Gerät"
    std::string Edit3 = "1,00";   // "Zahlungsbetrag"
    std::string Edit11 = "0";     // "Belegnr"
    std::string Edit12 = "0";     // "Splittnr"
    std::string Edit7 = "1";      // job kind beside "start_job:"
    std::string Edit4;            // "Trace-Number:"
    std::string Edit5;            // "Card-Type:"
    std::string Edit6;            // "Beleg-Nr."
    std::string Edit8;            // "Trinkgeld:"
    std::string Edit10;           // "Result:"
    std::string Edit9;            // hex text of the service send
    bool CheckBox2 = false;       // "Kasse druckt Kundenbeleg"
    bool CheckBox1 = false;       // "logbuch aktiv"

    std::deque<std::string> druckpuffer;  // tab "Bontext"
    std::vector<std::string> Memo1;       // tab "Trace"
    std::vector<std::string> Memo3;       // tab "Belege", first print-text block
    std::vector<std::string> Memo4;       // tab "Belege", second print-text block
    std::vector<std::string> Memo2 = {"Memo2"};  // tab "Sonderfunktionen"

    std::string job_kind;
    std::string follow_up_kind;
    int receipt_block_count = 0;
    std::string current_print_line;

    // The last payment (job kind "1") the till started: amount text,
    // receipt and split. The repeat of the amount and the completion of a
    // payment use these, so a bill printed on the terminal in between
    // (which writes 0,00, receipt 0, split 0 into the fields) changes
    // neither what is charged nor which receipt is re-labelled.
    std::string payment_amount;
    long long payment_receipt = 0;
    long long payment_split = 0;

    // The link: a connection is open or being opened.
    bool connected = false;
};

}  // namespace tl
