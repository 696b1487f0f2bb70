// Stored-password scrambling. The expected texts were computed outside this program with the
// openssl command line (DES-ECB, key = first 8 characters of the upper-case MD5 hex digest of the
// bytes 38 00 30 00 37), so a wrong key derivation or padding cannot pass.
#include <gtest/gtest.h>

#include "db/password_scrambler.h"
#include "platform/error.h"

namespace pelmora {
namespace {

struct Vector {
  std::string plain;
  std::string hex;
};

TEST(LogonScrambler, MatchesIndependentVectors) {
  const Vector vectors[] = {
      {"", ""},
      {"a", "f2c64731f0be79ac"},
      {"secret", "c671e83e638cbf48"},
      {"12345678", "6614e5a4f9d10142"},  // exactly one block: no padding block
      {"123456789", "6614e5a4f9d10142ae7e66022de41f00"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(ScramblePassword(v.plain), v.hex) << v.plain;
    EXPECT_EQ(UnscramblePassword(v.hex), v.plain) << v.hex;
  }
}

TEST(LogonScrambler, NonAsciiPasswordsSurvive) {
  // UTF-8 bytes are scrambled as they are (openssl over the UTF-8 bytes of "pässwörd").
  const std::string umlauts = "p\xC3\xA4ssw\xC3\xB6rd";
  EXPECT_EQ(ScramblePassword(umlauts), "4ff308d45a0928fbd5d823071e3149d7");
  for (const std::string& p : {umlauts, std::string("\xE2\x82\xAC uro \xF0\x9F\x98\x80"),
                               std::string("quote\"back\\slash'")})
    EXPECT_EQ(UnscramblePassword(ScramblePassword(p)), p);
  // Files of earlier versions carry one Latin-1 byte per character: read back as UTF-8 text.
  EXPECT_EQ(UnscramblePassword("54c79409349c6c86"), umlauts);
}

TEST(LogonScrambler, HexInputRules) {
  EXPECT_EQ(UnscramblePassword("6614E5A4F9D10142"), "12345678");  // upper-case digits
  EXPECT_EQ(UnscramblePassword("6614e5a4f9d10142a"), "12345678");  // odd last digit ignored
  EXPECT_EQ(UnscramblePassword("6614e5a4f9d10142ae7e"), "12345678");  // incomplete block ignored
  try {
    UnscramblePassword("6614e5a4f9d1014g");
    FAIL() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
  try {
    ScramblePassword(std::string("abc\0", 4));
    FAIL() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
}

}  // namespace
}  // namespace pelmora
