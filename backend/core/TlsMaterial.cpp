/*
 * Loads or creates the TLS files for the HTTPS hosts. ensure reuses the CA certificate, server
 * certificate and server key in a directory when usable accepts them. Otherwise it generates fresh
 * P-256 keys, has makeCertificate build a self-signed CA and a server certificate signed by it,
 * and writes them all as PEM. OpenSSL objects are held in unique_ptr with Deleter, so every early
 * return frees them, and each failing step becomes a BackendError naming that step.
 */
#include "backend/core/TlsMaterial.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <system_error>

namespace backend {
namespace {

// A name under the configured service domain that the server certificate must cover.
constexpr const char* kNamedHostProbe = "account.fieldlark.test";

// One deleter type for keys, certificates and files, chosen by overload, so the three aliases
// below share it.
struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(FILE* p) const { std::fclose(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;
using File = std::unique_ptr<FILE, Deleter>;

// Lifetime of both certificates in days, counted from the moment of creation.
constexpr long kValidDays = 3650;

// Adds one extension given in OpenSSL's configuration text. The context names issuer and subject,
// so values such as "hash" and "keyid:always" can be computed from their keys. The extension is
// freed afterwards because X509_add_ext stores its own copy.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// With a null issuer the certificate is self-signed: its issuer name is its own subject and it is
// signed with its own key. Any failure returns null, so the caller only checks the pointer.
Cert makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority)
{
    Cert cert(X509_new());
    if (!cert)
        return nullptr;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    // Clearing the top bit keeps the 16-byte serial a positive integer when encoded.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER* asn = BN_to_ASN1_INTEGER(bn, nullptr);
    BN_free(bn);
    const bool serialOk = asn && X509_set_serialNumber(cert.get(), asn) == 1;
    ASN1_INTEGER_free(asn);
    // Version value 2 selects X.509 v3, which the extensions below need.
    if (!serialOk || X509_set_version(cert.get(), 2) != 1)
        return nullptr;
    // Validity starts a day in the past, so a peer whose clock runs up to a day behind still
    // accepts the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24L * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fieldlark"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    if (X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;
    X509* signer = issuer ? issuer : cert.get();
    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (authority) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE")
            && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // The server names cover loopback by address and by name, plus every host under the
        // service domain, which usable later probes with kNamedHostProbe. The authority key
        // identifier is taken from the CA's subject key identifier made with "hash".
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE")
            && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment")
            && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth")
            && addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost,DNS:*.fieldlark.test")
            && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        return nullptr;
    return cert;
}

bool writeCert(const std::filesystem::path& path, X509* cert)
{
    File f(std::fopen(path.c_str(), "wb"));
    return f && PEM_write_X509(f.get(), cert) == 1;
}

bool writeKey(const std::filesystem::path& path, EVP_PKEY* key)
{
    File f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return false;
    std::error_code ec;
    // Permissions are narrowed to owner read and write after the file is created and before the
    // key is written into it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
    return PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

// The stored pair is usable when both load, the key belongs to the certificate and the
// certificate is valid for at least another day.
bool usable(const TlsMaterial& m)
{
    File certFile(std::fopen(m.serverCertificate.c_str(), "rb"));
    File keyFile(std::fopen(m.serverKey.c_str(), "rb"));
    File caFile(std::fopen(m.caCertificate.c_str(), "rb"));
    if (!certFile || !keyFile || !caFile)
        return false;
    Cert cert(PEM_read_X509(certFile.get(), nullptr, nullptr, nullptr));
    Key key(PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr));
    Cert ca(PEM_read_X509(caFile.get(), nullptr, nullptr, nullptr));
    if (!cert || !key || !ca || X509_check_private_key(cert.get(), key.get()) != 1)
        return false;
    // The services are also reached by their configured names (the account service's among them).
    if (X509_check_host(cert.get(), kNamedHostProbe, 0, 0, nullptr) != 1)
        return false;
    // Both certificates must outlive the next 24 hours; one that expires within a day causes
    // everything to be regenerated.
    time_t tomorrow = time(nullptr) + 24 * 3600;
    return X509_cmp_time(X509_get0_notAfter(cert.get()), &tomorrow) > 0
        && X509_cmp_time(X509_get0_notAfter(ca.get()), &tomorrow) > 0;
}

} // namespace

BackendResult<TlsMaterial> TlsMaterial::ensure(const std::filesystem::path& directory)
{
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec)
        return BackendError { "cannot create " + directory.string() + ": " + ec.message() };
    TlsMaterial m { directory / "ca.pem", directory / "server.pem", directory / "server-key.pem" };
    // Reuse keeps the existing CA, so a copy of ca.pem already given to clients stays valid.
    // Otherwise both CA and server are remade, even if only one of them failed the check.
    if (usable(m))
        return m;

    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        return BackendError { "cannot generate TLS keys" };
    Cert ca = makeCertificate(caKey.get(), "fieldlark loopback CA", nullptr, nullptr, true);
    if (!ca)
        return BackendError { "cannot make the CA certificate" };
    Cert server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false);
    if (!server)
        return BackendError { "cannot make the server certificate" };
    // The CA key is written next to the others but is not part of TlsMaterial and is not read back
    // by usable.
    if (!writeCert(m.caCertificate, ca.get()) || !writeCert(m.serverCertificate, server.get())
        || !writeKey(m.serverKey, serverKey.get()) || !writeKey(directory / "ca-key.pem", caKey.get()))
        return BackendError { "cannot write TLS files into " + directory.string() };
    return m;
}

} // namespace backend
