#pragma once
// Scrambling of stored passwords (session files and remembered servers): single DES in ECB mode
// with a fixed key, written as lower-case hexadecimal text. It hides a password from a casual
// look at a file; it is not protection against anyone who has the program.
#include <string>

namespace pelmora {

// Pads the text with NUL bytes to a multiple of 8, encrypts every 8-byte block and returns two
// lower-case hex digits per byte. "" gives "". A text ending in a NUL character raises
// "Error: the last char is NULL char." (it could not be told apart from the padding).
std::string ScramblePassword(const std::string& plain);

// Reverses ScramblePassword. Any character outside 0-9, A-F, a-f raises "Error: not a Hex String";
// an odd last digit and an incomplete last block are ignored; trailing NUL bytes are removed.
std::string UnscramblePassword(const std::string& hexText);

}  // namespace pelmora
