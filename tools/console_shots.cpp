// console_shots: pictures of the till console for the README, taken as a
// waiter uses it on the demo restaurant: the login, a booked receipt, the
// table list and every work page, at 1280 x 800 and at 1024 x 768.
//
//   console_shots <output directory>
//
// Meant to run on an X server (scripts/console-shots.sh starts an Xvfb);
// keys go to the console's widgets as the keyboard would send them. The
// pictures are PNG files with a 256-colour palette, small enough for the
// repository.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "app/main_window.h"
#include "app/operations.h"
#include "app/server.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "tools/dev_data.h"

namespace fs = std::filesystem;

namespace {

void type(const QString& text) {
    for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

void enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

void shoot(QWidget& window, const fs::path& dir, const std::string& name) {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const fs::path file = dir / (name + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG", 9)) std::fprintf(stderr, "console_shots: %s not written\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_shots <output directory>\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    const fs::path work = fs::temp_directory_path() / ("console-shots-" + std::to_string(::getpid()));
    fs::create_directories(work);
    tl::devdata::create_database((work / "korvex.fdb").string(), true);
    tl::devdata::write_demo_station_files(work.string());

    QApplication app(argc, argv);
    int rc = 0;
    {
        tl::HeadlessDialogs dialogs;
        const tl::SystemClock clock;
        tl::Server server(work, clock, dialogs);
        tl::Operations operations(server);
        tl::MainWindow window(server, &operations);
        if (server.start().ended) return 1;
        window.apply_start();
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
        auto* pages = window.findChild<QTabWidget*>(QStringLiteral("work_pages"));

        struct Size {
            int width, height;
            const char* suffix;
        } sizes[] = {{1280, 800, "1280"}, {1024, 768, "1024"}};
        for (const auto& size : sizes) {
            window.resize(size.width, size.height);
            const std::string s = std::string("-") + size.suffix;
            window.findChild<QLineEdit*>(QStringLiteral("Edit14"))->setFocus();
            type("1");
            enter();
            shoot(window, out, "login" + s);
            type("1111");
            enter();
            type("12");
            enter();
            for (const char* article : {"11", "20", "52", "3"}) {
                type(article);
                enter();
            }
            shoot(window, out, "receipt" + s);
            key(Qt::Key_F11);
            shoot(window, out, "tables" + s);
            for (int i = 2; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                QString caption = pages->tabText(i).toLower();
                caption.replace(QChar(0xE4), QStringLiteral("ae")).replace(QChar(0xFC), QStringLiteral("ue"));
                const std::string name = caption.toStdString();
                shoot(window, out, "page-" + name + s);
            }
            pages->setCurrentIndex(0);
            key(Qt::Key_F9);
            key(Qt::Key_F8);
        }
        window.close();
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    std::printf("console_shots: pictures in %s\n", out.c_str());
    return rc;
}
