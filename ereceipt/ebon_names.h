// The names of one e-receipt: its key ("7-1234-0": e-receipt key, receipt,
// split part), the base name (the key in Base64 with every "/" as "-"; "+"
// and "=" stay), the PDF and image names, the remote folder
// "ebon/<e-receipt key>/" and the web address of the PDF that the QR image
// holds. Pure text work.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tl {

struct EbonNames {
    long long ebon_key = 0;
    long long receipt_no = 0;
    long long split_no = 0;
    std::string key;            // "7-1234-0"
    std::string base;           // Base64 of key, "/" -> "-"
    std::string pdf_name;       // base + ".pdf"
    std::string image_name;     // base + ".jpg"
    std::string remote_folder;  // "ebon/7/"
    std::string web_address;    // web base + "ebon/7/" + pdf_name
};

// Base64 of `key` with every "/" as "-". The key of an e-receipt holds only
// digits and "-", whose Base64 never has a "/" (nor a "+"); the rule still
// holds for any text.
std::string ebon_base_name(std::string_view key);

// `web_base` is used as given; it ends with "/".
EbonNames ebon_names(long long ebon_key, long long receipt_no, long long split_no, const std::string& web_base);

// The e-receipt key, receipt and split part of a base name; nothing when
// the name is not one of ours.
struct EbonKey {
    long long ebon_key = 0;
    long long receipt_no = 0;
    long long split_no = 0;
};
std::optional<EbonKey> parse_ebon_base(const std::string& base);

}  // namespace tl
