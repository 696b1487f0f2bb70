#pragma once
// Making generated names unique, and two small list helpers that go with it.
#include <string>
#include <vector>

namespace pelmora {

// The name for a taken name: its first maxLength - digits characters, "_" and a counter padded
// with "0" to digits - 1 places. The counter continues a "_<n>" ending that lies beyond the kept
// part (n + 1) and is 1 otherwise. With 30 and 4: "p_name_0" -> "p_name_0_001"; a 30-character
// name ending in "_001" -> its first 26 characters + "_002".
std::string MakeUniqueName(const std::string& name, int maxLength, int digits);

// Index of the last item equal to text (with case), -1 when none.
int LastIndexOfText(const std::vector<std::string>& list, const std::string& text);
// Removes quoteChar around every item that starts and ends with it.
void RemoveQuoteChar(std::vector<std::string>& list, char quoteChar);

}  // namespace pelmora
