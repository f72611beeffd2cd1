// Handing a file to the desktop: a mail composer with it attached, or the
// file manager showing it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halvorin::platform {

struct MailDraft {
    std::string recipient;
    std::string subject;
    std::string body;
    std::filesystem::path attachment; // empty for none
};

class Sharing {
public:
    virtual ~Sharing() = default;
    // Opens the user's mail composer with the draft; false when no composer
    // could be started (the caller then falls back to the clipboard).
    virtual bool composeMail(const MailDraft& draft) = 0;
    // Shows the file selected in the file manager, or at least opens its
    // folder. `done` is told later, on the main thread, whether anything
    // showed it.
    virtual void revealFile(const std::filesystem::path& file, std::function<void(bool shown)> done) = 0;
};

// For desktops with neither: no composer, nothing revealed; it remembers
// what it was asked, for tests.
class RecordingSharing final : public Sharing {
public:
    bool composeMail(const MailDraft& draft) override {
        drafts.push_back(draft);
        return composerAvailable;
    }
    void revealFile(const std::filesystem::path& file, std::function<void(bool)> done) override {
        revealed.push_back(file);
        if (done) done(fileManagerAvailable);
    }

    bool composerAvailable = false;
    bool fileManagerAvailable = true;
    std::vector<MailDraft> drafts;
    std::vector<std::filesystem::path> revealed;
};

} // namespace halvorin::platform
