// An engine library that has InitDll and nothing else.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) int PartialInitCount = 0;
}

extern "C" __attribute__((visibility("default"))) void InitDll()
{
    ++PartialInitCount;
}
