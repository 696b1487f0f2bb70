#include "db/password_scrambler.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "platform/error.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

// The fixed pass phrase. Its key is the MD5 of the first five bytes of its UTF-16LE form (five
// bytes, not ten: the stored files of earlier versions were written with that key), as 32
// upper-case hex digits, of which the first eight characters are the DES key bytes.
constexpr char kPassPhrase[] = "80716";

std::string Md5UpperHex(const unsigned char* data, size_t size) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data, size) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &digestLen) != 1)
    throw EPelmoraError("MD5 digest is not available");
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < digestLen; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0F];
  }
  return out;
}

const DES_key_schedule& KeySchedule() {
  static const DES_key_schedule schedule = [] {
    std::string utf16;
    for (const char* p = kPassPhrase; *p; ++p) {
      utf16 += *p;  // the pass phrase is ASCII: low byte, then a zero high byte
      utf16 += '\0';
    }
    const size_t chars = sizeof(kPassPhrase) - 1;
    std::string keyText = Md5UpperHex(reinterpret_cast<const unsigned char*>(utf16.data()), chars);
    keyText.resize(8, '\0');
    DES_cblock key;
    for (int i = 0; i < 8; ++i) key[i] = static_cast<unsigned char>(keyText[i]);
    DES_key_schedule ks;
    DES_set_key_unchecked(&key, &ks);
    return ks;
  }();
  return schedule;
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    if (len == 2 && c < 0xC2) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// Our texts are UTF-8, so a password is scrambled as its UTF-8 bytes: every character survives.
// (Taking only the low byte of each character, as earlier versions did, loses every character
// beyond Latin-1.) For ASCII passwords the result is byte for byte the earlier one.
std::string ScramblePassword(const std::string& plain) {
  if (!plain.empty() && plain.back() == '\0')
    throw EPelmoraError("Error: the last char is NULL char.");
  std::string padded = plain;
  padded.resize((plain.size() + 7) / 8 * 8, '\0');
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(padded.size() * 2);
  for (size_t i = 0; i < padded.size(); i += 8) {
    DES_cblock in, enc;
    for (int k = 0; k < 8; ++k) in[k] = static_cast<unsigned char>(padded[i + k]);
    DES_ecb_encrypt(&in, &enc, const_cast<DES_key_schedule*>(&KeySchedule()), DES_ENCRYPT);
    for (int k = 0; k < 8; ++k) {
      out += hex[enc[k] >> 4];
      out += hex[enc[k] & 0x0F];
    }
  }
  return out;
}

std::string UnscramblePassword(const std::string& hexText) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
    int hi = HexDigitValue(hexText[i]), lo = HexDigitValue(hexText[i + 1]);
    if (hi < 0 || lo < 0) throw EPelmoraError("Error: not a Hex String");
    bytes += static_cast<char>(hi * 16 + lo);
  }
  std::string plain;
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    DES_cblock in, dec;
    for (int k = 0; k < 8; ++k) in[k] = static_cast<unsigned char>(bytes[i + k]);
    DES_ecb_encrypt(&in, &dec, const_cast<DES_key_schedule*>(&KeySchedule()), DES_DECRYPT);
    plain.append(reinterpret_cast<const char*>(dec), 8);
  }
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  // Files of earlier versions hold one byte per character (Latin-1); such a byte sequence is
  // almost never valid UTF-8, so it is read as Latin-1 instead of being passed on broken.
  if (!IsValidUtf8(plain)) plain = Latin1ToUtf8(plain);
  return plain;
}

}  // namespace pelmora
