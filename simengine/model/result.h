// Why the engine did not do what it was asked: the one form every refusal
// takes, from a check deep inside a conversion up to the routine, where the
// reason becomes the one critical message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plexa {

struct Refusal {
    std::string Why;

    // The same reason behind what was being done: "line 7: " + Why and
    // "Cannot load a plant from p.txt: " + Why read alike.
    Refusal under(std::string_view context) const
    {
        std::string text(context);
        text += ": ";
        text += Why;
        return {std::move(text)};
    }
};

inline Refusal because(std::string why)
{
    return {std::move(why)};
}

// A value, or the refusal that stands in its place.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Refusal refusal) : m_refusal(std::move(refusal)) {}

    explicit operator bool() const noexcept { return m_value.has_value(); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T&& operator*() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

    const Refusal& refusal() const noexcept { return m_refusal; }
    const std::string& why() const noexcept { return m_refusal.Why; }

private:
    std::optional<T> m_value;
    Refusal m_refusal;
};

// Done, or refused.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Refusal refusal) : m_refused(true), m_refusal(std::move(refusal)) {}

    explicit operator bool() const noexcept { return !m_refused; }
    const Refusal& refusal() const noexcept { return m_refusal; }
    const std::string& why() const noexcept { return m_refusal.Why; }

private:
    bool m_refused = false;
    Refusal m_refusal;
};

using Status = Result<void>;

// What a piece of work has to tell beside its result: notes (info
// messages) and problems (critical ones), each in order. Only the engine
// posts them.
struct Report {
    std::vector<std::string> Notes;
    std::vector<Refusal> Problems;

    void note(std::string text) { Notes.push_back(std::move(text)); }
    void problem(Refusal refusal) { Problems.push_back(std::move(refusal)); }
    bool empty() const noexcept { return Notes.empty() && Problems.empty(); }
};

} // namespace plexa
