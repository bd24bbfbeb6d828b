/*
 * Builds and writes receipt positions. copied_position takes over the fields a split-off row
 * keeps, and the caller fills in quantities, numbers and marks. insert_position binds every column
 * of the single insert statement and cuts texts to their column widths. next_posi gives the new
 * row the number after the receipt's highest.
 */
#include "ledger/position_row.h"

#include "db/database.h"
#include "db/row.h"

namespace tl {

namespace {

// `:artikelnummer` is bound once but used three times: for the row itself and in the two
// subqueries that fetch `kueche` and `stationsnr` from `material`. Without a matching article
// those subqueries yield NULL.
constexpr const char* kInsertPosition =
    "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, "
    "kassierer, menge, epreis, text, text1, text2, text3, text4, tischnr, status, zeit1, kueche, bondru, "
    "rechdru, gastname, zahlart, menged, stationsnr, ktext, uhrzeit, buart, datum_storno, kellner_storno, "
    "anzeige, stornoart, stornogrund, gastnr, zimmernr, umgebucht, zieltisch, inhaus) values (:kassenr, "
    ":datum, :belegnr, :splittnr, :bestellnr, :posi, :artikelnummer, :preis, :mwst, :kassierer, :menge, "
    ":epreis, :text, :text1, :text2, :text3, :text4, :tischnr, :status, :zeit1, (select kueche from material "
    "where artikelnummer = :artikelnummer), :bondru, :rechdru, :gastname, :zahlart, :menged, (select "
    "stationsnr from material where artikelnummer = :artikelnummer), :ktext, :uhrzeit, :buart, :datum_storno, "
    ":kellner_storno, :anzeige, :stornoart, :stornogrund, :gastnr, :zimmernr, :umgebucht, :zieltisch, :inhaus)";

}  // namespace

// Texts at or below the width pass unchanged; a 120-character text with width 100 keeps its first
// 100.
std::string cut(const std::string& text, size_t size) { return text.size() <= size ? text : text.substr(0, size); }

// Reads max(posi) through scalar and adds 1; for example, positions 1 to 7 give 8.
long long next_posi(db::Database& db, long long belegnr) {
    return static_cast<long long>(
               db.scalar("select max(posi) posi from kasseb where belegnr = :belegnr", {{"belegnr", belegnr}}, "posi")) +
           1;
}

// posi, menge, preis, status, belegnr and the cancellation columns stay at their PositionRow
// defaults, so each caller must set what it needs.
PositionRow copied_position(const db::Row& c) {
    PositionRow row;
    row.artikelnummer = c.text("artikelnummer");
    row.mwst = c.number("mwst");
    row.epreis = c.number("epreis");
    row.text = c.text("text");
    row.ktext = c.text("ktext");
    row.buart = c.text("buart");
    row.bestellnr = c.integer("bestellnr");
    row.gastname = c.text("gastname");
    row.gastnr = c.number("gastnr");
    row.zimmernr = c.number("zimmernr");
    row.zahlart = c.text("zahlart");
    return row;
}

// Widths applied: artikelnummer 30, text 100, gastname 50, ktext 1000. The other strings go in as
// given.
void insert_position(db::Database& db, const PositionRow& r) {
    // text1 to text4, umgebucht and zieltisch are always written blank. An unset storno date or
    // waiter is bound as an empty string, which the header says reaches date and number columns as
    // NULL.
    db.execute(kInsertPosition, {{"kassenr", r.kassenr},
                                 {"datum", r.datum},
                                 {"belegnr", r.belegnr},
                                 {"splittnr", r.splittnr},
                                 {"bestellnr", r.bestellnr},
                                 {"posi", r.posi},
                                 {"artikelnummer", cut(r.artikelnummer, 30)},
                                 {"preis", r.preis},
                                 {"mwst", r.mwst},
                                 {"kassierer", r.kassierer},
                                 {"menge", r.menge},
                                 {"epreis", r.epreis},
                                 {"text", cut(r.text, 100)},
                                 {"text1", ""},
                                 {"text2", ""},
                                 {"text3", ""},
                                 {"text4", ""},
                                 {"tischnr", r.tischnr},
                                 {"status", r.status},
                                 {"zeit1", r.zeit1},
                                 {"bondru", r.bondru},
                                 {"rechdru", r.rechdru},
                                 {"gastname", cut(r.gastname, 50)},
                                 {"zahlart", r.zahlart},
                                 {"menged", r.menged},
                                 {"ktext", cut(r.ktext, 1000)},
                                 {"uhrzeit", r.uhrzeit},
                                 {"buart", r.buart},
                                 r.datum_storno ? db::Param("datum_storno", *r.datum_storno) : db::Param("datum_storno", ""),
                                 r.kellner_storno ? db::Param("kellner_storno", *r.kellner_storno)
                                                  : db::Param("kellner_storno", ""),
                                 {"anzeige", r.anzeige},
                                 {"stornoart", r.stornoart},
                                 {"stornogrund", r.stornogrund},
                                 {"gastnr", r.gastnr},
                                 {"zimmernr", r.zimmernr},
                                 {"umgebucht", ""},
                                 {"zieltisch", ""},
                                 {"inhaus", r.inhaus}});
}

}  // namespace tl
