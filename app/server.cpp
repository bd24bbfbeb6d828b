/*
 * Runs the store server's start-up and end, reloads the station settings and drives the two poll
 * timers over one Context built from the members. start() checks that the attached work is fully
 * wired, reads tablinker.conf, resets the run records, opens the database through connect() and
 * then starts the sibling programs. It goes on to read pda3.ini and oem.txt, writes the start row
 * to the log book and loads the station settings. finish() runs at most once after start() and
 * writes pda3.ini back. reload_station_settings() wraps the dialogs in RepeatGuardDialogs so that
 * an error repeated on later loads goes to the trace instead of a box.
 */
#include "app/server.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "catalogue/catalogue.h"
#include "core/win1252.h"
#include "core/scoped_value.h"
#include "ledger/log_book.h"
#include "ledger/schema_indexes.h"

namespace tl {

namespace {

// Passes a message to the real dialogs unless it is the one shown last;
// a repeat goes to the trace instead.
class RepeatGuardDialogs final : public Dialogs {
public:
    // `last` is the caller's string, so the last message survives after this guard, which lives
    // for a single reload.
    RepeatGuardDialogs(Dialogs& real, Trace& trace, std::string& last) : real_(real), trace_(trace), last_(last) {}
    void message(const std::string& text) override {
        // Set on a repeat too, so the caller knows that an error came up on this load and keeps
        // `last_` instead of clearing it.
        shown_ = true;
        if (text == last_) {
            trace_.meldung(text);
            return;
        }
        last_ = text;
        real_.message(text);
    }
    // Only message() is filtered; input and confirm always reach the real dialogs.
    std::optional<std::string> input(const std::string& title, const std::string& prompt,
                                     const std::string& preset) override {
        return real_.input(title, prompt, preset);
    }
    bool confirm(const std::string& text, bool default_answer) override { return real_.confirm(text, default_answer); }
    bool shown() const { return shown_; }

private:
    Dialogs& real_;
    Trace& trace_;
    std::string& last_;
    bool shown_ = false;
};

}  // namespace

// Members are initialised in their declaration order, and ctx_ is declared after everything it
// refers to, so each of them exists when ctx_ is built.
Server::Server(std::filesystem::path workdir, const Clock& clock, Dialogs& dialogs)
    : workdir_(std::move(workdir)),
      clock_(clock),
      dialogs_(dialogs),
      records_(clock),
      ctx_(db_, clock_, dialogs_, records_, workdir_) {}

Server::StartResult Server::start() {
    // The unwired check runs before any file or database is touched; the program ends with exit
    // code 1.
    if (const auto missing = work_ ? work_->unwired() : std::vector<std::string>{}; !missing.empty()) {
        dialogs_.message(unwired_message(missing));
        return {true, 1};
    }
    try {
        // Unknown keys and lines without a key are only traced; start-up goes on.
        records_.config = load_config((workdir_ / "tablinker.conf").string(), known_config_keys());
        for (const auto& key : records_.config.unknown_keys) records_.trace.meldung("tablinker.conf: unbekannter Schlüssel " + key);
        for (const auto& line : records_.config.bad_lines) records_.trace.meldung("tablinker.conf: Zeile ohne Schlüssel=Wert: " + line);

        // Any earlier connection is closed before the login changes; "masterkey" is used when
        // tablinker.conf has no db.password.
        db_.close();
        db_.set_login({"SYSDBA", records_.config.get("db.password", "masterkey")});

        // Each start begins from default run records, and TSE stays off unless the tse table turns
        // it on below.
        records_.till = TillState{};
        records_.fields = ConsoleFields{};
        records_.dispatch = DispatcherState{};
        records_.settings.tse_active = false;

        // The failure messages of the database step are catalogue texts, so
        // the language is set before it.
        set_catalogue_language(1);

        export_folder_ = (workdir_ / "Daten_Tablet").string();
        host_addresses_ = host_ipv4_addresses();
        // The temporary stream truncates logfile.txt to empty and closes it again at the end of
        // the statement.
        std::ofstream(workdir_ / "logfile.txt", std::ios::binary | std::ios::trunc);

        if (const StartResult r = connect(); r.ended) return r;
        // What the server writes is measured against the columns of this
        // database, which the main till created, not against our schema.
        db_.column_sizes();
        for (const auto& line : add_missing_indexes(db_)) records_.trace.meldung(line);

        // Only the exact text "1" in tse_aktiv starts signhost; netrelay is started whatever that
        // row holds.
        if (const auto tse = db_.query_first("select * from tse"); tse && tse->text("tse_aktiv") == "1") {
            records_.settings.tse_active = true;
            start_sibling(workdir_, "signhost");
        }
        start_sibling(workdir_, "netrelay");

        records_.fields.customer_caption.clear();
        started_ = true;

        // A missing pda3.ini keeps the default options; a missing oem.txt keeps the titles built
        // from kWindowTitle.
        if (const auto pda3 = read_text_lines(workdir_ / "pda3.ini")) options = read_console_options(*pda3);
        if (const auto oem = read_text_lines(workdir_ / "oem.txt")) {
            window_title_ = line_at(*oem, 1);
            title_label_ = window_title_ + " PDA-Server";
        }
        logbuch(ctx_, std::string("Start PDA-Server Version ") + kServerVersion);
        reload_station_settings();
    } catch (const std::exception& e) {
        // A failed step here does not end the program: started_ is set so finish() still runs, the
        // text is shown and start() returns a normal result.
        started_ = true;
        dialogs_.message(e.what());
    }
    return {};
}

// The database named by angebot.db, or the file korvex.fdb of the working
// directory when there is no angebot.db. A database the server cannot open
// ends the program: nothing it does works without one.
Server::StartResult Server::connect() {
    // The default name, used when angebot.db is missing or unreadable.
    std::string name = (workdir_ / "korvex.fdb").string();
    const auto angebot_file = workdir_ / "angebot.db";
    std::error_code ec;
    // The error_code overloads make an unreadable path count as absent instead of throwing.
    if (fs::exists(angebot_file, ec)) {
        const auto angebot = read_text_lines(angebot_file);
        if (!angebot) {
            records_.trace.meldung("angebot.db kann nicht gelesen werden");
        } else {
            // A mode other than "0" or "1" gives an empty name, which the open below turns into a
            // connection failure.
            name = database_name(*angebot, workdir_, fs::exists(workdir_ / "nolocalhost.txt", ec));
            if (local_mode(*angebot)) {
                info_lines_.push_back(" " + catalogue_text(694) + " ");
                if (!fs::exists(workdir_ / "korvex.fdb", ec)) {
                    dialogs_.message(missing_database_message());
                    return {true, 1};
                }
            }
            records_.trace.meldung(name);
        }
    }
    db_.set_name(name);
    try {
        // An empty name takes the same path as a failed open: traced, shown and ended with exit
        // code 1.
        if (name.empty()) throw db::Error("kein Datenbankname");
        db_.open();
    } catch (const db::Error& e) {
        records_.trace.meldung(e.what());
        dialogs_.message(connection_failure_message(name));
        return {true, 1};
    }
    // The callback runs only after a successful open, and only when one is set.
    if (connected) connected();
    return {};
}

void Server::finish() {
    // A second call, or a call after a start that ended early, does nothing.
    if (!started_ || finished_) return;
    finished_ = true;
    if (records_.settings.customer_display && work_) work_->show_display_idle();
    write_console_options(workdir_ / "pda3.ini", options);
    try {
        logbuch(ctx_, std::string("Ende PDA-Server Version ") + kServerVersion);
    } catch (const std::exception& e) {
        dialogs_.message(e.what());
    }
}

const StationLoad& Server::reload_station_settings() {
    RepeatGuardDialogs guard(dialogs_, records_.trace, last_station_error_);
    // A Context over the same members with the guard as its dialogs, so every message from the
    // load passes through the guard; it takes ctx_'s hooks.
    Context ctx(db_, clock_, guard, records_, workdir_);
    ctx.hooks = ctx_.hooks;
    try {
        last_load_ = load_station_settings(ctx);
    } catch (const std::exception& e) {
        // A throwing load leaves a default StationLoad whose error is the exception text.
        last_load_ = StationLoad{};
        last_load_.error = e.what();
        guard.message(e.what());
    }
    // A load with no message forgets the last error. Example: error X in a box, X again goes to
    // the trace, a clean load, then X comes back in a box.
    if (!guard.shown()) last_station_error_.clear();
    // Each problem of the station file is named once, not at every
    // activation; one that went away and comes back is named again.
    for (const auto& p : last_load_.problems) {
        if (std::find(last_station_problems_.begin(), last_station_problems_.end(), p) != last_station_problems_.end())
            continue;
        records_.trace.meldung(p);
        // Also written to stderr, converted from Windows-1252 to UTF-8.
        std::cerr << win1252_to_utf8(p) << std::endl;
    }
    // Replacing the list drops the problems that went away, so they are named again if they
    // return.
    last_station_problems_ = last_load_.problems;
    if (last_load_.captions_set && records_.settings.customer_display && work_) work_->show_display_idle();
    return last_load_;
}

void Server::tick_job_queue() {
    // The job queue opens a lost connection again itself.
    if (!started_ || in_job_poll_ || !work_) return;
    // in_job_poll_ is true while the poll runs, so a tick that arrives from inside it returns at
    // once.
    const ScopedValue busy(in_job_poll_, true);
    work_->poll_job_queue();
}

void Server::tick_service_results() {
    // Unlike the job queue, the service poll is skipped while the database is closed.
    if (!started_ || in_service_poll_ || !work_ || !db_.is_open()) return;
    const ScopedValue busy(in_service_poll_, true);
    work_->poll_service_results();
}

}  // namespace tl
