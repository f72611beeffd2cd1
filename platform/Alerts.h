// Alerts: a message with ordered buttons and an optional text field, shown
// one at a time; an alert asked for while another is up waits its turn.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

struct AlertTextField {
    std::string placeholder;
    std::string text; // what the field holds when the alert appears
    int width = 260;
    int height = 24;
};

struct Alert {
    std::string message;
    std::string informativeText;
    // In order; the first is the default button (Return).
    std::vector<std::string> buttons;
    // The button Escape and closing the alert answer; none means the alert
    // can only be answered with a button.
    std::optional<std::size_t> cancelButton;
    // With a field, it holds the keyboard focus when the alert appears.
    std::optional<AlertTextField> textField;
};

struct AlertAnswer {
    std::size_t button = 0; // index into Alert::buttons
    std::string text;       // the field's text; empty without a field
};

// The queue is the same on every desktop: the backend only presents the
// alert at the head and reports its answer. No alert ever runs a nested
// event loop, so a timer that fires while one is up cannot open another
// on top of it.
class Alerts {
public:
    using Done = std::function<void(const AlertAnswer&)>;

    virtual ~Alerts() = default;

    // Shows `alert` once every alert asked for before it has been answered;
    // `done` runs on the main thread with the answer, before the next alert
    // appears. An alert with no buttons gets an "OK".
    void show(Alert alert, Done done);
    // The alert on screen; none when the queue is empty.
    const Alert* current() const { return m_queue.empty() ? nullptr : &m_queue.front().alert; }
    std::size_t waiting() const { return m_queue.empty() ? 0 : m_queue.size() - 1; }

protected:
    // Puts the alert at the head of the queue on screen; the backend calls
    // answered() exactly once for it, never from inside present().
    virtual void present(const Alert& alert) = 0;
    // The user's answer to the alert on screen; the next one, if any, follows.
    void answered(const AlertAnswer& answer);

private:
    struct Pending {
        Alert alert;
        Done done;
    };
    std::deque<Pending> m_queue;
    bool m_answering = false;
};

// For desktops that cannot show alerts: each is answered with its cancel
// button (else its last button) on the main queue, as a user who dismissed
// it would.
class UnattendedAlerts final : public Alerts {
protected:
    void present(const Alert& alert) override;
};

} // namespace halvorin::platform
