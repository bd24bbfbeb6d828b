#include "export/tablet_export.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "core/dialogs.h"
#include "core/trace.h"
#include "db/database.h"

namespace tl {

namespace {

namespace fs = std::filesystem;

// An export step that cannot go on; its text is the message shown.
struct ExportFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kGroupsSql =
    "select warengrp, text, bfarbe  from warengrp "
    " where (nicht_anzeigen <> 'X' or  nicht_anzeigen is null) "
    " order by reihenfolge, warengrp ";

const char* const kArticleColumns = "select artikelnummer, text, bfarbe, vgruppe  from material ";
const char* const kVisible = " and (nicht_anzeigen <> 'X' or  nicht_anzeigen is null) ";

}  // namespace

std::string first_line(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

ExportResult TabletExport::artikeldaten_tablet() { return run(&TabletExport::write_articles); }

ExportResult TabletExport::kellnerdaten_tablet() { return run(&TabletExport::write_waiters); }

ExportResult TabletExport::run(void (TabletExport::*body)(ExportResult&)) {
    ExportResult result;
    try {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        if (ec || !fs::is_directory(dir_))
            throw ExportFailure("Ordner " + dir_.string() + " kann nicht angelegt werden: " +
                                (ec ? ec.message() : std::string("keine Ordner")));
        (this->*body)(result);
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    if (!result.ok) {
        trace_.meldung("Tablet-Export abgebrochen: " + result.error);
        dialogs_.message(result.error);
        return result;
    }
    dialogs_.message("Daten erzeugt");
    return result;
}

std::string TabletExport::field(const std::string& value, const std::string& record_name) {
    if (value.find(';') == std::string::npos) return value;
    std::string out = value;
    for (char& c : out)
        if (c == ';') c = ',';
    trace_.meldung("Tablet-Export: ';' durch ',' ersetzt in " + record_name);
    return out;
}

void TabletExport::write_file(ExportResult& result, const std::string& name, const std::vector<std::string>& lines) {
    const fs::path file = dir_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw ExportFailure("Datei " + file.string() + " kann nicht geschrieben werden: " + std::strerror(errno));
    for (const auto& line : lines) out << line << "\r\n";
    out.close();
    if (!out) throw ExportFailure("Datei " + file.string() + " kann nicht geschrieben werden: " + std::strerror(errno));
    result.files.push_back(name);
}

void TabletExport::write_articles(ExportResult& result) {
    const bool favourites = !db_.query("select *  from material where favoritnr > 0 ").empty();

    const db::Rows groups = db_.query(kGroupsSql);
    std::vector<std::string> lines;
    if (favourites) lines.push_back("ff;Favoriten;15;");
    for (const auto& g : groups) {
        const std::string name = "Warengruppe " + g.text("warengrp");
        lines.push_back(g.text("warengrp") + ";" + field(g.text("text"), name) + ";" + g.text("bfarbe") + ";");
    }
    write_file(result, "warengrp.txt", lines);

    for (const auto& vg : db_.query("select vgruppe  from varianten group by vgruppe order by vgruppe ")) {
        lines.clear();
        const std::string vgruppe = vg.text("vgruppe");
        for (const auto& v : db_.query("select vgruppe, vpos, vtext from varianten where vgruppe = :vgruppe  order by vpos ",
                                       {{"vgruppe", vg.integer("vgruppe")}})) {
            const std::string text = field(v.text("vtext"), "Variante " + vgruppe + "/" + v.text("vpos"));
            lines.push_back("BE" + text + ";" + text + ";" + "1;");
        }
        write_file(result, "b" + vgruppe + ".txt", lines);
    }

    auto article_lines = [&](const db::Rows& rows) {
        std::vector<std::string> out;
        for (const auto& a : rows) {
            const std::string name = "Artikel " + a.text("artikelnummer");
            out.push_back(field(a.text("artikelnummer"), name) + ";" + field(first_line(a.text("text")), name) + ";" +
                          a.text("bfarbe") + ";" + a.text("vgruppe"));
        }
        return out;
    };
    for (const auto& g : groups) {
        const db::Rows articles =
            db_.query(std::string(kArticleColumns) + " where warengrp = :warengrp" + kVisible + " order by a_nummer, artikelnummer",
                      {{"warengrp", g.integer("warengrp")}});
        write_file(result, g.text("warengrp") + ".txt", article_lines(articles));
    }

    if (!favourites) return;
    const db::Rows favs = db_.query(std::string(kArticleColumns) + " where favoritnr > 0 " + kVisible + " order by favoritnr");
    write_file(result, "ff.txt", article_lines(favs));
}

void TabletExport::write_waiters(ExportResult& result) {
    std::vector<std::string> lines;
    for (const auto& k : db_.query("select kellnernr,  passwort  from kellner ")) {
        const std::string name = "Kellner " + k.text("kellnernr");
        lines.push_back(k.text("kellnernr") + ";" + field(k.text("passwort"), name));
    }
    write_file(result, "user.txt", lines);
}

}  // namespace tl
