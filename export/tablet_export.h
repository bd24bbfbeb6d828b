// The tablets' master data: plain text files in the folder Daten_Tablet of
// the working directory, from which the tablets build their article buttons,
// groups, variants and waiter list. Windows-1252, one record per line, CR LF,
// fields separated by ";". Every file is rewritten whole on each export;
// files of groups that no longer exist stay.
//
// The record format has no escaping, so a ";" inside a field would split the
// record on the tablet: exported fields carry "," in its place, and the
// trace says which record was changed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Database;
}

namespace tl {

class Dialogs;
class Trace;

struct ExportResult {
    bool ok = false;
    // Files written, in the order they were written (names inside Daten_Tablet).
    std::vector<std::string> files;
    // Why the export ended early (empty when ok).
    std::string error;
};

class TabletExport {
public:
    TabletExport(db::Database& db, const std::filesystem::path& workdir, Trace& trace, Dialogs& dialogs)
        : db_(db), dir_(workdir / "Daten_Tablet"), trace_(trace), dialogs_(dialogs) {}

    // Button "Artikeldaten Tablet": warengrp.txt, b<vgruppe>.txt, <warengrp>.txt, ff.txt.
    ExportResult artikeldaten_tablet();
    // Button "Kellnerdaten Tablet": user.txt.
    ExportResult kellnerdaten_tablet();

    const std::filesystem::path& folder() const { return dir_; }

private:
    ExportResult run(void (TabletExport::*body)(ExportResult&));
    void write_articles(ExportResult& result);
    void write_waiters(ExportResult& result);
    void write_file(ExportResult& result, const std::string& name, const std::vector<std::string>& lines);
    // The field as the record carries it: ";" becomes ",".
    std::string field(const std::string& value, const std::string& record_name);

    db::Database& db_;
    std::filesystem::path dir_;
    Trace& trace_;
    Dialogs& dialogs_;
};

// The article text as the tablet shows it: up to its first line break.
std::string first_line(const std::string& text);

}  // namespace tl
