// An engine library that has InitDll and none of the other routines.
extern "C" __attribute__((visibility("default"))) void InitDll() {}
