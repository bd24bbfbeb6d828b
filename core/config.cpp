/*
 * Reads a key=value configuration text into a Config: the values by key, the lines that are no
 * assignment, and the keys that are not among the known ones. load_config reads the whole file and
 * hands it to parse_config. known_config_keys supplies the known list, where an entry ending in a
 * point admits any longer key that starts with it.
 */
#include "config.h"

#include <fstream>
#include <sstream>

namespace tl {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool is_known(const std::string& key, const std::vector<std::string>& known) {
    for (const auto& k : known) {
        if (k == key) return true;
        // An entry ending in '.' acts as a prefix: "port." admits "port.kueche" but not "port".
        if (!k.empty() && k.back() == '.' && key.size() > k.size() && key.compare(0, k.size(), k) == 0) return true;
    }
    return false;
}

}  // namespace

std::string Config::get(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

Config parse_config(const std::string& text, const std::vector<std::string>& known) {
    Config c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        const auto eq = t.find('=');
        // A line without '=', or with an empty key such as "=5", is kept as a bad line and sets
        // nothing.
        if (eq == std::string::npos || eq == 0) {
            c.bad_lines.push_back(t);
            continue;
        }
        std::string key = trim(t.substr(0, eq));
        // A repeated key keeps its last value; an unknown key is still stored and is only
        // reported.
        c.values[key] = trim(t.substr(eq + 1));
        if (!is_known(key, known)) c.unknown_keys.push_back(key);
    }
    return c;
}

Config load_config(const std::string& path, const std::vector<std::string>& known) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty Config, with no bad lines or unknown keys, just
    // as an empty file would.
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return parse_config(s.str(), known);
}

const std::vector<std::string>& known_config_keys() {
    static const std::vector<std::string> keys = {
        "db.password", "port.", "ebon.sftp_host", "ebon.sftp_user", "ebon.sftp_password", "ebon.web_base", "ebon.sftp_port",
        "terminal.repeat_password",
    };
    return keys;
}

}  // namespace tl
