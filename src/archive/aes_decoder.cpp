/*
 * Turns encryption properties into a rounds power, salt and IV, derives a key from a UTF-16
 * password with them, and decrypts a wrapped stream with that key. ParseAesProperties comes first;
 * KeyProvider::KeyFor then asks for the password at most once and caches each key under its rounds
 * power and salt, so entries sharing them derive it once; AesStream takes the key and IV and
 * serves plain bytes from whole 16-byte blocks of its input.
 */
#include "aes_decoder.h"

#include <algorithm>
#include <cstring>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {
namespace {

constexpr size_t kAesBufferSize = 1 << 16;

// Each UTF-16 unit becomes two bytes, low byte first: "ab" gives 61 00 62 00.
std::vector<uint8_t> PasswordBytes(std::u16string_view password) {
  std::vector<uint8_t> bytes;
  bytes.reserve(password.size() * 2);
  for (char16_t c : password) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

}  // namespace

AesParameters ParseAesProperties(const std::vector<uint8_t>& p) {
  AesParameters parameters;
  if (p.empty()) Fail(TUL_ERROR_UNSUPPORTED, "encryption properties missing");
  parameters.roundsPower = p[0] & 0x3Fu;
  if (parameters.roundsPower > kMaxKeyRoundsPower && parameters.roundsPower != kUnhashedKeyPower)
    Fail(TUL_ERROR_UNSUPPORTED, "too many key rounds");
  // With bits 6 and 7 both clear there is no salt or IV, and only the one byte is allowed.
  if ((p[0] & 0xC0) == 0) {
    if (p.size() != 1) Fail(TUL_ERROR_UNSUPPORTED, "bad encryption properties");
    return parameters;
  }
  if (p.size() < 2) Fail(TUL_ERROR_UNSUPPORTED, "bad encryption properties");
  // Bit 7 adds one to the salt size and bit 6 one to the IV size, plus the second byte's high and
  // low nibbles. E.g. 0x53, 0x0F: power 19, no salt, IV 1 + 15 = 16, so exactly 18 bytes are
  // required.
  const size_t saltSize = ((p[0] >> 7) & 1u) + (p[1] >> 4);
  const size_t ivSize = ((p[0] >> 6) & 1u) + (p[1] & 0x0Fu);
  if (p.size() != 2 + saltSize + ivSize) Fail(TUL_ERROR_UNSUPPORTED, "bad encryption properties");
  parameters.salt.assign(p.begin() + 2, p.begin() + 2 + static_cast<ptrdiff_t>(saltSize));
  std::copy_n(p.begin() + 2 + static_cast<ptrdiff_t>(saltSize), ivSize, parameters.iv.begin());
  return parameters;
}

AesKey DeriveAesKey(const AesParameters& parameters, std::u16string_view password) {
  const std::vector<uint8_t> secret = PasswordBytes(password);
  AesKey key{};
  // This power means no hashing: the key is the salt, then the password bytes, cut at the key's
  // size.
  if (parameters.roundsPower == kUnhashedKeyPower) {
    size_t pos = 0;
    for (uint8_t b : parameters.salt) key[pos++] = b;
    for (size_t i = 0; i < secret.size() && pos < key.size(); ++i) key[pos++] = secret[i];
    return key;
  }
  // Each round hashes salt, password and the 64-bit round number; many
  // rounds go to the hash at once, which keeps the per-call overhead small.
  const size_t roundSize = parameters.salt.size() + secret.size() + 8;
  constexpr uint64_t kRoundsPerBatch = 256;
  std::vector<uint8_t> batch(roundSize * kRoundsPerBatch);
  Sha256 sha;
#if defined(TUL_KEY_ROUNDS_POWER_LIMIT)
  // Fuzz builds: a full derivation per input would starve the fuzzer.
  const uint64_t rounds = uint64_t{1}
                          << std::min<uint32_t>(parameters.roundsPower, TUL_KEY_ROUNDS_POWER_LIMIT);
#else
  const uint64_t rounds = uint64_t{1} << parameters.roundsPower;
#endif
  // Each batch packs up to 256 rounds for one Update, with the round number little-endian; e.g. an
  // empty salt and password "ab" make 12-byte rounds, and power 19 takes 2,048 full batches.
  for (uint64_t round = 0; round < rounds;) {
    const uint64_t count = std::min(kRoundsPerBatch, rounds - round);
    uint8_t* at = batch.data();
    for (uint64_t i = 0; i < count; ++i, ++round) {
      if (!parameters.salt.empty()) std::memcpy(at, parameters.salt.data(), parameters.salt.size());
      at += parameters.salt.size();
      if (!secret.empty()) std::memcpy(at, secret.data(), secret.size());
      at += secret.size();
      for (int k = 0; k < 8; ++k) *at++ = static_cast<uint8_t>(round >> (8 * k));
    }
    sha.Update(std::span<const uint8_t>(batch.data(), static_cast<size_t>(at - batch.data())));
  }
  return sha.Finish();
}

// The password is asked for only on the first call, even when that call gets none, so later calls
// fail the same way without asking again.
AesKey KeyProvider::KeyFor(const AesParameters& parameters) {
  if (!asked_) {
    asked_ = true;
    if (ask_) password_ = ask_();
  }
  if (!password_) Fail(TUL_ERROR_UNSUPPORTED, "the archive needs a password");
  std::string id(1, static_cast<char>(parameters.roundsPower));
  id.append(parameters.salt.begin(), parameters.salt.end());
  auto found = keys_.find(id);
  if (found != keys_.end()) return found->second;
  const AesKey key = DeriveAesKey(parameters, *password_);
  keys_.emplace(std::move(id), key);
  return key;
}

AesStream::AesStream(std::unique_ptr<DecodeStream> input, const AesKey& key, const AesBlock& iv)
    : input_(std::move(input)), cipher_(key, iv), raw_(kAesBufferSize), plain_(kAesBufferSize) {}

// Fills raw_ until it holds a whole block, is full or input ends, decrypts every whole block and
// moves leftover bytes to the front. E.g. 20 bytes then end: 16 are decrypted, 4 kept, and the
// next call returns 0.
size_t AesStream::Read(std::span<uint8_t> out) {
  while (plainPos_ == plainEnd_) {
    while (!inputEnded_ && rawFill_ < raw_.size()) {
      const size_t n = input_->Read(std::span(raw_).subspan(rawFill_));
      inputEnded_ = n == 0;
      rawFill_ += n;
      if (rawFill_ >= 16) break;
    }
    const size_t whole = rawFill_ & ~size_t{15};
    // A trailing partial block is padding the encoder never wrote; there is
    // nothing in it to decrypt.
    if (whole == 0) return 0;
    cipher_.Decrypt(std::span(raw_).first(whole), std::span(plain_).first(whole));
    std::memmove(raw_.data(), raw_.data() + whole, rawFill_ - whole);
    rawFill_ -= whole;
    plainPos_ = 0;
    plainEnd_ = whole;
  }
  const size_t n = std::min(out.size(), plainEnd_ - plainPos_);
  std::memcpy(out.data(), plain_.data() + plainPos_, n);
  plainPos_ += n;
  return n;
}

}  // namespace qm::archive
