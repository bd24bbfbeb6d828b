// The signing unit of the signing-service stand-in: an ECDSA key pair on
// curve brainpoolP384r1 kept as a PEM file, its public key as the unit
// publishes it (uncompressed point, 97 bytes, Base64: 132 characters), the
// serial number (hexadecimal SHA-256 of the public key), signatures
// "ecdsa-plain-SHA384" (SHA-384 digest, r and s as 48 bytes each) and the
// check of a signature against a public key.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace signhost {

inline constexpr const char* kAlgorithm = "ecdsa-plain-SHA384";

class SigningUnit {
public:
    // Loads the key pair from `key_file`, or creates one and writes it there
    // (readable by the owner only). Throws std::runtime_error when neither
    // works.
    explicit SigningUnit(const std::filesystem::path& key_file);
    ~SigningUnit();
    SigningUnit(const SigningUnit&) = delete;
    SigningUnit& operator=(const SigningUnit&) = delete;

    const std::string& public_key() const { return public_key_; }  // Base64
    const std::string& serial_number() const { return serial_; }    // 64 hex digits
    // The 96-byte plain signature (r || s) of `message`, as 192 lower-case
    // hexadecimal digits.
    std::string sign_hex(std::string_view message) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
    std::string public_key_;
    std::string serial_;
};

// Standard Base64 back to bytes; nothing for text that is not Base64.
std::optional<std::string> base64_decode(std::string_view text);

// True when `signature` (Base64 of r || s, 96 bytes) is a signature of
// `message` under `public_key` (Base64 of the uncompressed point).
bool verify_signature(std::string_view message, std::string_view signature, std::string_view public_key);

}  // namespace signhost
