// The clipboard: plain text in and out.
#pragma once

#include <optional>
#include <string>

namespace halvorin::platform {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // The plain text on the pasteboard (UTF-8); nothing when it holds none.
    virtual std::optional<std::string> string() = 0;
    // Empties the pasteboard, then puts `text` on it as plain text.
    virtual void setString(const std::string& text) = 0;
};

// A pasteboard private to the program: for desktops without a clipboard, and
// the simulated desktop's, which tests fill and read.
class MemoryPasteboard final : public Pasteboard {
public:
    std::optional<std::string> string() override { return m_text; }
    void setString(const std::string& text) override {
        m_text = text;
        ++m_writes;
    }
    // Puts nothing or non-text content on it, as another program might.
    void clear() { m_text.reset(); }
    int writeCount() const { return m_writes; }

private:
    std::optional<std::string> m_text;
    int m_writes = 0;
};

} // namespace halvorin::platform
