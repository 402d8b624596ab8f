// The two primitives the encrypted coder needs, from the platform's crypto
// library: libcrypto on POSIX, CNG on Windows.
#ifndef QUILLMARK_ARCHIVE_CRYPTO_H
#define QUILLMARK_ARCHIVE_CRYPTO_H

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace qm::archive {

using Sha256Digest = std::array<uint8_t, 32>;
using AesKey = std::array<uint8_t, 32>;
using AesBlock = std::array<uint8_t, 16>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(std::span<const uint8_t> data);
  Sha256Digest Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// AES-256 in CBC mode without padding, decrypting whole blocks; the chaining
// value carries over from one call to the next.
class Aes256CbcDecryptor {
 public:
  Aes256CbcDecryptor(const AesKey& key, const AesBlock& iv);
  ~Aes256CbcDecryptor();
  Aes256CbcDecryptor(const Aes256CbcDecryptor&) = delete;
  Aes256CbcDecryptor& operator=(const Aes256CbcDecryptor&) = delete;
  // in.size() is a multiple of 16 and equals out.size().
  void Decrypt(std::span<const uint8_t> in, std::span<uint8_t> out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::archive

#endif
