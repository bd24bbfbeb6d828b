/*
 * Finds and reads back what the cups-pdf queue prints. The queue check runs a shell script once
 * per process. The output directory is worked out from cups-pdf.conf. A printed job is found by
 * polling that directory until a complete PDF appears. Its pages are then rendered with pdftoppm
 * and their QR codes decoded with zbarimg.
 */
#include "tests/printing/cups_pdf.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/read_back.h"

namespace tltest {

namespace fs = std::filesystem;

bool cups_pdf_queue_ready() {
    // The static local runs the script only on the first call and caches the result; it counts as
    // ready only when bash exits with status 0.
    static const bool ready = std::system(("bash '" TL_PRINTING_TEST_DIR "/cups_pdf_queue.sh'")) == 0;
    return ready;
}

fs::path cups_pdf_output_dir() {
    std::string out = "${HOME}/PDF";
    std::ifstream conf("/etc/cups/cups-pdf.conf");
    std::string line;
    while (std::getline(conf, line)) {
        // A prefix test; when the config has several "Out " lines the last one wins, and a missing
        // file or line leaves the default ${HOME}/PDF.
        if (line.rfind("Out ", 0) == 0) out = line.substr(4);
    }
    const passwd* pw = ::getpwuid(::getuid());
    const std::string home = pw ? pw->pw_dir : "/root";
    const auto pos = out.find("${HOME}");
    // Only the first ${HOME} (7 characters) is replaced; without a passwd entry /root is used.
    if (pos != std::string::npos) out.replace(pos, 7, home);
    return out;
}

fs::path wait_for_pdf(const std::string& name) {
    const fs::path dir = cups_pdf_output_dir();
    // 600 rounds of 100 ms give the one-minute limit; a missing directory only sets ec and yields
    // no entries, so polling goes on.
    for (int i = 0; i < 600; ++i) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name, 0) != 0 || entry.path().extension() != ".pdf") continue;
            // A file whose name starts with the job title is accepted only once pdfinfo can parse
            // it, so a PDF still being written is skipped until a later round.
            if (run("pdfinfo '" + entry.path().string() + "' >/dev/null 2>&1 && echo ok") == "ok\n")
                return entry.path();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

std::string decode_qr_codes(const fs::path& pdf, const fs::path& work_dir) {
    const fs::path prefix = work_dir / "page";
    std::error_code ec;
    // Old page-* images are removed first, because the *.png glob below would otherwise also
    // decode pages left by an earlier PDF.
    for (const auto& entry : fs::directory_iterator(work_dir, ec))
        if (entry.path().filename().string().starts_with("page-")) fs::remove(entry.path(), ec);
    run("pdftoppm -r 300 -gray -png '" + pdf.string() + "' '" + prefix.string() + "'");
    return run("zbarimg --quiet --raw -Sbinary '" + prefix.string() + "'*.png 2>/dev/null");
}

}  // namespace tltest
