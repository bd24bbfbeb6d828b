/*
 * Runs shell commands and collects their standard output, and turns pdftotext's bounding-box
 * output into words with their top edges, grouped by page.
 */
#include "tests/support/read_back.h"

#include <cstdio>
#include <regex>

namespace tltest {

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

std::vector<Page> words_by_page(const std::filesystem::path& pdf) {
    const std::string xml = run("pdftotext -bbox '" + pdf.string() + "' -");
    std::vector<Page> pages;
    // One pattern matches either a page start or a word, capturing yMin and the text. A word found
    // before any page is dropped.
    static const std::regex token(R"re(<page |<word xMin="[^"]*" yMin="([^"]*)"[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token); it != std::sregex_iterator(); ++it) {
        if ((*it)[0].str() == "<page ") {
            pages.emplace_back();
            continue;
        }
        if (!pages.empty()) pages.back().push_back({(*it)[2].str(), std::stod((*it)[1].str())});
    }
    return pages;
}

}  // namespace tltest
