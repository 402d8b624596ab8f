/*
 * Gives Sha256 and Aes256CbcDecryptor their OpenSSL functions through a table of pointers looked
 * up in libcrypto at run time. Crypto() opens the library and resolves the whole table on first
 * use. Each Impl takes a reference to that shared table as it is made, so a missing library fails
 * the constructor before any context exists. Contexts are created and initialised in the
 * constructors, used by Update/Finish or Decrypt, and freed in the destructors. Any OpenSSL call
 * reporting failure ends in an unsupported-library error.
 */
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <optional>

#include "archive_error.h"
#include "crypto.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// Used when an OpenSSL call returns anything but success; the error is reported as an unsupported
// library, not as corrupt data.
[[noreturn]] void CryptoFailed() { Fail(TUL_ERROR_UNSUPPORTED, "crypto library failed"); }

#define QM_STRING(x) #x
// Two steps so the argument is macro-expanded before it is stringized: OPENSSL_VERSION_MAJOR
// becomes its number, not its own name.
#define QM_EXPAND_STRING(x) QM_STRING(x)

// libcrypto is opened when an encrypted archive first needs it. Linked to
// the library it would be loaded and relocated with it, a millisecond of
// every process's start whether any archive is encrypted or not.
struct Libcrypto {
  decltype(&EVP_MD_CTX_new) mdContextNew;
  decltype(&EVP_MD_CTX_free) mdContextFree;
  decltype(&EVP_sha256) sha256;
  decltype(&EVP_DigestInit_ex) digestInit;
  decltype(&EVP_DigestUpdate) digestUpdate;
  decltype(&EVP_DigestFinal_ex) digestFinal;
  decltype(&EVP_CIPHER_CTX_new) cipherContextNew;
  decltype(&EVP_CIPHER_CTX_free) cipherContextFree;
  decltype(&EVP_CIPHER_CTX_set_padding) setPadding;
  decltype(&EVP_aes_256_cbc) aes256Cbc;
  decltype(&EVP_DecryptInit_ex) decryptInit;
  decltype(&EVP_DecryptUpdate) decryptUpdate;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  // A missing symbol yields null, which makes the && chain in OpenLibcrypto stop at the first
  // absent name.
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<Libcrypto> OpenLibcrypto() {
  // The library of the major version the headers belong to; it stays open.
  void* library =
      dlopen("libcrypto.so." QM_EXPAND_STRING(OPENSSL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  Libcrypto f{};
  const bool complete = Resolve(library, "EVP_MD_CTX_new", f.mdContextNew) &&
                        Resolve(library, "EVP_MD_CTX_free", f.mdContextFree) &&
                        Resolve(library, "EVP_sha256", f.sha256) &&
                        Resolve(library, "EVP_DigestInit_ex", f.digestInit) &&
                        Resolve(library, "EVP_DigestUpdate", f.digestUpdate) &&
                        Resolve(library, "EVP_DigestFinal_ex", f.digestFinal) &&
                        Resolve(library, "EVP_CIPHER_CTX_new", f.cipherContextNew) &&
                        Resolve(library, "EVP_CIPHER_CTX_free", f.cipherContextFree) &&
                        Resolve(library, "EVP_CIPHER_CTX_set_padding", f.setPadding) &&
                        Resolve(library, "EVP_aes_256_cbc", f.aes256Cbc) &&
                        Resolve(library, "EVP_DecryptInit_ex", f.decryptInit) &&
                        Resolve(library, "EVP_DecryptUpdate", f.decryptUpdate);
  // A library lacking any one of the functions is treated the same as no library at all.
  if (!complete) return std::nullopt;
  return f;
}

const Libcrypto& Crypto() {
  // Opened once per process (a thread-safe static): the library is the
  // process's, like the loader's own list of libraries.
  static const std::optional<Libcrypto> library = OpenLibcrypto();
  // A failed open is cached as nullopt, so every later call fails at once without trying dlopen
  // again.
  if (!library) Fail(TUL_ERROR_UNSUPPORTED, "libcrypto cannot be loaded");
  return *library;
}

}  // namespace

struct Sha256::Impl {
  const Libcrypto& crypto = Crypto();
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  const Libcrypto& c = impl_->crypto;
  impl_->context = c.mdContextNew();
  if (impl_->context == nullptr || c.digestInit(impl_->context, c.sha256(), nullptr) != 1)
    CryptoFailed();
}

Sha256::~Sha256() { impl_->crypto.mdContextFree(impl_->context); }

void Sha256::Update(std::span<const uint8_t> data) {
  if (impl_->crypto.digestUpdate(impl_->context, data.data(), data.size()) != 1) CryptoFailed();
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  // SHA-256 writes 32 bytes; any other reported length is treated as a library failure.
  if (impl_->crypto.digestFinal(impl_->context, digest.data(), &length) != 1 ||
      length != digest.size())
    CryptoFailed();
  return digest;
}

struct Aes256CbcDecryptor::Impl {
  const Libcrypto& crypto = Crypto();
  EVP_CIPHER_CTX* context = nullptr;
};

Aes256CbcDecryptor::Aes256CbcDecryptor(const AesKey& key, const AesBlock& iv)
    : impl_(std::make_unique<Impl>()) {
  const Libcrypto& c = impl_->crypto;
  impl_->context = c.cipherContextNew();
  // Padding is switched off so each Decrypt yields exactly the blocks it was given; no final call
  // is made to strip padding.
  if (impl_->context == nullptr ||
      c.decryptInit(impl_->context, c.aes256Cbc(), nullptr, key.data(), iv.data()) != 1 ||
      c.setPadding(impl_->context, 0) != 1)
    CryptoFailed();
}

Aes256CbcDecryptor::~Aes256CbcDecryptor() { impl_->crypto.cipherContextFree(impl_->context); }

void Aes256CbcDecryptor::Decrypt(std::span<const uint8_t> in, std::span<uint8_t> out) {
  // With padding off the produced count equals in.size() only when the input is whole 16-byte
  // blocks; out must have room for in.size() bytes.
  int produced = 0;
  if (impl_->crypto.decryptUpdate(impl_->context, out.data(), &produced, in.data(),
                                  static_cast<int>(in.size())) != 1 ||
      static_cast<size_t>(produced) != in.size())
    CryptoFailed();
}

}  // namespace qm::archive
