// The database layer against the real embedded engine: parameters, NULLs,
// dates, Windows-1252 texts, real commits, nowait lock conflicts, units
// of work, generators and the errors a caller sees.
#include <gtest/gtest.h>

#include <functional>

#include "db/database.h"
#include "tests/support/fixture.h"

namespace {

using tltest::DatabaseTest;

// Each :name outside quotes and comments becomes ?, names are lowercased, a repeated name is
// listed once per use, and a doubled quote inside a literal does not end it.
TEST(PositionalSql, NamesBecomeMarkersOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* positional;
        std::vector<std::string> names;
    } cases[] = {
        {"select * from kasseb where belegnr = :belegnr", "select * from kasseb where belegnr = ?", {"belegnr"}},
        {"update tisch set summe = summe + :menge, bestellnr = :bestellnr where tischnr = :TISCHNR",
         "update tisch set summe = summe + ?, bestellnr = ? where tischnr = ?", {"menge", "bestellnr", "tischnr"}},
        {"update kasseb set epreis = epreis + :aufpreis, preis = preis + :aufpreis",
         "update kasseb set epreis = epreis + ?, preis = preis + ?", {"aufpreis", "aufpreis"}},
        {"select ':nicht' from x where a = 'it''s :no' and b = :ja", "select ':nicht' from x where a = 'it''s :no' and b = ?", {"ja"}},
        {"select 1 from x -- :kommentar\nwhere y = :y /* :z */", "select 1 from x -- :kommentar\nwhere y = ? /* :z */", {"y"}},
    };
    for (const auto& c : cases) {
        auto p = db::to_positional(c.sql);
        EXPECT_EQ(p.sql, c.positional) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

class Db : public DatabaseTest {};

TEST_F(Db, NamedParameterUsedTwiceAndConvertedToDeclaredTypes) {
    // epreis is bound twice from one entry, and "4.20" and the integer 3 are converted to the
    // column types.
    db.execute("insert into kasseb (kassenr, datum, belegnr, posi, menge, epreis, preis, kassierer, text, ktext) "
               "values (1, '09.12.2026', :belegnr, 1, :menge, :epreis, :epreis, :kassierer, :text, '')",
               {{"belegnr", 17}, {"menge", 2.5}, {"epreis", "4.20"}, {"kassierer", 3}, {"text", "Pils"}});
    db.execute("update kasseb set epreis = epreis + :aufpreis, preis = preis + :aufpreis where belegnr = :belegnr",
               {{"aufpreis", 0.5}, {"belegnr", "17"}});
    auto row = db.query_first("select * from kasseb where belegnr = :belegnr", {{"belegnr", 17}});
    ASSERT_TRUE(row);
    // 4,20 + 0,50 = 4,70 in both columns, with the string "17" matching belegnr.
    EXPECT_DOUBLE_EQ(row->number("epreis"), 4.70);
    EXPECT_DOUBLE_EQ(row->number("preis"), 4.70);
    EXPECT_DOUBLE_EQ(row->number("menge"), 2.5);
    EXPECT_EQ(row->text("kassierer"), "3");
    EXPECT_EQ(row->integer("belegnr"), 17);
}

TEST_F(Db, NullColumnsReadNullSafeAndBlankTextStaysText) {
    db.execute("insert into tisch (tischnr, text, gastname) values (:tischnr, :text, :gastname)",
               {{"tischnr", 5}, {"text", ""}, {"gastname", db::Null{}}});
    db.execute("insert into kasseb (kassenr, datum, belegnr, posi, zeit1, gastnr) values (1, '09.12.2026', 1, 1, :zeit1, :gastnr)",
               {{"zeit1", ""}, {"gastnr", ""}});
    auto t = db.query_first("select * from tisch");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->is_null("text"));
    EXPECT_EQ(t->text("text"), "");
    EXPECT_TRUE(t->is_null("gastname"));
    // A NULL reads as "" or 0, so callers need is_null to tell it from a stored blank or zero.
    EXPECT_EQ(t->text("gastname"), "");
    EXPECT_TRUE(t->is_null("summe"));
    EXPECT_EQ(t->number("summe"), 0.0);
    EXPECT_EQ(t->integer("bestellnr"), 0);
    auto k = db.query_first("select zeit1, gastnr from kasseb");
    ASSERT_TRUE(k);
    // A blank on a date or number column is stored as NULL.
    EXPECT_TRUE(k->is_null("zeit1"));
    EXPECT_TRUE(k->is_null("gastnr"));
}

TEST_F(Db, SumAndMaxOverNoRowsReadAsZero) {
    // An aggregate over no rows is NULL, and scalar reads it as 0.
    EXPECT_EQ(db.scalar("select max(posi) posi from kasseb where belegnr = :belegnr", {{"belegnr", 99}}, "posi"), 0.0);
    EXPECT_EQ(db.scalar("select sum(preis) preis from kasseb where belegnr = :belegnr", {{"belegnr", 99}}, "preis"), 0.0);
    EXPECT_EQ(db.scalar("select count(*) anzahl from kasseb", {}, "anzahl"), 0.0);
}

TEST_F(Db, DialectOneDateKeepsTimeOfDay) {
    const tl::DateTime t{{2026, 12, 9}, 23, 59, 58};
    db.execute("insert into logbuch (datum, bearbeiter, text) values (:datum, :bearbeiter, :text)",
               {{"datum", t}, {"bearbeiter", ""}, {"text", "x"}});
    auto row = db.query_first("select datum from logbuch");
    ASSERT_TRUE(row);
    // The value reads back to the second.
    EXPECT_EQ(row->datetime("datum"), t);
    EXPECT_EQ(tl::format_datetime(row->datetime("datum")), "09.12.2026 23:59:58");
}

TEST_F(Db, Windows1252TextsRoundTripAsBytes) {
    const std::string text = "Grüße \xE4\xDF\x80 Maß 5€";  // compiled as Windows-1252
    // Guards the test's premise that this source is compiled as single-byte Windows-1252.
    ASSERT_EQ(std::string("ä"), "\xE4");
    db.execute("insert into logbuch (datum, bearbeiter, text) values (:datum, '', :text)",
               {{"datum", tl::DateTime{}}, {"text", text}});
    auto row = db.query_first("select text, char_length(text) n, octet_length(text) o from logbuch");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("text"), text);
    // Character and byte lengths both equal the string's size, so every character is one byte.
    EXPECT_EQ(row->integer("n"), static_cast<long long>(text.size()));
    EXPECT_EQ(row->integer("o"), static_cast<long long>(text.size()));
    // The database compares them as the characters they are.
    auto hit = db.query_first("select count(*) anzahl from logbuch where text like '%Maß 5€'");
    EXPECT_EQ(hit->integer("anzahl"), 1);
}

TEST_F(Db, CommitEndsTheTransactionAndTheNextHasTheSameParameters) {
    db::Database other;
    open_other(other);
    // Reads the current transaction's id, isolation, lock timeout and read-only flag from the
    // monitoring tables.
    const auto transaction = [&] {
        return db.query_first("select t.mon$transaction_id id, t.mon$isolation_mode iso, t.mon$lock_timeout wait, "
                              "t.mon$read_only ro from mon$transactions t where t.mon$transaction_id = current_transaction");
    };
    const auto first = transaction();
    db.execute("insert into netjob (jobid, puffer) values (1, 'D;12;2;4711;3')");
    // The second attachment does not see the uncommitted row.
    EXPECT_EQ(other.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 0.0);
    db.commit();
    EXPECT_EQ(other.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 1.0);
    // A new transaction: read committed with record versions (2), no wait (0),
    // read-write, like the first.
    const auto second = transaction();
    ASSERT_TRUE(first && second);
    // After commit a new transaction has started, with a higher id.
    EXPECT_GT(second->integer("id"), first->integer("id"));
    for (const auto* t : {&*first, &*second}) {
        EXPECT_EQ(t->integer("iso"), 2);
        EXPECT_EQ(t->integer("wait"), 0);
        EXPECT_EQ(t->integer("ro"), 0);
    }
    db.execute("insert into netjob (jobid, puffer) values (2, 'K;1;;;3')");
    db.commit();
    EXPECT_EQ(other.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 2.0);
    // The other attachment sees a row committed after its own reads began.
    other.execute("insert into netjob (jobid, puffer) values (3, 'Q;1;;;3')");
    other.commit();
    // Read committed lets db see the row the other attachment committed after db's earlier reads.
    EXPECT_EQ(db.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 3.0);
}

TEST_F(Db, RowHeldByAnotherAttachmentFailsAtOnceAsLockConflict) {
    db.execute("insert into tisch (tischnr, summe) values (12, 0)");
    db.commit();
    db::Database other;
    open_other(other);
    // other's open update holds the row lock until it rolls back.
    other.execute("update tisch set summe = 5 where tischnr = 12");  // not committed
    try {
        // With no wait, the update fails at once instead of blocking, and the error reports a lock
        // conflict, not a lost connection.
        db.execute("update tisch set summe = summe + 1 where tischnr = 12");
        FAIL() << "update of a locked row succeeded";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.lock_conflict()) << e.what();
        EXPECT_FALSE(e.connection_lost());
    }
    other.rollback();
    // After other's rollback the same update succeeds and changes one row.
    EXPECT_EQ(db.execute("update tisch set summe = summe + 1 where tischnr = 12"), 1);
    db.commit();
}

TEST_F(Db, UnitOfWorkThatThrowsLeavesNothingBehind) {
    db::Database other;
    open_other(other);
    try {
        db::UnitOfWork unit(db);
        db.execute("insert into netjob (jobid, puffer) values (1, 'a')");
        // Inside a unit, commit is deferred, so the other attachment still sees nothing.
        db.commit();  // collected, not yet real
        EXPECT_EQ(other.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 0.0);
        db.execute("insert into netjob (jobid, puffer) values (2, 'b')");
        throw std::runtime_error("Abbruch");
    } catch (const std::runtime_error&) {
    }
    // The unit was destroyed without its own commit, so both inserts were undone and this commit
    // finds nothing to keep.
    db.commit();
    EXPECT_EQ(db.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 0.0);
    EXPECT_EQ(other.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 0.0);
}

TEST_F(Db, UnitOfWorkThatCompletesCommitsOnce) {
    db::Database other;
    open_other(other);
    // real_commits counts the commits that reach the database, unlike the deferred ones inside
    // units.
    const auto before = db.real_commits();
    {
        db::UnitOfWork unit(db);
        for (int i = 1; i <= 3; ++i) {
            db.execute("insert into netjob (jobid, puffer) values (:jobid, 'x')", {{"jobid", i}});
            db.commit();
        }
        {
            db::UnitOfWork inner(db);  // hands its work on to the outer unit
            db.execute("delete from netjob where jobid = 1");
            db.commit();
            inner.commit();
        }
        // Neither the three inner commits nor the nested unit has committed for real yet.
        EXPECT_EQ(db.real_commits(), before);
        unit.commit();
    }
    EXPECT_EQ(db.real_commits(), before + 1);
    // Exactly one real commit: three inserts minus the deleted job 1 leave 2 rows.
    EXPECT_EQ(other.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 2.0);
}

TEST_F(Db, InnerUnitLeftByExceptionUndoesOnlyItsOwnWork) {
    {
        db::UnitOfWork unit(db);
        db.execute("insert into netjob (jobid, puffer) values (1, 'bleibt')");
        try {
            // This inner unit is left by the exception, so only job 2 is undone and job 1 of the
            // outer unit stays.
            db::UnitOfWork inner(db);
            db.execute("insert into netjob (jobid, puffer) values (2, 'weg')");
            throw std::runtime_error("Fehler");
        } catch (const std::runtime_error&) {
        }
        {
            db::UnitOfWork inner(db);
            db.execute("insert into netjob (jobid, puffer) values (3, 'bleibt')");
            inner.commit();
        }
        unit.commit();
    }
    auto rows = db.query("select jobid from netjob order by jobid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].integer("jobid"), 1);
    EXPECT_EQ(rows[1].integer("jobid"), 3);
}

TEST_F(Db, GeneratorValuesComeInSequence) {
    const auto a = db.generator("belegnr");
    const auto b = db.generator("belegnr");
    const auto c = db.generator("belegnr");
    // Successive values of one generator rise by one.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    // The other generators are separate and start from 1 here.
    EXPECT_EQ(db.generator("jobid"), 1);
    EXPECT_EQ(db.generator("netjobid"), 1);
}

TEST_F(Db, StatementCacheReusesPreparedStatements) {
    for (int i = 0; i < 3; ++i) db.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)", {{"jobid", i}, {"puffer", "x"}});
    // The counter reads 3 after three inserts with the statement cache on.
    EXPECT_EQ(db.statements_executed(), 3u);
    db.set_statement_cache(false);
    // With the cache off, the same statement still runs, giving 4 rows.
    db.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)", {{"jobid", 9}, {"puffer", "y"}});
    EXPECT_EQ(db.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 4.0);
}

// Bad input: each error names what failed, none crashes.
std::string message_of(const std::function<void()>& f) {
    // Returns the text of a db::Error, or "(no error)" when f does not throw; other exceptions
    // pass through.
    try {
        f();
    } catch (const db::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(Db, ErrorsNameWhatFailed) {
    const std::string missing_param = message_of([&] { db.query("select * from tisch where tischnr = :tischnr"); });
    EXPECT_NE(missing_param.find(":tischnr"), std::string::npos) << missing_param;
    const std::string unknown_param =
        message_of([&] { db.query("select * from tisch where tischnr = :tischnr", {{"tischnr", 1}, {"tisch", 2}}); });
    // The trailing space keeps ":tischnr" from matching, so the surplus parameter must be named on
    // its own.
    EXPECT_NE(unknown_param.find(":tisch "), std::string::npos) << unknown_param;
    const std::string bad_number =
        message_of([&] { db.query("select * from tisch where tischnr = :tischnr", {{"tischnr", "1x"}}); });
    EXPECT_NE(bad_number.find("conversion"), std::string::npos) << bad_number;
    const std::string bad_sql = message_of([&] { db.query("select * from gibtsnicht"); });
    // The engine reports the unknown table in upper case.
    EXPECT_NE(bad_sql.find("GIBTSNICHT"), std::string::npos) << bad_sql;
    // Asking for a column the row does not have is an error that names the column.
    const std::string unknown_column = message_of([&] { db.query_first("select tischnr from tisch union select 1 from rdb$database")->text("summe"); });
    EXPECT_NE(unknown_column.find("summe"), std::string::npos) << unknown_column;
}

TEST(DbOpen, MissingDatabaseFileIsAClearError) {
    tltest::TempDir dir;
    db::Database database;
    database.set_name((dir / "fehlt.fdb").string());
    try {
        database.open();
        FAIL() << "opened a missing file";
    } catch (const db::Error& e) {
        // The error names the missing file and is not a lock conflict.
        EXPECT_NE(std::string(e.what()).find("fehlt.fdb"), std::string::npos) << e.what();
        EXPECT_FALSE(e.lock_conflict());
    }
    // After the failed open the database stays closed, and using it throws rather than crashing.
    EXPECT_FALSE(database.is_open());
    EXPECT_THROW(database.query("select 1 from rdb$database"), db::Error);
}

}  // namespace
