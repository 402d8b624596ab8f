// The encrypted coder: AES-256-CBC with a key derived from the password by
// iterated SHA-256 over salt, UTF-16LE password and a round counter.
#ifndef QUILLMARK_ARCHIVE_AES_DECODER_H
#define QUILLMARK_ARCHIVE_AES_DECODER_H

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto.h"
#include "decode_stream.h"

namespace qm::archive {

// Encoders use 2^19 rounds; beyond 2^24 a damaged header could keep us
// hashing for hours.
constexpr uint32_t kMaxKeyRoundsPower = 24;
// Marks a key made of salt and password without hashing.
constexpr uint32_t kUnhashedKeyPower = 0x3F;

struct AesParameters {
  uint32_t roundsPower = 0;
  std::vector<uint8_t> salt;
  AesBlock iv{};
};

AesParameters ParseAesProperties(const std::vector<uint8_t>& properties);
AesKey DeriveAesKey(const AesParameters& parameters, std::u16string_view password);

// Asks for the password once, when the first encrypted coder needs it, and
// keeps derived keys: every folder of an archive usually shares one salt.
class KeyProvider {
 public:
  using AskPassword = std::function<std::optional<std::u16string>()>;
  explicit KeyProvider(AskPassword ask) : ask_(std::move(ask)) {}
  AesKey KeyFor(const AesParameters& parameters);

 private:
  AskPassword ask_;
  bool asked_ = false;
  std::optional<std::u16string> password_;
  std::map<std::string, AesKey> keys_;  // by rounds and salt
};

class AesStream : public DecodeStream {
 public:
  AesStream(std::unique_ptr<DecodeStream> input, const AesKey& key, const AesBlock& iv);
  size_t Read(std::span<uint8_t> out) override;

 private:
  std::unique_ptr<DecodeStream> input_;
  Aes256CbcDecryptor cipher_;
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> plain_;
  size_t rawFill_ = 0;
  size_t plainPos_ = 0;
  size_t plainEnd_ = 0;
  bool inputEnded_ = false;
};

}  // namespace qm::archive

#endif
