// bcrypt.h needs the types windows.h defines first.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <vector>

#include "archive_error.h"
#include "crypto.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

// Every CNG failure here surfaces as an unsupported-method error, not as damage.
[[noreturn]] void CryptoFailed() { Fail(TUL_ERROR_UNSUPPORTED, "crypto library failed"); }

// Follows the NT_SUCCESS rule: non-negative statuses succeed.
bool Ok(NTSTATUS status) { return status >= 0; }

}  // namespace

struct Sha256::Impl {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

// Opens the SHA-256 provider, then a hash object on it. CNG allocates the hash object's memory
// because no buffer is passed.
Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  if (!Ok(BCryptOpenAlgorithmProvider(&impl_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !Ok(BCryptCreateHash(impl_->algorithm, &impl_->hash, nullptr, 0, nullptr, 0, 0)))
    CryptoFailed();
}

// The hash object is destroyed before the provider it came from; each handle is released only if
// it was created.
Sha256::~Sha256() {
  if (impl_->hash != nullptr) BCryptDestroyHash(impl_->hash);
  if (impl_->algorithm != nullptr) BCryptCloseAlgorithmProvider(impl_->algorithm, 0);
}

void Sha256::Update(std::span<const uint8_t> data) {
  if (!Ok(BCryptHashData(impl_->hash, const_cast<PUCHAR>(data.data()),
                         static_cast<ULONG>(data.size()), 0)))
    CryptoFailed();
}

// The output length passed must equal the 32-byte digest size, or CNG rejects the call.
Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  if (!Ok(BCryptFinishHash(impl_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
    CryptoFailed();
  return digest;
}

struct Aes256CbcDecryptor::Impl {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
  AesBlock iv{};  // CNG updates it in place, which carries the chain on
};

Aes256CbcDecryptor::Aes256CbcDecryptor(const AesKey& key, const AesBlock& iv)
    : impl_(std::make_unique<Impl>()) {
  impl_->iv = iv;
  // CNG takes the chaining mode as a wide string; sizeof mode counts its bytes, terminator
  // included.
  wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
  if (!Ok(BCryptOpenAlgorithmProvider(&impl_->algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)) ||
      !Ok(BCryptSetProperty(impl_->algorithm, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode),
                            sizeof mode, 0)) ||
      !Ok(BCryptGenerateSymmetricKey(impl_->algorithm, &impl_->key, nullptr, 0,
                                     const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()),
                                     0)))
    CryptoFailed();
}

// Releases the key before its provider, skipping handles that were never created.
Aes256CbcDecryptor::~Aes256CbcDecryptor() {
  if (impl_->key != nullptr) BCryptDestroyKey(impl_->key);
  if (impl_->algorithm != nullptr) BCryptCloseAlgorithmProvider(impl_->algorithm, 0);
}

// No padding flag is passed, so in must be whole blocks. CNG overwrites the iv buffer with the
// last ciphertext block, which lets the next call continue the chain. Producing fewer bytes than
// given also counts as failure.
void Aes256CbcDecryptor::Decrypt(std::span<const uint8_t> in, std::span<uint8_t> out) {
  ULONG produced = 0;
  if (!Ok(BCryptDecrypt(impl_->key, const_cast<PUCHAR>(in.data()), static_cast<ULONG>(in.size()),
                        nullptr, impl_->iv.data(), static_cast<ULONG>(impl_->iv.size()), out.data(),
                        static_cast<ULONG>(out.size()), &produced, 0)) ||
      produced != in.size())
    CryptoFailed();
}

}  // namespace qm::archive
