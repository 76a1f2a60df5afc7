// The opening of the engine's log files (messages, IO rows).
#pragma once

#include "simengine/model/result.h"

#include <cstdio>
#include <string>

namespace plexa {

// Opens a log for writing (appending or truncating) without waiting for a
// FIFO's reader, so opening never holds the caller.
Result<std::FILE*> openLogFile(const std::string& path, bool append);

} // namespace plexa
