/*
 * Maps an encoding name to one of three output encodings and its byte-order mark, and re-encodes
 * UTF-8 text for writing. EncodeText passes UTF-8 through as it is; for UTF-16 it reads code
 * points one at a time with DecodeUtf8 and hands each 16-bit unit to PutUnit, which puts its two
 * bytes in the chosen order.
 */
#include "write/text_encoding.h"

#include <cstdint>

#include "platform/strings.h"

namespace pelmora {

TTextEncoding TextEncodingOf(std::string_view encodingName) {
  // Empty names and "ANSI" give UTF-8, as does any name containing "UTF-8", "UTF-8 + BOM"
  // included; "Unicode" and every unknown name fall to UTF-16LE.
  if (SameText(encodingName, "ANSI") || encodingName.find("UTF-8") != std::string_view::npos ||
      encodingName.empty())
    return TTextEncoding::Utf8;
  if (encodingName == "Unicode Big Endian") return TTextEncoding::Utf16BE;
  return TTextEncoding::Utf16LE;
}

std::string ByteOrderMarkOf(std::string_view encodingName) {
  if (encodingName == "UTF-8 + BOM") return "\xEF\xBB\xBF";
  if (encodingName == "Unicode") return "\xFF\xFE";
  if (encodingName == "Unicode Big Endian") return "\xFE\xFF";
  return {};
}

namespace {

// Decodes one code point at s[i]; an invalid or truncated sequence yields U+FFFD and one byte.
// Hand-written because the standard conversion facets are deprecated and no library of the
// stack offers a plain UTF-8 to UTF-16 call.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // Only the lead byte is consumed, so its orphaned continuation bytes each become their own
  // U+FFFD.
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by sequence length, this rejects overlong forms, values past U+10FFFF and surrogate
  // code points; e.g. C0 80 decodes to 0, below 0x80, and becomes U+FFFD.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

void PutUnit(std::string& out, std::uint16_t unit, bool bigEndian) {
  const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
  if (bigEndian) {
    out += hi;
    out += lo;
  } else {
    out += lo;
    out += hi;
  }
}

}  // namespace

std::string EncodeText(std::string_view utf8, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8) return std::string(utf8);
  const bool bigEndian = encoding == TTextEncoding::Utf16BE;
  std::string out;
  out.reserve(utf8.size() * 2);
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, i);
    // Code points beyond 16 bits become a surrogate pair; e.g. U+1F600 leaves 0xF600, giving
    // 0xD83D and then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(out, static_cast<std::uint16_t>(0xD800 + (cp >> 10)), bigEndian);
      PutUnit(out, static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)), bigEndian);
    } else {
      PutUnit(out, static_cast<std::uint16_t>(cp), bigEndian);
    }
  }
  return out;
}

}  // namespace pelmora
