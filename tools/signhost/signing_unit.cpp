#include "tools/signhost/signing_unit.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "fiscal/fiscal_block.h"

namespace signhost {

namespace {

constexpr const char* kCurve = "brainpoolP384r1";
// The curve's values are 384 bits, so r and s each get a fixed 48-byte slot; 2 * kHalf = 96 is the
// only plain signature size accepted.
constexpr std::size_t kHalf = 48;  // bytes of r and of s

// Lets std::unique_ptr call the matching OpenSSL free function, so each early throw or return
// releases what was allocated.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Sig = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// Two lower-case digits per byte, high nibble first: byte 0xA5 becomes "a5", so n bytes give 2n
// characters.
std::string hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The uncompressed point of the curve is 97 bytes, well inside the 256-byte buffer; a larger point
// makes the call fail, which throws here.
std::string public_point(EVP_PKEY* key) {
    unsigned char buf[256];
    std::size_t len = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, buf, sizeof buf, &len) != 1)
        throw std::runtime_error("öffentlicher Schlüssel nicht lesbar");
    return std::string(reinterpret_cast<char*>(buf), len);
}

// Gives null when the file cannot be opened or holds no readable PEM key; the constructor then
// creates a new key and writes it to the same path.
PKey load_key(const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return nullptr;
    PKey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return key;
}

PKey create_key(const std::filesystem::path& file) {
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
    if (!key) throw std::runtime_error("Schlüsselpaar kann nicht erzeugt werden");
    // With umask 077 the new file gets mode 0600 (0666 with group and other bits cleared); the old
    // mask is restored right after fopen.
    const mode_t old = ::umask(077);
    FILE* f = std::fopen(file.c_str(), "w");
    ::umask(old);
    if (!f) throw std::runtime_error("Schlüsseldatei kann nicht geschrieben werden: " + file.string());
    const bool written = PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    if (!written) throw std::runtime_error("Schlüsseldatei kann nicht geschrieben werden: " + file.string());
    return key;
}

// Builds a public-only EC key from the curve name and the raw point bytes; gives null when the
// context cannot be made or the import fails.
PKey public_key_from(const std::string& point) {
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) == 1) EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return PKey(key);
}

}  // namespace

struct SigningUnit::Key {
    PKey pkey;
};

SigningUnit::SigningUnit(const std::filesystem::path& key_file) : key_(std::make_unique<Key>()) {
    key_->pkey = load_key(key_file);
    if (!key_->pkey) key_->pkey = create_key(key_file);
    // The published key and the serial both come from the same raw point bytes, so they always
    // describe the loaded key.
    const std::string point = public_point(key_->pkey.get());
    public_key_ = tl::base64_encode(point);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // SHA-256 gives 32 bytes, hence the 64 hex digits of the serial number.
    EVP_Digest(point.data(), point.size(), digest, &len, EVP_sha256(), nullptr);
    serial_ = hex(digest, len);
}

SigningUnit::~SigningUnit() = default;

std::string SigningUnit::sign_hex(std::string_view message) const {
    MdCtx md(EVP_MD_CTX_new());
    std::size_t len = 0;
    // The first EVP_DigestSign, with no output buffer, only reports the largest DER length; the
    // second call signs and sets len to the real length.
    if (EVP_DigestSignInit(md.get(), nullptr, EVP_sha384(), nullptr, key_->pkey.get()) != 1 ||
        EVP_DigestSign(md.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("Signatur fehlgeschlagen");
    std::vector<unsigned char> der(len);
    if (EVP_DigestSign(md.get(), der.data(), &len, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("Signatur fehlgeschlagen");
    const unsigned char* p = der.data();
    Sig sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(len)));
    if (!sig) throw std::runtime_error("Signatur fehlgeschlagen");
    unsigned char plain[2 * kHalf];
    // Left-pads with zeros, so an r of 47 bytes still fills its 48-byte slot and s always starts
    // at offset 48.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), plain, kHalf);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), plain + kHalf, kHalf);
    return hex(plain, sizeof plain);
}

std::optional<std::string> base64_decode(std::string_view text) {
    // EVP_DecodeBlock counts padding '=' as zero bytes: a 4-character text ending in "=" yields 3
    // bytes, which the trim below cuts to 2.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    if (text.ends_with("==")) size -= 2;
    else if (text.ends_with("=")) size -= 1;
    out.resize(size);
    return out;
}

bool verify_signature(std::string_view message, std::string_view signature, std::string_view public_key) {
    const auto plain = base64_decode(signature);
    const auto point = base64_decode(public_key);
    // Wrong Base64 or a decoded signature other than 96 bytes is simply a failed check, never an
    // exception.
    if (!plain || !point || plain->size() != 2 * kHalf) return false;
    PKey key = public_key_from(*point);
    if (!key) return false;
    Sig sig(ECDSA_SIG_new());
    const auto* bytes = reinterpret_cast<const unsigned char*>(plain->data());
    BIGNUM* r = BN_bin2bn(bytes, kHalf, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + kHalf, kHalf, nullptr);
    // On success ECDSA_SIG_set0 takes ownership of r and s; only on failure are they still ours to
    // free.
    if (ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // i2d allocates der itself; it is released with OPENSSL_free after the check.
    const int der_len = i2d_ECDSA_SIG(sig.get(), &der);
    if (der_len <= 0) return false;
    MdCtx md(EVP_MD_CTX_new());
    const bool ok = EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha384(), nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(md.get(), der, static_cast<std::size_t>(der_len),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    OPENSSL_free(der);
    return ok;
}

}  // namespace signhost
