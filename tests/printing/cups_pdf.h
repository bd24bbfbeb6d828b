// The virtual PDF printer of cups-pdf as the tests' system printer: the
// queue "PDF" made ready once per process, the PDF it writes for a job, and
// reading back what a person would read off the page.
#pragma once

#include <filesystem>
#include <string>

namespace tltest {

// Makes sure the queue "PDF" is there (cups_pdf_queue.sh); false when CUPS
// cannot run on this machine.
bool cups_pdf_queue_ready();

// Where cups-pdf puts its files: "Out" of cups-pdf.conf, ${HOME} being the
// home of the job's user.
std::filesystem::path cups_pdf_output_dir();

// The PDF that cups-pdf wrote for the job titled `name`, once it is whole;
// empty after a minute without one.
std::filesystem::path wait_for_pdf(const std::string& name);

// The QR codes on the pages of a PDF, rendered at 300 dpi (pdftoppm) into
// work_dir/page-<n>.png (replacing the pages rendered before) and
// decoded by zbarimg as raw bytes (several symbols one after the other).
std::string decode_qr_codes(const std::filesystem::path& pdf, const std::filesystem::path& work_dir);

}  // namespace tltest
