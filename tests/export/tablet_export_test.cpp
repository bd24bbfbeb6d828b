// The tablets' master-data files: the demo restaurant's export compared byte
// for byte with the files kept beside this test, and the rules of each file
// on small fixtures of their own.
#include "export/tablet_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/trace.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using tltest::read_file;

class ExportTest : public tltest::DatabaseTest {
protected:
    explicit ExportTest(bool demo = false) : tltest::DatabaseTest(demo) {}

    tl::ExportResult articles() { return exporter().artikeldaten_tablet(); }
    tl::ExportResult waiters() { return exporter().kellnerdaten_tablet(); }
    tl::TabletExport exporter() { return tl::TabletExport(db, dir.path(), trace, dialogs); }
    std::string file(const std::string& name) { return read_file(dir / "Daten_Tablet" / name); }

    void group(int no, const std::string& text, const std::string& hidden = "", int order = 0) {
        db.execute("insert into warengrp (warengrp, text, bfarbe, nicht_anzeigen, reihenfolge) values (:g, :t, 255, :h, :r)",
                   {{"g", no}, {"t", text}, {"h", hidden}, {"r", order}});
    }
    void article(const std::string& no, const std::string& text, int group, int fav = 0, const std::string& hidden = "",
                 int sort = 0, int vgruppe = 0) {
        db.execute(
            "insert into material (artikelnummer, text, warengrp, favoritnr, nicht_anzeigen, a_nummer, bfarbe, vgruppe) "
            "values (:a, :t, :g, :f, :h, :s, 65280, :v)",
            {{"a", no}, {"t", text}, {"g", group}, {"f", fav}, {"h", hidden}, {"s", sort}, {"v", vgruppe}});
    }

    tl::FixedClock clock;
    tl::Trace trace{clock};
    tl::ScriptedDialogs dialogs;
};

class DemoExportTest : public ExportTest {
protected:
    DemoExportTest() : ExportTest(true) {}
};

TEST_F(DemoExportTest, DemoRestaurantGivesTheExpectedFiles) {
    const auto a = articles();
    const auto w = waiters();
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Daten erzeugt", "Daten erzeugt"}));

    const fs::path expected = fs::path(TL_EXPORT_TEST_DIR) / "demo_expected";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(expected)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> written = a.files;
    written.insert(written.end(), w.files.begin(), w.files.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, names);
    for (const auto& name : names) EXPECT_EQ(file(name), read_file(expected / name)) << name;
}

TEST_F(ExportTest, FileRulesOnSmallFixtures) {
    group(12, "Suppen", "", 2);
    group(11, "Leer", "", 1);
    group(13, "Versteckt", "X", 0);
    article("7", std::string("Gulasch\r\nmit Brot"), 12, 0, "", 2, 3);
    article("5", "Linsen", 12, 0, "", 1);
    article("9", "Geheim", 12, 4, "X", 3);
    article("8", "Im Versteck", 13);
    db.execute("insert into varianten (vgruppe, vpos, vtext) values (3, 2, 'mild')");
    db.execute("insert into varianten (vgruppe, vpos, vtext) values (3, 1, 'scharf')");
    db.commit();
    ASSERT_TRUE(articles().ok);

    // A hidden favourite still makes the favourites line, but is not listed.
    EXPECT_EQ(file("warengrp.txt"), "ff;Favoriten;15;\r\n11;Leer;255;\r\n12;Suppen;255;\r\n");
    EXPECT_EQ(file("ff.txt"), "");
    EXPECT_EQ(file("b3.txt"), "BEscharf;scharf;1;\r\nBEmild;mild;1;\r\n");
    // By a_nummer; a two-line text gives its first line; no trailing ";".
    EXPECT_EQ(file("12.txt"), "5;Linsen;65280;0\r\n7;Gulasch;65280;3\r\n");
    EXPECT_EQ(file("11.txt"), "");
    EXPECT_FALSE(fs::exists(dir / "Daten_Tablet" / "13.txt"));
}

TEST_F(ExportTest, NoFavouritesLeavesAnOldFavouritesFileAlone) {
    group(1, "Getränke");
    article("1", "Wasser", 1);
    db.commit();
    fs::create_directories(dir / "Daten_Tablet");
    tltest::write_file(dir / "Daten_Tablet" / "ff.txt", "alt\r\n");
    tltest::write_file(dir / "Daten_Tablet" / "99.txt", "alte Gruppe\r\n");
    ASSERT_TRUE(articles().ok);
    EXPECT_EQ(file("warengrp.txt"), "1;Getränke;255;\r\n");
    EXPECT_EQ(file("ff.txt"), "alt\r\n");
    EXPECT_EQ(file("99.txt"), "alte Gruppe\r\n");
}

TEST_F(ExportTest, SemicolonsInFieldsBecomeCommasAndAreTraced) {
    group(1, "Bier; Wein");
    article("A;1", "Pils; frisch", 1, 1);
    db.execute("insert into varianten (vgruppe, vpos, vtext) values (2, 1, 'mit; ohne')");
    db.execute("insert into kellner (kellnernr, passwort, name) values (5, '12;34', 'Max')");
    db.commit();
    ASSERT_TRUE(articles().ok);
    ASSERT_TRUE(waiters().ok);
    EXPECT_EQ(file("warengrp.txt"), "ff;Favoriten;15;\r\n1;Bier, Wein;255;\r\n");
    EXPECT_EQ(file("1.txt"), "A,1;Pils, frisch;65280;0\r\n");
    EXPECT_EQ(file("ff.txt"), "A,1;Pils, frisch;65280;0\r\n");
    EXPECT_EQ(file("b2.txt"), "BEmit, ohne;mit, ohne;1;\r\n");
    EXPECT_EQ(file("user.txt"), "5;12,34\r\n");
    std::vector<std::string> expected = {"Tablet-Export: ';' durch ',' ersetzt in Warengruppe 1",
                                         "Tablet-Export: ';' durch ',' ersetzt in Variante 2/1",
                                         "Tablet-Export: ';' durch ',' ersetzt in Artikel A;1",
                                         "Tablet-Export: ';' durch ',' ersetzt in Artikel A;1",
                                         "Tablet-Export: ';' durch ',' ersetzt in Artikel A;1",
                                         "Tablet-Export: ';' durch ',' ersetzt in Artikel A;1",
                                         "Tablet-Export: ';' durch ',' ersetzt in Kellner 5"};
    EXPECT_EQ(trace.messages(), expected);
}

TEST_F(ExportTest, AFolderThatCannotBeWrittenEndsWithAMessageAndNoDatenErzeugt) {
    group(1, "Getränke");
    db.commit();
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
    };
    const std::vector<Case> cases = {
        {"Daten_Tablet ist eine Datei", [](const fs::path& p) { tltest::write_file(p, "x"); }},
        {"warengrp.txt und user.txt sind Ordner",
         [](const fs::path& p) {
             fs::create_directories(p / "warengrp.txt");
             fs::create_directories(p / "user.txt");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / "Daten_Tablet";
        fs::remove_all(folder);
        c.prepare(folder);
        dialogs.messages.clear();
        trace.forget_messages();
        const auto a = articles();
        const auto w = waiters();
        EXPECT_FALSE(a.ok);
        EXPECT_FALSE(w.ok);
        ASSERT_EQ(dialogs.messages.size(), 2u);
        for (const auto& m : dialogs.messages) {
            EXPECT_NE(m, "Daten erzeugt");
            EXPECT_NE(m.find("Daten_Tablet"), std::string::npos) << m;
        }
        ASSERT_EQ(trace.messages().size(), 2u);
        EXPECT_EQ(trace.messages()[0].rfind("Tablet-Export abgebrochen: ", 0), 0u) << trace.messages()[0];
    }
}

}  // namespace
