// The delegate's window commands and the "halvorin:" URL commands.
#include "app/AppDelegate.h"

#include "app/LayoutStore.h"
#include "core/CommandUrl.h"
#include "core/UrlCommand.h"
#include "engine/AXWindow.h"
#include "engine/Display.h"
#include "engine/Prefs.h"
#include "engine/WindowManager.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"
#include "settings/PanelWindows.h"

#include <cstdio>

namespace halvorin {

// Applies window commands to a given window or the focused one, and turns command URLs into the
// same operations. The commands first pass the trust gate, which asks for the permission and gives
// up when it is missing, then settle on a window, then hand it to WindowManager or SnapPicker.
// URLs are checked and parsed before anything runs, and their result comes back as a status with a
// message, which openUrls prints when the status is not zero.
bool AppDelegate::passesTrustGate() {
    auto& accessibility = platform::accessibility();
    if (accessibility.isProcessTrusted(false)) return true;
    // Shows the prompt; the command is not retried when trust arrives.
    accessibility.isProcessTrusted(true);
    return false;
}

// The result can still be null when nothing has the focus, so callers test it.
AXWindowRef AppDelegate::targetOrFocused(AXWindowRef target) {
    return target ? std::move(target) : AXWindow::focused();
}

// Moves the window, then may offer the other side. The picker step needs a resulting frame, a
// keyboard origin, the setting and a complementary action; when one is missing, the move stands
// alone.
void AppDelegate::run(WindowAction action, bool fromKeyboard, AXWindowRef target) {
    if (!passesTrustGate()) return;
    SnapPicker::shared().dismiss(true);
    // Declared outside the block because both outlive the held reads: the picker step needs them
    // after the hold has ended.
    std::optional<Rect> frame;
    AXWindowRef window;
    {
        // Finding the window and moving it read the same window: once.
        platform::HeldReads held(platform::accessibility());
        window = targetOrFocused(std::move(target));
        if (!window) return;
        frame = WindowManager::shared().perform(action, window);
    }
    if (!frame || !fromKeyboard) return;
    if (!platform::defaults().boolForKey(Prefs::key::kPickerAfterKeyboard)) return;
    auto other = complement(action);
    if (!other) return;
    // The display the window is landing on, not the one it left.
    auto display = Display::bestForAX(*frame);
    if (!display) return;
    SnapPicker::shared().showFilling(*other, *display, window, false);
}

// Works as a toggle: the open panel is tested before any window is looked up, so closing needs no
// focused window. The switch-side URL comes through here too and closes an open picker in the same
// way.
void AppDelegate::switchFocusedSide(AXWindowRef target) {
    if (!passesTrustGate()) return;
    // A second double tap closes the picker the first one opened.
    if (SnapPicker::shared().panel()) {
        SnapPicker::shared().dismiss(true);
        return;
    }
    AXWindowRef window = targetOrFocused(std::move(target));
    if (!window) {
        platform::workspace().beep();
        return;
    }
    SnapPicker::shared().replace(window);
}

void AppDelegate::showPickerForFocusedWindow(AXWindowRef target) {
    if (!passesTrustGate()) return;
    AXWindowRef window = targetOrFocused(std::move(target));
    if (!window) return;
    auto position = window->position();
    auto size = window->size();
    // Either read can fail, and half a frame cannot tell which side the window is on.
    if (!position || !size) return;
    const Rect frame(*position, *size);
    auto display = Display::bestForAX(frame);
    if (!display) return;
    // Put into the coordinates of the window's frame before the two are compared. With a visible
    // frame from 0 to 1920 the centre is 960: a window from 0 to 960 has its centre at 480 and
    // gets the right half, while a full-width one ties at 960 and gets the left.
    const Rect visible = Display::flip(display->visibleFrame);
    // A window left of the display's centre gets the right half; one centred
    // exactly, or right of the centre, the left half.
    WindowAction region = visible.midX() > frame.midX() ? WindowAction::rightHalf : WindowAction::leftHalf;
    SnapPicker::shared().showFilling(region, *display, window, true);
}

void AppDelegate::openUrls(const std::vector<std::string>& urls) {
    // A failed URL is reported and the loop goes on to the next.
    for (const auto& url : urls) {
        const CommandOutcome outcome = openUrl(url);
        if (outcome.status != 0) std::fprintf(stderr, "halvorin: %s\n", outcome.message.c_str());
    }
}

CommandOutcome AppDelegate::openUrl(const std::string& url) {
    if (auto problem = problemWithCommandUrl(url)) return {2, *problem};
    auto parsed = parseCommandUrl(url);
    if (!parsed) return {2, "the URL names no command"};
    const std::string& command = parsed->command;
    const std::string& argument = parsed->argument;
    auto& layouts = LayoutStore::shared();

    // URL command names are tried before window actions, so a word found in both would run as the
    // URL command.
    if (auto named = urlCommandFromName(command)) {
        switch (*named) {
        case UrlCommand::layout:
            if (auto layout = layouts.layout(argument)) layouts.restore(*layout);
            break;
        case UrlCommand::saveLayout:
            if (!argument.empty()) layouts.saveCurrent(argument);
            refreshMenu();
            // The argument is tested again so that a problem left from an earlier save is not
            // reported for a call that saved nothing.
            if (!argument.empty() && layouts.saveProblem())
                return {1, "the layout \"" + argument + "\" was not saved: " + *layouts.saveProblem()};
            break;
        case UrlCommand::deleteLayout: {
            // The URL gives a name, but the deletion goes by the id of the layout found. Without a
            // match nothing is deleted and no saving problem is reported.
            auto layout = layouts.layout(argument);
            if (layout) layouts.deleteLayout(layout->id);
            refreshMenu();
            if (layout && layouts.saveProblem())
                return {1, "the layout \"" + argument + "\" was not deleted from the file: " + *layouts.saveProblem()};
            break;
        }
        case UrlCommand::settings: PanelWindows::shared().showSettings(); break;
        case UrlCommand::welcome: PanelWindows::shared().showWelcome(); break;
        case UrlCommand::undo: WindowManager::shared().undo(); break;
        case UrlCommand::switchSide: switchFocusedSide(); break;
        case UrlCommand::picker: {
            // An argument that names no window action, an empty one included, falls back to the
            // right half. The picker opens on the main screen, not on the display of the focused
            // window.
            WindowAction region = windowActionFromRawValue(argument).value_or(WindowAction::rightHalf);
            auto display = platform::screens().mainScreen();
            if (display) SnapPicker::shared().showFilling(region, *display, AXWindow::focused(), true);
            break;
        }
        }
    } else if (auto action = windowActionFromRawValue(command)) {
        if (!passesTrustGate()) return {};
        SnapPicker::shared().dismiss(true);
        // The result is not used: a URL never opens the picker afterwards.
        platform::HeldReads held(platform::accessibility());
        if (AXWindowRef window = AXWindow::focused()) WindowManager::shared().perform(*action, window);
    }
    return {};
}

} // namespace halvorin
