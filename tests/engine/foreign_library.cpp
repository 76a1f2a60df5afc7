// A sound shared library that is no engine: none of the 40 routines.
extern "C" __attribute__((visibility("default"))) int ForeignRoutine() { return 0; }
