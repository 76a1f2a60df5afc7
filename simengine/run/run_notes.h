// Where the run thread's own messages go: a bounded ring that the writer
// thread hands to the message sink. Posting never allocates, locks or
// waits; a message that does not fit the ring is counted as lost.
#pragma once

namespace plexa {

class RunNotes {
public:
    virtual ~RunNotes() = default;
    virtual void post(bool critical, const char* text) noexcept = 0;
};

} // namespace plexa
