/*
 * Wraps one Firebird attachment behind Database. SQL with :name markers is turned into positional
 * SQL, prepared once and cached by its text. Each call binds a Params list into an input message
 * whose layout is cached per shape of values. Results come back through an output message coerced
 * at prepare time to a few types (64-bit integer, double, text, timestamp) and are read into Rows
 * that share one column-name list. Every statement runs in one read-committed, no-wait transaction
 * that is started lazily and ended by commit, rollback, close or the outermost UnitOfWork, with
 * nested units done as savepoints. Firebird errors are rethrown as Error with their gds codes
 * sorted into lock conflict, lost connection or other.
 */
#include "db/database.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/firebird_root.h"

namespace db {

using namespace Firebird;

namespace {

// The master interface is fetched once, on first use; a function-local static is initialised only
// once even with concurrent callers, and ensure_firebird_root runs before the client library is
// first asked.
IMaster* master() {
    static IMaster* m = [] {
        ensure_firebird_root();
        return fb_get_master_interface();
    }();
    return m;
}

// Used for parameter names and column aliases, so both are matched without regard to case.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Returns the kind of the first code that falls into one of the two groups; a status with no such
// code is other. Lock and update conflicts surface at once because transactions are started with
// nowait.
Error::Kind classify(const std::vector<long>& codes) {
    for (long c : codes) {
        switch (c) {
            case isc_lock_conflict:
            case isc_deadlock:
            case isc_update_conflict:
                return Error::Kind::lock_conflict;
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_conn_lost:
            case isc_lost_db_connection:
            case isc_att_shutdown:
            case isc_shutdown:
            case isc_bad_db_handle:
                return Error::Kind::connection_lost;
            default:
                break;
        }
    }
    return Error::Kind::other;
}

// Formats the status as one line and collects every gds code: the error vector is walked as
// tag/value pairs up to isc_arg_end, keeping the value after each isc_arg_gds tag so callers can
// test has_code. The context, mostly the SQL, is appended in brackets.
[[noreturn]] void rethrow(const FbException& e, std::string_view context) {
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    std::vector<long> codes;
    const intptr_t* v = e.getStatus()->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t tag = v[0];
        if (tag == isc_arg_gds) codes.push_back(static_cast<long>(v[1]));
        v += 2;
    }
    std::string msg = buf;
    for (char& c : msg)
        if (c == '\n') c = ' ';
    if (!context.empty()) msg += " [" + std::string(context) + "]";
    throw Error(msg, classify(codes), codes);
}

// Status wrapper that throws on errors; one per call site keeps it simple.
struct Status {
    IStatus* raw;
    ThrowStatusWrapper w;
    Status() : raw(master()->getStatus()), w(raw) {}
    ~Status() { w.dispose(); }
    // Overloading unary & lets call sites write &st where Firebird expects a status wrapper, so
    // every failing call throws FbException; the status is disposed when st leaves scope.
    ThrowStatusWrapper* operator&() { return &w; }
};

// Holds user, password, WIN1252 as the connection character set and SQL dialect 1; only when
// creating are the database default character set and an 8192-byte page size added. The buffer is
// copied out before the builder is disposed, so the bytes outlive it.
std::vector<unsigned char> build_dpb(const Login& login, bool create) {
    Status st;
    IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, login.user.c_str());
    dpb->insertString(&st, isc_dpb_password, login.password.c_str());
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 1);
    if (create) {
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
    }
    const unsigned char* b = dpb->getBuffer(&st);
    std::vector<unsigned char> out(b, b + dpb->getBufferLength(&st));
    dpb->dispose();
    return out;
}

// ISC_DATE counts days since 1858-11-17; ISC_TIME tenths of milliseconds.
tl::DateTime decode_timestamp(const ISC_TIMESTAMP& ts) {
    tl::DateTime t;
    t.date = tl::from_day_number(static_cast<int>(ts.timestamp_date));
    // Fractions of a second are dropped: a time of 452345678 gives 45234 s, that is 12:33:54.
    unsigned secs = ts.timestamp_time / 10000;
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

ISC_TIMESTAMP encode_timestamp(const tl::DateTime& t) {
    ISC_TIMESTAMP ts;
    ts.timestamp_date = tl::to_day_number(t.date);
    // A whole-second time goes back as seconds times 10000, so 12:33:54 becomes 452340000.
    ts.timestamp_time = static_cast<ISC_TIME>(tl::seconds_of_day(t)) * 10000;
    return ts;
}

// Only CHAR and VARCHAR count as text here; this decides whether a blank string becomes NULL and
// whether a text parameter gets character set 0.
bool is_text_type(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }

}  // namespace

// Searches all collected codes, not only the one that decided the kind.
bool Error::has_code(long code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

// Replaces each :name marker with ? and lists the lower-cased names in marker order, so a name
// used twice appears twice. Quoted strings and identifiers (a doubled quote is an escape), line
// comments and block comments are copied unchanged, so a colon inside them is no marker; an
// unclosed quote or comment runs to the end. For example, "where a = :A and b = ':x'" becomes
// "where a = ? and b = ':x'" with names {"a"}.
PositionalSql to_positional(std::string_view sql) {
    PositionalSql out;
    out.sql.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    if (j + 1 < sql.size() && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, sql.size());
            out.sql.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            j = j == std::string_view::npos ? sql.size() : j;
            out.sql.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            j = j == std::string_view::npos ? sql.size() : j + 2;
            out.sql.append(sql.substr(i, j - i));
            i = j;
        } else if (c == ':' && i + 1 < sql.size() && is_name_char(sql[i + 1])) {
            size_t j = i + 1;
            while (j < sql.size() && is_name_char(sql[j])) ++j;
            out.names.push_back(lower(sql.substr(i + 1, j - i - 1)));
            out.sql += '?';
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

struct Database::Impl {
    IAttachment* att = nullptr;
    // The transaction of the current unit of work; none between units. The
    // next statement starts one with the parameters in `tpb`.
    ITransaction* tra = nullptr;
    // Built once by open and used for every transaction start.
    std::vector<unsigned char> tpb;

    // Drops the handle without ending the transaction (a lost attachment).
    void drop_transaction() noexcept {
        if (!tra) return;
        try { tra->release(); } catch (...) {}
        tra = nullptr;
    }
};

// Where one value lies in a message buffer, read once from the metadata
// when a statement is prepared: reading a row then asks the metadata
// nothing.
struct Slot {
    // The type has its nullable bit cleared; offset and null_offset point at the value and at its
    // two-byte null indicator; length is the value's size in the message, which bounds CHAR
    // padding when reading.
    unsigned type = 0;
    unsigned offset = 0;
    unsigned null_offset = 0;
    unsigned length = 0;
};

// An input message of one shape (the kinds and text sizes of the values
// handed over), described once and reused by every execution of that shape.
struct InputShape {
    // Owned by the shape and released in Prepared's destructor; length is the size of the whole
    // input message.
    IMessageMetadata* meta = nullptr;
    std::vector<Slot> slots;
    unsigned length = 0;
};

struct Database::Prepared {
    IStatement* stmt = nullptr;
    IMessageMetadata* out = nullptr;   // coerced for reading
    std::vector<std::string> names;    // parameter names by position
    // The declared types decide whether a blank text becomes NULL and whether a text is sent with
    // character set 0.
    std::vector<unsigned> declared;    // parameter types as declared
    std::vector<Slot> columns_at;      // where each column lies in `out`
    unsigned out_length = 0;
    // Shared with every Row of a query, so rows carry their column names without copying them.
    std::shared_ptr<const std::vector<std::string>> columns;
    // Keyed by shape_key, so each combination of value kinds and text rooms is described only
    // once.
    std::map<std::string, InputShape, std::less<>> shapes;
    bool is_select = false;
    std::string sql;

    // Releases the input descriptions and the output metadata before the statement they were made
    // for.
    ~Prepared() {
        for (auto& [key, shape] : shapes)
            if (shape.meta) shape.meta->release();
        if (out) out->release();
        if (stmt) stmt->release();
    }
};

Database::Database() : impl_(std::make_unique<Impl>()) {}

Database::~Database() { close(); }

bool Database::is_open() const { return impl_->att != nullptr; }

// Does nothing when already attached. After attaching it builds the transaction parameters once:
// read-write, read committed with record versions and nowait, so a lock conflict fails at once
// instead of waiting. Any failure closes what was opened and throws Error naming the database.
void Database::open() {
    if (is_open()) return;
    try {
        Status st;
        auto dpb = build_dpb(login_, false);
        IProvider* prov = master()->getDispatcher();
        impl_->att = prov->attachDatabase(&st, name_.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
        // The provider is only needed to attach and is released right after.
        prov->release();

        IXpbBuilder* tpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        const unsigned char* b = tpb->getBuffer(&st);
        impl_->tpb.assign(b, b + tpb->getBufferLength(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        close();
        rethrow(e, "Datenbank " + name_);
    }
}

// Clearing cache_ destroys every Prepared and so releases its statement; the column sizes are
// dropped too and are read again on next use.
void Database::release_statements() noexcept {
    cache_.clear();
    column_sizes_.reset();
}

const ColumnSizes& Database::column_sizes() {
    if (!column_sizes_) column_sizes_ = ColumnSizes::read(*this);
    return *column_sizes_;
}

// Statements are released before the attachment goes. A pending transaction is committed, rolled
// back if the commit fails, and only dropped if both fail; a failed detach still releases the
// handle. Nothing escapes, so this can run from the destructor, and the unit depth returns to 0.
void Database::close() noexcept {
    release_statements();
    Status st;
    if (impl_->tra) {
        // A successful commit or rollback releases the handle itself.
        try {
            impl_->tra->commit(&st);
            impl_->tra = nullptr;
        } catch (...) {
            try {
                impl_->tra->rollback(&st);
                impl_->tra = nullptr;
            } catch (...) {}
        }
        impl_->drop_transaction();
    }
    if (impl_->att) {
        try { impl_->att->detach(&st); } catch (...) {
            try { impl_->att->release(); } catch (...) {}
        }
        impl_->att = nullptr;
    }
    unit_depth_ = 0;
}

// att is cleared before open(), which would otherwise return at once; the old handles are released
// without commit or detach.
void Database::reconnect() {
    // A lost attachment cannot commit or detach cleanly; drop the handles.
    release_statements();
    impl_->drop_transaction();
    if (impl_->att) { impl_->att->release(); impl_->att = nullptr; }
    unit_depth_ = 0;
    open();
}

// Creates the database and detaches right away; it is then used through open() like any other. The
// object's own name and login are left as they are.
void Database::create(const std::string& name, const Login& login) {
    try {
        Status st;
        auto dpb = build_dpb(login, true);
        IProvider* prov = master()->getDispatcher();
        IAttachment* att = prov->createDatabase(&st, name.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
        att->detach(&st);
        prov->release();
    } catch (const FbException& e) {
        rethrow(e, "Datenbank anlegen " + name);
    }
}

// Turning the cache off releases every cached statement at once.
void Database::set_statement_cache(bool on) {
    cache_on_ = on;
    if (!on) release_statements();
}

// Prepares within the current transaction, starting one if none is running, and requires the
// declared parameter count to equal the number of :name markers. The output message is rebuilt so
// reading needs few types: scale-0 integers become 64-bit integers; scaled integers and floats
// become doubles with scale 0, so a NUMERIC(15,2) of 12.50 reads as 12.5; DATE and TIME become
// timestamps and blobs become text. CHAR and VARCHAR stay as declared.
Database::Prepared& Database::prepare(std::string_view sql) {
    if (!is_open()) throw Error("Datenbank ist nicht geöffnet [" + std::string(sql) + "]");
    auto it = cache_.find(sql);
    if (it != cache_.end() && cache_on_) return *it->second;

    auto p = std::make_unique<Prepared>();
    p->sql = std::string(sql);
    PositionalSql pos = to_positional(sql);
    p->names = std::move(pos.names);
    try {
        Status st;
        p->stmt = impl_->att->prepare(&st, transaction(), 0, pos.sql.c_str(), 1, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = p->stmt->getInputMetadata(&st);
        const unsigned params = in->getCount(&st);
        // Clearing bit 0 removes the nullable flag, so the type compares with the SQL_ constants.
        for (unsigned i = 0; i < params; ++i) p->declared.push_back(in->getType(&st, i) & ~1u);
        in->release();
        if (p->declared.size() != p->names.size())
            throw Error("Parameter passen nicht zum SQL [" + std::string(sql) + "]");
        const unsigned type = p->stmt->getType(&st);
        p->is_select = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;

        IMessageMetadata* out = p->stmt->getOutputMetadata(&st);
        const unsigned n = out->getCount(&st);
        auto cols = std::make_shared<std::vector<std::string>>();
        IMetadataBuilder* b = out->getBuilder(&st);
        for (unsigned i = 0; i < n; ++i) {
            // Column names are the lower-cased aliases, so a column aliased TABELLE is found as
            // "tabelle".
            cols->push_back(lower(out->getAlias(&st, i)));
            const unsigned t = out->getType(&st, i) & ~1u;
            const int scale = out->getScale(&st, i);
            if (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) {
                if (scale == 0) {
                    b->setType(&st, i, SQL_INT64);
                    b->setLength(&st, i, sizeof(ISC_INT64));
                } else {
                    b->setType(&st, i, SQL_DOUBLE);
                    b->setLength(&st, i, sizeof(double));
                    b->setScale(&st, i, 0);
                }
            } else if (t == SQL_FLOAT || t == SQL_D_FLOAT || t == SQL_DOUBLE) {
                b->setType(&st, i, SQL_DOUBLE);
                b->setLength(&st, i, sizeof(double));
            } else if (t == SQL_TYPE_DATE || t == SQL_TYPE_TIME) {
                b->setType(&st, i, SQL_TIMESTAMP);
                b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
            } else if (t == SQL_BLOB) {
                // Text blobs are read as text of up to 32 kB.
                b->setType(&st, i, SQL_VARYING);
                b->setLength(&st, i, 32000);
            }
        }
        p->out = b->getMetadata(&st);
        b->release();
        out->release();
        p->columns = std::move(cols);
        p->out_length = p->out->getMessageLength(&st);
        // Offsets are taken from the rebuilt metadata, which is the layout each fetch writes.
        for (unsigned i = 0; i < n; ++i)
            p->columns_at.push_back({p->out->getType(&st, i) & ~1u, p->out->getOffset(&st, i),
                                     p->out->getNullOffset(&st, i), p->out->getLength(&st, i)});
    } catch (const FbException& e) {
        rethrow(e, sql);
    }
    // With the cache off, the single entry for this text is replaced, so at most one statement per
    // text is held. With it on, the text was not found above, so emplace inserts.
    if (!cache_on_) {
        auto& slot = cache_[std::string(sql)];
        slot = std::move(p);
        return *slot;
    }
    auto [ins, ok] = cache_.emplace(std::string(sql), std::move(p));
    return *ins->second;
}

namespace {

// Lengths are compared first, so most names are rejected without lower-casing.
const Value* find_param(const Params& params, const std::string& name) {
    for (const auto& p : params)
        if (p.name.size() == name.size() && lower(p.name) == name) return &p.value;
    return nullptr;
}

// The space a text parameter gets: the next power of two, so that texts of
// similar length share one input shape.
unsigned text_room(size_t size) {
    // For example, 5 gives 16, 20 gives 32 and 100 gives 128. Doubling stops at 16384, and a
    // longer text gets exactly its own size, so 20000 gives 20000.
    unsigned room = 16;
    while (room < size && room < 16384) room *= 2;
    return std::max<unsigned>(room, static_cast<unsigned>(size));
}

// The values for each marker, NULL where a blank text meets a number or date
// parameter; every named parameter must occur in the SQL and every marker
// must have a value.
std::vector<const Value*> bind_values(const std::vector<std::string>& names, const std::vector<unsigned>& declared,
                                      const Params& params, std::string_view sql) {
    // Names that the SQL does not use are refused first, so a misspelt name fails rather than
    // being ignored.
    for (const auto& p : params) {
        const std::string n = lower(p.name);
        if (std::find(names.begin(), names.end(), n) == names.end())
            throw Error("Parameter :" + p.name + " kommt im SQL nicht vor [" + std::string(sql) + "]");
    }
    std::vector<const Value*> values(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const Value* v = find_param(params, names[i]);
        if (!v) throw Error("Parameter :" + names[i] + " hat keinen Wert [" + std::string(sql) + "]");
        const auto* text = std::get_if<std::string>(v);
        const bool blank_non_text = text && text->empty() && !is_text_type(declared[i]);
        // So "" for an integer parameter binds NULL, while "" for a VARCHAR parameter stays an
        // empty string.
        values[i] = std::holds_alternative<Null>(*v) || blank_non_text ? nullptr : v;
    }
    return values;
}

// One letter per value (and the room of a text): values of the same shape
// use the same input message description.
std::string shape_key(const std::vector<const Value*>& values) {
    // An integer, a NULL and a 20-character text give "ins32,"; the comma closes each text room so
    // that adjacent sizes cannot run together.
    std::string key;
    for (const Value* v : values) {
        if (!v) key += 'n';
        else if (std::holds_alternative<std::int64_t>(*v)) key += 'i';
        else if (std::holds_alternative<double>(*v)) key += 'd';
        else if (std::holds_alternative<tl::DateTime>(*v)) key += 't';
        else key += 's' + std::to_string(text_room(std::get<std::string>(*v).size())) + ',';
    }
    return key;
}

// Starts from the statement's declared input metadata and overrides each non-NULL slot with the
// type of the value given, leaving conversion to the declared type to the server. A text gets its
// room as VARCHAR; a text for a non-text parameter also gets character set 0.
InputShape describe_input(IStatement* stmt, const std::vector<unsigned>& declared, const std::vector<const Value*>& values) {
    Status st;
    IMessageMetadata* in = stmt->getInputMetadata(&st);
    IMetadataBuilder* b = in->getBuilder(&st);
    in->release();
    for (unsigned i = 0; i < values.size(); ++i) {
        const Value* v = values[i];
        if (!v) continue;  // NULL: the declared type carries it
        if (std::holds_alternative<std::int64_t>(*v)) {
            b->setType(&st, i, SQL_INT64);
            b->setLength(&st, i, sizeof(ISC_INT64));
            b->setScale(&st, i, 0);
        } else if (std::holds_alternative<double>(*v)) {
            b->setType(&st, i, SQL_DOUBLE);
            b->setLength(&st, i, sizeof(double));
            b->setScale(&st, i, 0);
        } else if (const auto* s = std::get_if<std::string>(v)) {
            b->setType(&st, i, SQL_VARYING);
            b->setLength(&st, i, text_room(s->size()));
            if (!is_text_type(declared[i])) b->setCharSet(&st, i, 0);
        } else if (std::holds_alternative<tl::DateTime>(*v)) {
            b->setType(&st, i, SQL_TIMESTAMP);
            b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
        }
    }
    InputShape shape;
    shape.meta = b->getMetadata(&st);
    b->release();
    shape.length = shape.meta->getMessageLength(&st);
    for (unsigned i = 0; i < values.size(); ++i)
        shape.slots.push_back({shape.meta->getType(&st, i) & ~1u, shape.meta->getOffset(&st, i),
                               shape.meta->getNullOffset(&st, i), shape.meta->getLength(&st, i)});
    return shape;
}

// The buffer is zeroed to the message length, then each slot gets its null flag (-1 for NULL, 0
// otherwise) and its value. A text is written as a two-byte length followed by its bytes, which
// fit because the shape's room is at least the text's size.
void write_values(const InputShape& shape, const std::vector<const Value*>& values, std::vector<unsigned char>& buf) {
    buf.assign(shape.length, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        const Slot& slot = shape.slots[i];
        unsigned char* data = buf.data() + slot.offset;
        const short null_flag = values[i] ? 0 : -1;
        std::memcpy(buf.data() + slot.null_offset, &null_flag, sizeof null_flag);
        const Value* v = values[i];
        if (!v) continue;
        if (const auto* x = std::get_if<std::int64_t>(v)) {
            const ISC_INT64 y = *x;
            std::memcpy(data, &y, sizeof y);
        } else if (const auto* d = std::get_if<double>(v)) {
            std::memcpy(data, d, sizeof *d);
        } else if (const auto* s = std::get_if<std::string>(v)) {
            const auto len = static_cast<unsigned short>(s->size());
            std::memcpy(data, &len, sizeof len);
            std::memcpy(data + sizeof len, s->data(), s->size());
        } else if (const auto* t = std::get_if<tl::DateTime>(v)) {
            const ISC_TIMESTAMP ts = encode_timestamp(*t);
            std::memcpy(data, &ts, sizeof ts);
        }
    }
}

// Only the types coerced in prepare arrive here; a nonzero null flag gives Null, a boolean becomes
// integer 0 or 1, and any other type throws.
Value read_value(const Slot& slot, const unsigned char* buf) {
    short null_flag;
    std::memcpy(&null_flag, buf + slot.null_offset, sizeof null_flag);
    if (null_flag) return Null{};
    const unsigned char* data = buf + slot.offset;
    switch (slot.type) {
        case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, data, sizeof v);
            return static_cast<std::int64_t>(v);
        }
        case SQL_DOUBLE: {
            double v;
            std::memcpy(&v, data, sizeof v);
            return v;
        }
        case SQL_TEXT: {
            // CHAR columns are padded with blanks; their value is without them.
            size_t len = slot.length;
            while (len > 0 && data[len - 1] == ' ') --len;
            return std::string(reinterpret_cast<const char*>(data), len);
        }
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, data, sizeof len);
            return std::string(reinterpret_cast<const char*>(data + sizeof len), len);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, data, sizeof ts);
            return decode_timestamp(ts);
        }
        case SQL_BOOLEAN:
            return static_cast<std::int64_t>(*data ? 1 : 0);
        default:
            throw Error("Spaltentyp " + std::to_string(slot.type) + " wird nicht unterstützt");
    }
}

}  // namespace

// Binds the values, finds or builds the input description for their shape and writes the message
// into buf. The shape stays in the Prepared for later calls with the same value kinds and text
// rooms.
const InputShape& Database::input(Prepared& p, const Params& params, std::vector<unsigned char>& buf) {
    const auto values = bind_values(p.names, p.declared, params, p.sql);
    const std::string key = shape_key(values);
    auto it = p.shapes.find(key);
    if (it == p.shapes.end()) {
        try {
            it = p.shapes.emplace(key, describe_input(p.stmt, p.declared, values)).first;
        } catch (const FbException& e) {
            rethrow(e, p.sql);
        }
    }
    write_values(it->second, values, buf);
    return it->second;
}

// Runs the select in the current transaction, starting one if needed, and reads every row before
// returning; each fetch reuses one buffer, and every Row shares the statement's column list.
// statements_ counts each run.
Rows Database::query(std::string_view sql, const Params& params) {
    Prepared& p = prepare(sql);
    std::vector<unsigned char> in;
    const InputShape& shape = input(p, params, in);
    ++statements_;
    Rows rows;
    try {
        Status st;
        IResultSet* rs = p.stmt->openCursor(&st, transaction(), shape.meta, in.data(), p.out, 0);
        std::vector<unsigned char> buf(p.out_length);
        try {
            while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
                std::vector<Value> vals;
                vals.reserve(p.columns_at.size());
                for (const Slot& slot : p.columns_at) vals.push_back(read_value(slot, buf.data()));
                rows.emplace_back(p.columns, std::move(vals));
            }
            // On success, close ends the result set; on an error the set is released instead and
            // the exception goes on.
            rs->close(&st);
        } catch (...) {
            rs->release();
            throw;
        }
    } catch (const FbException& e) {
        rethrow(e, sql);
    }
    return rows;
}

// All rows are fetched even though only the first is returned.
std::optional<Row> Database::query_first(std::string_view sql, const Params& params) {
    Rows rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// A select handed here is run through query, its rows are dropped and 0 is returned; otherwise the
// result is the number of rows the statement affected. The output buffer takes any values the
// statement returns, which are then discarded.
std::int64_t Database::execute(std::string_view sql, const Params& params) {
    Prepared& p = prepare(sql);
    if (p.is_select) {
        query(sql, params);
        return 0;
    }
    std::vector<unsigned char> in;
    const InputShape& shape = input(p, params, in);
    ++statements_;
    try {
        Status st;
        std::vector<unsigned char> outbuf(p.out_length);
        p.stmt->execute(&st, transaction(), shape.meta, in.data(), p.out, outbuf.data());
        return static_cast<std::int64_t>(p.stmt->getAffectedRecords(&st));
    } catch (const FbException& e) {
        rethrow(e, sql);
    }
}

// The name goes into the SQL text as it stands, not as a parameter. Each call advances the
// generator; a missing row, or a value that is neither integer nor double, gives 0, and a double
// is rounded.
std::int64_t Database::generator(std::string_view generator_name) {
    std::string sql = "select next value for " + std::string(generator_name) + " from rdb$database";
    auto row = query_first(sql);
    // The one column is the generator value (gen_id); Firebird names it itself.
    if (!row || row->values().empty()) return 0;
    const Value& v = row->values().front();
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
    return 0;
}

// Gives 0.0 when no row is found; otherwise the column is read through Row::number.
double Database::scalar(std::string_view sql, const Params& params, std::string_view column) {
    auto row = query_first(sql, params);
    return row ? row->number(column) : 0.0;
}

// Starts the transaction lazily with the parameters built in open; every prepare and statement
// shares it until commit or rollback clears the handle.
ITransaction* Database::transaction() {
    if (impl_->tra) return impl_->tra;
    if (!impl_->att) throw Error("Datenbank ist nicht geöffnet");
    try {
        Status st;
        impl_->tra = impl_->att->startTransaction(&st, static_cast<unsigned>(impl_->tpb.size()), impl_->tpb.data());
    } catch (const FbException& e) {
        rethrow(e, "Transaktion");
    }
    return impl_->tra;
}

// Commits regardless of unit depth, for callers that have already handled depth: end_unit and
// execute_script. On success the handle is cleared and commits_ counted.
void Database::real_commit() {
    if (!impl_->tra) return;
    try {
        Status st;
        impl_->tra->commit(&st);
        impl_->tra = nullptr;
        ++commits_;
    } catch (const FbException& e) {
        // Work that could not be committed is not kept half: undo it, so the
        // next unit does not commit it along with its own.
        end_transaction_undone();
        rethrow(e, "commit");
    }
}

// Never throws: if the rollback fails, the handle is dropped without ending the transaction.
void Database::end_transaction_undone() noexcept {
    if (!impl_->tra) return;
    try {
        Status st;
        impl_->tra->rollback(&st);
        impl_->tra = nullptr;
    } catch (...) {
        impl_->drop_transaction();
    }
}

// Inside a UnitOfWork the commit is left to the outermost unit, so the unit's statements are kept
// or undone together.
void Database::commit() {
    if (unit_depth_ > 0) return;
    real_commit();
}

// Rolls back the whole transaction whatever the unit depth. On failure the handle is dropped
// before rethrowing, so the next statement starts a fresh transaction.
void Database::rollback() {
    if (!impl_->tra) return;
    try {
        Status st;
        impl_->tra->rollback(&st);
        impl_->tra = nullptr;
    } catch (const FbException& e) {
        // The transaction is unusable either way (mostly a lost attachment).
        impl_->drop_transaction();
        rethrow(e, "rollback");
    }
}

// Splits at semicolons outside single quotes, skips line comments to the end of their line, and
// runs and commits each non-blank statement on its own, as DDL must be committed before later
// statements can use it. For example, "create table t (a int); insert into t values (';')" gives
// two statements and keeps the quoted semicolon.
void Database::execute_script(std::string_view script) {
    std::string stmt;
    bool in_quote = false;
    auto flush = [&] {
        auto first = stmt.find_first_not_of(" \t\r\n");
        if (first != std::string::npos) {
            execute(stmt.substr(first));
            real_commit();
        }
        stmt.clear();
    };
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (!in_quote && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            // The loop's increment consumes the newline that ended the comment, so one is added
            // back to keep the lines apart.
            stmt += '\n';
            continue;
        }
        if (c == '\'') in_quote = !in_quote;
        if (c == ';' && !in_quote) {
            flush();
            continue;
        }
        stmt += c;
    }
    flush();
    // DDL changes the metadata the cached statements were prepared against.
    release_statements();
}

// The outermost unit needs no savepoint, since its statements start the transaction and end_unit
// ends it. At depth 1, a new unit sets savepoint tl_unit_1 and the depth becomes 2.
void Database::begin_unit() {
    // An inner unit is a savepoint of the outer one, so it can be undone alone.
    if (unit_depth_ > 0) execute("savepoint tl_unit_" + std::to_string(unit_depth_));
    ++unit_depth_;
}

// Uses the name begin_unit chose: leaving depth 2 goes to 1 and releases, or rolls back to,
// tl_unit_1. Releasing keeps the inner work inside the outer transaction; only the outermost end
// commits or rolls back. With no open unit, nothing happens.
void Database::end_unit(bool keep) {
    if (unit_depth_ == 0) return;
    --unit_depth_;
    if (unit_depth_ > 0) {
        const std::string name = "tl_unit_" + std::to_string(unit_depth_);
        execute(keep ? "release savepoint " + name : "rollback to savepoint " + name);
        return;
    }
    if (keep)
        real_commit();
    else
        rollback();
}

// A unit opened here is ended exactly once: by commit, by rollback, or otherwise rolled back in
// the destructor.
UnitOfWork::UnitOfWork(Database& db) : db_(db) { db_.begin_unit(); }

UnitOfWork::~UnitOfWork() {
    if (done_) return;
    done_ = true;
    // Errors are swallowed because the destructor may run while an exception is unwinding.
    try {
        db_.end_unit(false);
    } catch (...) {
        // A failed rollback leaves nothing to keep; the connection is gone.
    }
}

// done_ is set before ending, so a commit that throws is not followed by a second end in the
// destructor.
void UnitOfWork::commit() {
    if (done_) return;
    done_ = true;
    db_.end_unit(true);
}

void UnitOfWork::rollback() {
    if (done_) return;
    done_ = true;
    db_.end_unit(false);
}

}  // namespace db
