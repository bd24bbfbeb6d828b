#include "jobs/job_queue.h"

#include <fstream>
#include <optional>
#include <string_view>

#include "core/format.h"
#include "core/scoped_value.h"
#include "db/database.h"
#include "ledger/log_book.h"

namespace tl {

namespace {

// Commands that always select their table afresh.
bool selects_afresh(char command) {
    return command != 0 && std::string_view("RACGHIBMQZ").find(command) != std::string_view::npos;
}

// Group commit. Every commit waits for the disk; bookings that follow each
// other in a batch are committed together, up to kCommitGroup jobs. Only
// the commands that do nothing but write the database join a group (D, F,
// L, T): a job that prints, pays or signs commits its group first and is
// committed on its own, so that a crash never makes it run again after its
// paper came out. A crash or a lost connection inside a group leaves all of
// its jobs in the queue, none booked; a job that fails or meets a held row
// is undone to its savepoint alone and ends the group, keeping the jobs
// before it.
constexpr int kCommitGroup = 20;

bool in_commit_group(char command) { return command != 0 && std::string_view("DFLT").find(command) != std::string_view::npos; }

// An error text as the message box and the trace show it: a job's error may
// quote a field of any length.
std::string shortened(const std::string& text) {
    constexpr size_t kShown = 300;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// Puts the queue's records into the context for the time of a batch and the
// console's back at its end, whatever way the batch ends. Nothing a job
// changes reaches the window while they are swapped.
class JobRecords {
public:
    JobRecords(Context& ctx, TillState& till, ConsoleFields& fields) : ctx_(ctx), till_(till), fields_(fields) {
        swap();
        std::swap(changed_, ctx_.hooks.changed);
    }
    ~JobRecords() {
        swap();
        std::swap(changed_, ctx_.hooks.changed);
    }
    JobRecords(const JobRecords&) = delete;
    JobRecords& operator=(const JobRecords&) = delete;

private:
    void swap() {
        std::swap(ctx_.till, till_);
        std::swap(ctx_.fields, fields_);
    }
    Context& ctx_;
    TillState& till_;
    ConsoleFields& fields_;
    std::function<void()> changed_;
};

}  // namespace

void JobQueue::poll() {
    // A console operation waiting in a dialog holds its unit of work open; a
    // job run now would be committed only with it. The next tick runs it.
    if (busy_ || ctx_.db.in_unit_of_work()) return;
    const ScopedValue busy(busy_, true);

    if (!ensure_connection()) return;
    if (!primed_) {
        // The jobs book with the station's VAT preset until a table or an
        // article chooses another class, as the console does.
        till_.vat_class = ctx_.till.vat_class;
        till_.vat_letter = ctx_.till.vat_letter;
        till_.vat_rate = ctx_.till.vat_rate;
        primed_ = true;
    }
    std::set<long long> tables;
    {
        JobRecords records(ctx_, till_, fields_);
        run_batch(tables);
    }
    if (!tables.empty() && on_batch_end) on_batch_end(tables);
}

void JobQueue::run_batch(std::set<long long>& tables) {
    try {
        booking_.update_business_date();
        const db::Rows batch = ctx_.db.query("select * from netjob order by jobid ");
        // Consecutive bookings share one commit; each job is a savepoint of
        // the group, so it is kept or undone whole on its own.
        std::optional<db::UnitOfWork> group;
        int grouped = 0;
        const auto commit_group = [&] {
            if (group) group->commit();
            group.reset();
            grouped = 0;
        };
        for (const auto& row : batch) {
            const std::string puffer = row.text("puffer");
            if (!in_commit_group(Message::split(puffer).command()))
                commit_group();
            else if (!group)
                group.emplace(ctx_.db);
            const Outcome outcome = run_job(row.integer("jobid"), puffer);
            if (ctx_.till.table_no != 0) tables.insert(ctx_.till.table_no);
            if (outcome != Outcome::done || ++grouped == kCommitGroup) commit_group();
            if (outcome == Outcome::locked || outcome == Outcome::disconnected) break;
        }
        commit_group();
    } catch (const db::Error& e) {
        if (e.connection_lost()) {
            reconnect_ = true;
            ctx_.meldung("Datenbankverbindung unterbrochen: " + std::string(e.what()));
            return;
        }
        ctx_.meldung("Fehler beim Lesen der Auftragsliste: " + std::string(e.what()));
    } catch (const std::exception& e) {
        ctx_.dialogs.notify(e.what());
        ctx_.meldung("Fehler beim Lesen der Auftragsliste: " + std::string(e.what()));
    }
    end_transaction();
}

void JobQueue::end_transaction() {
    // An idle server holds no transaction from one poll to the next: one left
    // open would hold the oldest snapshot of the whole database.
    try {
        ctx_.db.commit();
    } catch (const db::Error& e) {
        if (e.connection_lost()) reconnect_ = true;
    }
}

bool JobQueue::ensure_connection() {
    if (!reconnect_ && ctx_.db.is_open()) return true;
    try {
        ctx_.db.reconnect();
    } catch (const db::Error& e) {
        // One line now and then, not one per second while the server is down.
        if (reconnect_attempts_++ % 30 == 0) ctx_.meldung("Datenbankverbindung fehlgeschlagen: " + std::string(e.what()));
        return false;
    }
    reconnect_ = false;
    reconnect_attempts_ = 0;
    till_.selection_failed = true;
    ctx_.meldung("Datenbankverbindung wiederhergestellt");
    return true;
}

JobQueue::Outcome JobQueue::run_job(std::int64_t jobid, const std::string& puffer) {
    const std::string id = std::to_string(jobid);
    try {
        db::UnitOfWork unit(ctx_.db);
        execute(puffer);
        delete_job(jobid);
        unit.commit();
        ++jobs_done_;
        if (on_done) on_done(jobid);
        return Outcome::done;
    } catch (const db::Error& e) {
        ctx_.till.selection_failed = true;
        if (e.lock_conflict()) {
            ctx_.meldung("Datensatz gesperrt, Job " + id + " wird wiederholt");
            return Outcome::locked;
        }
        if (e.connection_lost()) {
            reconnect_ = true;
            ctx_.meldung("Datenbankverbindung unterbrochen, Job " + id + " wird wiederholt");
            return Outcome::disconnected;
        }
        report_failure(jobid, puffer, e.what());
        return Outcome::failed;
    } catch (const std::exception& e) {
        ctx_.till.selection_failed = true;
        report_failure(jobid, puffer, e.what());
        return Outcome::failed;
    }
}

void JobQueue::execute(const std::string& puffer) {
    if (trace_messages) ctx_.meldung(puffer);
    if (log_messages) append_logfile(puffer);
    const Message m = Message::split(puffer);
    if (!log_in(m)) return;
    select_table(m);
    if (ctx_.till.selection_failed) return;
    dispatcher_.execute(m);
}

bool JobQueue::log_in(const Message& m) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    const auto number = parse_integer(m.waiter());
    // An empty waiter entry is nobody logged in, never a match.
    if (!f.Edit14.empty() && m.waiter() == f.Edit14 && number && till.waiter_no == *number) return true;

    f.Edit14 = m.waiter();
    tables_.waiter.waiter_enter();
    std::optional<db::Row> row;
    if (number) row = ctx_.db.query_first("select passwort from kellner where kellnernr = :kellnernr ", {{"kellnernr", *number}});
    if (row) {
        f.Edit15 = row->text("passwort");
        tables_.waiter.login();
        if (till.waiter_no == *number) return true;
    } else {
        ctx_.meldung("Kellner " + m.waiter() + "nicht gefunden");
    }
    // Nobody stays logged in: a later job naming this number is checked again
    // and never runs under the waiter logged in before.
    f.Edit14.clear();
    f.Edit15.clear();
    till.waiter_no = 0;
    till.waiter_name.clear();
    till.storno_level = 0;
    return false;
}

void JobQueue::select_table(const Message& m) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    const std::string table = m.table();
    if (f.Edit16 == table && !till.selection_failed && !selects_afresh(m.command())) return;
    till.selection_failed = false;
    f.Edit16 = table;
    if (!parse_integer(table)) {
        ctx_.meldung("ungültige Tischnummer: " + m.field(2));
        f.Edit16 = "1";
        till.selection_failed = true;
    }
    tables_.selection.select_table();
}

void JobQueue::delete_job(std::int64_t jobid) {
    ctx_.db.execute("delete from netjob where jobid = :jobid", {{"jobid", jobid}});
}

// The failure path must not fail in turn: a job that fails on every try and
// stays in the queue stops every tablet behind it. So the job leaves the
// queue first, in a unit of work of its own, and only then is the failure
// written to the log book, cut to the size the database gives its column;
// a log-book row that still cannot be written costs the row, not the queue.
void JobQueue::report_failure(std::int64_t jobid, const std::string& puffer, const std::string& error) {
    const std::string id = std::to_string(jobid);
    const std::string shown = shortened(error);
    ctx_.dialogs.notify(shown);
    try {
        db::UnitOfWork unit(ctx_.db);
        delete_job(jobid);
        unit.commit();
    } catch (const db::Error& e) {
        // The job stays in the queue and fails again on the next poll.
        if (e.connection_lost()) reconnect_ = true;
        ctx_.meldung("Job " + id + " abgebrochen, nicht entfernt: " + shown + " / " + shortened(e.what()));
        return;
    }
    ctx_.meldung("Job " + id + " abgebrochen und entfernt: " + shown);
    try {
        db::UnitOfWork unit(ctx_.db);
        const std::string text = "Fehler in Job " + id + " \"" + puffer + "\": " + error;
        logbuch(ctx_, text);
        unit.commit();
    } catch (const db::Error& e) {
        if (e.connection_lost()) reconnect_ = true;
        ctx_.meldung("Logbuch-Eintrag zu Job " + id + " nicht geschrieben: " + shortened(e.what()));
    }
}

void JobQueue::append_logfile(const std::string& puffer) {
    std::ofstream out(ctx_.workdir / "logfile.txt", std::ios::binary | std::ios::app);
    out << format_datetime(ctx_.clock.now()) << "        " << puffer << "\r\n";
    // A trace file that cannot be written must not cost the order.
    if (!out) ctx_.meldung("logfile.txt kann nicht geschrieben werden");
}

}  // namespace tl
