// Reading back what the till produced the way a person would: the output of
// a command line (pdftotext, zbarimg), and the words of a PDF with the top
// edge of each, page by page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tltest {

// Standard output of `command` run by the shell.
std::string run(const std::string& command);

struct Word {
    std::string text;
    double y_min;  // top edge, points from the top of the page
};
using Page = std::vector<Word>;

// The words of every page of `pdf`, as pdftotext -bbox finds them.
std::vector<Page> words_by_page(const std::filesystem::path& pdf);

}  // namespace tltest
