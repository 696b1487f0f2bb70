// libFuzzer entry of the map strings reader (see fuzz_targets.h).
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return pelmora::fuzz::MapStrings(data, size); }
