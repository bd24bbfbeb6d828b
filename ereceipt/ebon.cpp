/*
 * Turns the finished e-receipt page into a PDF and a QR image, keeps copies per e-receipt key, and
 * uploads them over SFTP on a worker thread. finish() writes the files and calls queue_upload(),
 * which pushes a Job under mutex_ and wakes run_uploads(); the thread uploads and appends a Done.
 * poll() lets watch() cut a stalled call, drains done_ through collect(), which marks the receipt
 * done in the database or schedules a retry, and requeues entries that are due. run_uploads never
 * touches pending_; jobs_, done_, running_, call_socket_, call_started_, cut_ and stop_ are read
 * and written under mutex_.
 */
#include "ereceipt/ebon.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/format.h"
#include "db/database.h"
#include "ereceipt/qr_image.h"

namespace tl {

namespace fs = std::filesystem;

// thread_ is declared last, so the thread starts only after mutex_, wake_ and both queues exist.
Ebon::Ebon(Context& ctx) : ctx_(ctx), thread_([this] { run_uploads(); }) {}

// stop_ is set and the queue emptied under the lock, so the thread returns instead of taking
// another job; an upload already running is not cut, so join() waits for it, and the dropped jobs'
// files stay in ebon/<key>/ for find_left_over() after a restart.
Ebon::~Ebon() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

// Only differences and comparisons with next_try matter; e.g. day 2 at 01:00:05 gives 2*86400 +
// 3600 + 5 = 176405.
long long Ebon::now_seconds() const {
    const DateTime t = ctx_.clock.now();
    return to_day_number(t.date) * 86400LL + t.hour * 3600 + t.minute * 60 + t.second;
}

// E.g. key 7 gives workdir/ebon/7.
fs::path Ebon::folder(long long ebon_key) const { return ctx_.workdir / "ebon" / std::to_string(ebon_key); }

// The web base address ends with "/"; one without it gets it, and the trace
// says so once.
std::optional<std::string> Ebon::web_base() {
    std::string base = ctx_.config.get("ebon.web_base");
    // No base: finish() keeps only ebon/re.pdf and find_left_over() stops scanning.
    if (base.empty()) return std::nullopt;
    if (base.back() != '/') {
        if (!web_base_reported_) ctx_.meldung("E-Bon: ebon.web_base endet nicht mit \"/\", \"/\" angehängt");
        web_base_reported_ = true;
        base += '/';
    }
    return base;
}

SftpEndpoint Ebon::endpoint() const {
    SftpEndpoint e;
    e.host = ctx_.config.get("ebon.sftp_host");
    // A missing or non-numeric port falls back to 22.
    e.port = static_cast<int>(parse_integer(ctx_.config.get("ebon.sftp_port", "22")).value_or(22));
    e.user = ctx_.config.get("ebon.sftp_user");
    e.password = ctx_.config.get("ebon.sftp_password");
    e.known_hosts = ctx_.workdir / "known_hosts";
    return e;
}

// True only when open, write and close all succeed; otherwise one trace line with the path
// relative to workdir.
bool Ebon::write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (out) return true;
    const int err = errno;
    ctx_.meldung("E-Bon: " + file.lexically_relative(ctx_.workdir).string() + " nicht geschrieben: " + std::strerror(err));
    return false;
}

void Ebon::finish() {
    // Nothing was printed: no files, no upload.
    if (!page_.has_document()) return;
    const std::string pdf = page_.finish();
    const auto& d = ctx_.dispatch;
    const auto& till = ctx_.till;

    std::error_code ec;
    fs::create_directory(ctx_.workdir / "ebon", ec);
    if (ec) {
        ctx_.meldung("E-Bon: Ordner ebon nicht angelegt: " + ec.message());
        return;
    }
    // re.pdf is written before the checks below, so a receipt without key, server or web base
    // still leaves a local PDF.
    if (!write_file(ctx_.workdir / "ebon" / "re.pdf", pdf)) return;

    if (d.ebon_key <= 0) {
        ctx_.meldung("E-Bon: kein gültiger E-Bon-Schlüssel (" + std::to_string(d.ebon_key) +
                     "), E-Bon bleibt in ebon/re.pdf");
        return;
    }
    if (endpoint().host.empty()) {
        ctx_.meldung("E-Bon: kein SFTP-Server (ebon.sftp_host in tablinker.conf), E-Bon bleibt in ebon/re.pdf");
        return;
    }
    const auto base = web_base();
    if (!base) {
        ctx_.meldung("E-Bon: keine Web-Adresse (ebon.web_base in tablinker.conf), E-Bon bleibt in ebon/re.pdf");
        return;
    }
    // E.g. key 7, receipt 1234, split 0 give files under ebon/7/ and the web address the QR image
    // holds.
    const EbonNames names = ebon_names(d.ebon_key, till.bill_receipt_no, till.bill_split_no, *base);
    if (!save_ebon_qr(names.web_address, ctx_.workdir / "ebon" / "qr.jpg")) {
        ctx_.meldung("E-Bon: ebon/qr.jpg nicht geschrieben");
        return;
    }

    // The receipt's own copies, kept until the upload has succeeded.
    const fs::path own = folder(d.ebon_key);
    fs::create_directories(own, ec);
    if (ec) {
        ctx_.meldung("E-Bon: Ordner " + own.lexically_relative(ctx_.workdir).string() + " nicht angelegt: " + ec.message());
        return;
    }
    if (!write_file(own / names.pdf_name, pdf)) return;
    // The QR image just written is copied, not drawn again.
    fs::copy_file(ctx_.workdir / "ebon" / "qr.jpg", own / names.image_name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        ctx_.meldung("E-Bon: " + (own / names.image_name).lexically_relative(ctx_.workdir).string() +
                     " nicht geschrieben: " + ec.message());
        return;
    }
    // The same receipt made again replaces its files; an upload of the
    // earlier ones still running counts for it as well.
    Entry& entry = pending_[names.base];
    // The fresh Entry resets attempts, given_up and next_try but keeps in_flight: with one upload
    // out, in_flight becomes 2 after queue_upload, and collect() ignores the first Done.
    const int in_flight = entry.in_flight;
    entry = Entry{names};
    entry.in_flight = in_flight;
    // Queued at once, whatever next_try was.
    queue_upload(entry);
}

void Ebon::queue_upload(Entry& entry) {
    const fs::path own = folder(entry.names.ebon_key);
    // The endpoint is read now, so a changed configuration applies from the next attempt; each
    // file maps the local copy to the remote folder plus the same name.
    Job job{entry.names.base, endpoint(),
            {{own / entry.names.pdf_name, entry.names.remote_folder + entry.names.pdf_name},
             {own / entry.names.image_name, entry.names.remote_folder + entry.names.image_name}}};
    ++entry.in_flight;
    ++entry.attempts;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Ebon::run_uploads() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate covers a notify sent before the wait and spurious wake-ups; stop_ is
        // checked first, so queued jobs are abandoned at shutdown.
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted before unlocking, so idle() never sees an empty queue and no running job while
        // one is taken.
        ++running_;
        lock.unlock();
        // The callback records the socket and the start time under the mutex, so watch() can
        // measure how long the current call has waited.
        SftpResult result = upload_files(job.endpoint, job.files, [this](int socket) {
            std::lock_guard guard(mutex_);
            call_socket_ = socket;
            call_started_ = std::chrono::steady_clock::now();
        });
        lock.lock();
        if (cut_) {
            // Said before the library's text of the call that was cut.
            const auto at = result.trace.empty() ? result.trace.end() : result.trace.end() - 1;
            result.trace.insert(at, "E-Bon: SFTP-Server antwortet seit " + std::to_string(kSftpIdleTimeoutSeconds) +
                                        " s nicht, Verbindung getrennt");
            cut_ = false;
        }
        // running_ drops and the Done appears in one locked step.
        --running_;
        done_.push_back({job.base, std::move(result)});
    }
}

bool Ebon::idle() const {
    std::lock_guard lock(mutex_);
    // done_ is not looked at: returned results may still wait for poll().
    return jobs_.empty() && running_ == 0;
}

void Ebon::watch() {
    std::lock_guard lock(mutex_);
    if (call_socket_ < 0) return;
    if (std::chrono::steady_clock::now() - call_started_ <= std::chrono::seconds(kSftpIdleTimeoutSeconds)) return;
    ::shutdown(call_socket_, SHUT_RDWR);
    call_socket_ = -1;
    cut_ = true;
}

void Ebon::poll() {
    // watch() runs before the unit-of-work check, so a stalled call is cut even while a dialog is
    // up.
    watch();
    // A console operation holds its unit of work open (a dialog is up): the
    // hand-shake row waits, as the job queue does, rather than joining a
    // unit that may still be undone.
    if (ctx_.db.in_unit_of_work()) return;
    // Done once, after the first poll that is outside a unit of work; scanned_ is set even when
    // the scan stops early.
    if (!scanned_) find_left_over();
    for (;;) {
        // Results are taken one at a time so collect(), which may write to the database, runs
        // without the mutex.
        std::optional<Done> done;
        {
            std::lock_guard lock(mutex_);
            if (done_.empty()) break;
            done = std::move(done_.front());
            done_.pop_front();
        }
        collect(*done);
    }
    const long long now = now_seconds();
    // queue_upload() only changes the entry, not the map, so iterating stays valid; entries found
    // by the scan have next_try 0 and go at once.
    for (auto& [base, entry] : pending_)
        if (entry.in_flight == 0 && !entry.given_up && entry.next_try <= now) queue_upload(entry);
}

void Ebon::collect(const Done& done) {
    // Trace lines are shown even when the entry is already gone.
    for (const auto& line : done.result.trace) ctx_.meldung(line);
    auto it = pending_.find(done.base);
    if (it == pending_.end()) return;
    Entry& entry = it->second;
    // The receipt made again while this upload was out: the upload of its
    // newer files decides.
    if (--entry.in_flight > 0) return;
    if (done.result.uploaded) {
        mark_done(entry);
        return;
    }
    // With the defaults, 60 s apart and 1440 attempts, retries span a day.
    entry.next_try = now_seconds() + retry_seconds;
    if (entry.attempts < max_attempts) return;
    entry.given_up = true;
    ctx_.meldung("E-Bon " + entry.names.key + " nach " + std::to_string(entry.attempts) +
                 " Versuchen nicht hochgeladen, bleibt in " +
                 folder(entry.names.ebon_key).lexically_relative(ctx_.workdir).string());
}

// Both files are on the server: the guest may be told so.
void Ebon::mark_done(const Entry& entry) {
    // The inner commit only notes the work; unit.commit() makes the real commit when outermost,
    // and an exception leaves through the unit's rollback.
    ctx_.meldung("E-Bon fertig");
    const EbonNames& n = entry.names;
    try {
        db::UnitOfWork unit(ctx_.db);
        ctx_.db.execute(
            "update ebonready set status = '+' where lizenznr = :lizenznr "
            " and belegnr = :belegnr and splittnr = :splittnr ",
            {{"lizenznr", std::to_string(n.ebon_key)}, {"belegnr", n.receipt_no}, {"splittnr", n.split_no}});
        ctx_.db.commit();
        unit.commit();
    } catch (const std::exception& e) {
        // The row is written by the next upload of the same files.
        ctx_.meldung(std::string("E-Bon: ebonready nicht gesetzt: ") + e.what());
        // in_flight is 0 here, so poll() uploads both files again at next_try, which also counts
        // as an attempt.
        pending_[n.base].next_try = now_seconds() + retry_seconds;
        return;
    }
    std::error_code ec;
    // Removal errors are ignored; erase comes last because n refers into the erased entry.
    fs::remove(folder(n.ebon_key) / n.pdf_name, ec);
    fs::remove(folder(n.ebon_key) / n.image_name, ec);
    pending_.erase(n.base);
}

// Accepts ebon/<dir>/<base>.pdf only when the base decodes to a key whose e-receipt key is the
// folder's name, its .jpg exists and it is not pending yet; files given up in an earlier run come
// back with attempts at 0, and a missing web base ends the scan.
void Ebon::find_left_over() {
    scanned_ = true;
    if (endpoint().host.empty()) return;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(ctx_.workdir / "ebon", ec)) {
        if (!dir.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(dir.path(), ec)) {
            if (file.path().extension() != ".pdf") continue;
            const std::string base = file.path().stem().string();
            const auto key = parse_ebon_base(base);
            if (!key || dir.path().filename() != std::to_string(key->ebon_key)) continue;
            if (!fs::exists(dir.path() / (base + ".jpg")) || pending_.count(base)) continue;
            const auto web = web_base();
            if (!web) return;
            pending_[base] = Entry{ebon_names(key->ebon_key, key->receipt_no, key->split_no, *web)};
        }
    }
}

}  // namespace tl
