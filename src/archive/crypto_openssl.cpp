#include <openssl/evp.h>

#include "archive_error.h"
#include "crypto.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

[[noreturn]] void CryptoFailed() { Fail(TUL_ERROR_UNSUPPORTED, "crypto library failed"); }

}  // namespace

struct Sha256::Impl {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->context = EVP_MD_CTX_new();
  if (impl_->context == nullptr || EVP_DigestInit_ex(impl_->context, EVP_sha256(), nullptr) != 1)
    CryptoFailed();
}

Sha256::~Sha256() { EVP_MD_CTX_free(impl_->context); }

void Sha256::Update(std::span<const uint8_t> data) {
  if (EVP_DigestUpdate(impl_->context, data.data(), data.size()) != 1) CryptoFailed();
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(impl_->context, digest.data(), &length) != 1 || length != digest.size())
    CryptoFailed();
  return digest;
}

struct Aes256CbcDecryptor::Impl {
  EVP_CIPHER_CTX* context = nullptr;
};

Aes256CbcDecryptor::Aes256CbcDecryptor(const AesKey& key, const AesBlock& iv)
    : impl_(std::make_unique<Impl>()) {
  impl_->context = EVP_CIPHER_CTX_new();
  if (impl_->context == nullptr ||
      EVP_DecryptInit_ex(impl_->context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
      EVP_CIPHER_CTX_set_padding(impl_->context, 0) != 1)
    CryptoFailed();
}

Aes256CbcDecryptor::~Aes256CbcDecryptor() { EVP_CIPHER_CTX_free(impl_->context); }

void Aes256CbcDecryptor::Decrypt(std::span<const uint8_t> in, std::span<uint8_t> out) {
  int produced = 0;
  if (EVP_DecryptUpdate(impl_->context, out.data(), &produced, in.data(),
                        static_cast<int>(in.size())) != 1 ||
      static_cast<size_t>(produced) != in.size())
    CryptoFailed();
}

}  // namespace qm::archive
