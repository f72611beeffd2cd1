// What the six input components share: each acquires its monitors in
// `start` and releases them in `stop`; starting twice keeps the first start.
#pragma once

namespace halvorin {

class InputComponent {
public:
    virtual ~InputComponent() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace halvorin
