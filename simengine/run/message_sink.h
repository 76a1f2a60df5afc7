// Where every part of the simulated engine reports to the panel: the info
// and critical queues that CallHas*Msgs / CallFetch*Msg drain.
#pragma once

#include <string_view>

namespace plexa {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Both may be called from any thread; they copy the text and return
    // quickly (a bounded queue and a short lock), never touching a file.
    virtual void info(std::string_view text) = 0;
    virtual void critical(std::string_view text) = 0;
};

} // namespace plexa
