#pragma once
// Encodings of the files the program writes. Text is UTF-8 in memory; "ANSI" is UTF-8 on this
// platform, every name containing "UTF-8" is UTF-8, "Unicode Big Endian" is UTF-16BE and every
// other name UTF-16LE.
#include <string>
#include <string_view>

namespace pelmora {

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE };

TTextEncoding TextEncodingOf(std::string_view encodingName);
// The byte-order mark a new file of that encoding starts with: EF BB BF for "UTF-8 + BOM",
// FF FE for "Unicode", FE FF for "Unicode Big Endian", none for the others.
std::string ByteOrderMarkOf(std::string_view encodingName);
// utf8 in the given encoding. Bytes that are no valid UTF-8 become U+FFFD in UTF-16 output and
// pass unchanged in UTF-8 output.
std::string EncodeText(std::string_view utf8, TTextEncoding encoding);

}  // namespace pelmora
