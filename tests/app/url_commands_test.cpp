// The "halvorin:" URL commands: each command, exact matching, the order of
// several URLs, what runs without trust, and URLs that are ignored.
#include "app/AppDelegate.h"
#include "app/LayoutStore.h"
#include "engine/WindowManager.h"
#include "picker/AppIndex.h"
#include "picker/SnapPicker.h"
#include "settings/PanelWindows.h"
#include "support/CommandFixture.h"
#include "support/PickerProbe.h"
#include "support/TracedWelcomeWindows.h"

#include <algorithm>

namespace halvorin {
namespace {

using Trace = std::vector<std::string>;

class UrlCommandsTest : public test::CommandFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because fresh() below uses the window it provides.
        CommandFixture::SetUp();
        SettingsWindows::install(std::make_shared<test::TracedWelcomeWindows>());
        test::shellTrace().clear();
        set("pickerAfterKeyboard", true);
        // Runs after the setting is on, so an action that leaves no picker in the trace does so
        // with "pickerAfterKeyboard" enabled.
        fresh();
    }
    void TearDown() override {
        CommandFixture::TearDown();
        SettingsWindows::install(nullptr);
    }
    // A closed picker, no undo history and one saved layout, "Coding", of
    // the window at kSaved; the window has moved to (100, 100, 500, 400) since.
    void fresh() {
        // Order matters: the reset comes before the save, or it could take "Coding" away again,
        // and the window must stand at kSaved while saving so that the layout records that frame.
        // Only then does it move, which makes a later restore visible.
        resetSharedInstances();
        window->frame = kSaved;
        LayoutStore::shared().saveCurrent("Coding");
        window->frame = Rect(100, 100, 500, 400);
        test::shellTrace().clear();
    }
    static std::vector<std::string> layoutNames() {
        std::vector<std::string> out;
        for (const auto& l : LayoutStore::shared().layouts()) out.push_back(l.name);
        return out;
    }
    // How often the settings window was brought forward.
    static int settingsShown() {
        // With no settings window yet, or one of another type, the cast gives null and the count
        // is 0, so a first showing still counts as an increase.
        auto* window = dynamic_cast<PlainSettingsWindow*>(PanelWindows::shared().settingsWindow());
        return window ? window->timesBroughtForward : 0;
    }
    // The settings window brought forward, what the stand-ins were asked, then what changed among the layouts
    // ("saved <name>", "deleted <name>", "restored" when the window is back
    // at kSaved, where "Coding" has it), then the picker left open, if any.
    Trace open(const std::vector<std::string>& urls) {
        test::shellTrace().clear();
        // A copy, not a reference: the URLs change the store, and the comparison below needs the
        // list as it was.
        const auto before = LayoutStore::shared().layouts();
        const int shownBefore = settingsShown();
        delegate->openUrls(urls);
        Trace t;
        // The counter is cumulative, so only the increase belongs to this call. Going from 1 to 3
        // would add "settings shown" twice.
        for (int i = shownBefore; i < settingsShown(); ++i) t.push_back("settings shown");
        t.insert(t.end(), test::shellTrace().begin(), test::shellTrace().end());
        test::shellTrace().clear();
        const auto& after = LayoutStore::shared().layouts();
        // Layouts are compared by id, not by name. Saving over "Coding" makes a layout with a new
        // id, so it shows up as both "saved Coding" and "deleted Coding".
        auto has = [](const std::vector<SavedLayout>& list, const SavedLayout& l) {
            return std::any_of(list.begin(), list.end(), [&](const SavedLayout& x) { return x.id == l.id; });
        };
        for (const auto& l : after)
            if (!has(before, l)) t.push_back("saved " + l.name);
        for (const auto& l : before)
            if (!has(after, l)) t.push_back("deleted " + l.name);
        // Tells only where the window ended up. A window moved anywhere else, by leftHalf for
        // instance, adds nothing to the trace, so such tests check the frame themselves.
        if (window->frame == kSaved) t.push_back("restored");
        if (auto picker = test::openPicker()) t.push_back(*picker);
        return t;
    }
    // Must differ from the (100, 100, 500, 400) that fresh() leaves, or every trace would end in
    // "restored".
    static constexpr Rect kSaved{300, 300, 200, 200};
};

TEST_F(UrlCommandsTest, EachCommandDoesItsOneThing) {
    struct Case {
        std::string url;
        Trace expected;
    };
    // Where a picker URL names no valid action, the focused window decides: its centre is at x =
    // 100 + 500 / 2 = 350, left of the middle at 720, so the picker fills rightHalf.
    const Case cases[] = {
        {"halvorin://layout/Coding", {"restored"}},
        {"halvorin://layout/coding", {"restored"}}, // names match ignoring case
        {"halvorin://layout/Nothing", {}},
        {"halvorin://layout", {}},
        {"halvorin://Layout/Coding", {}}, // commands match exactly
        {"halvorin://save-layout/My%20Work", {"saved My Work"}},
        {"halvorin://save-layout/Work/Left", {"saved Work/Left"}},
        {"halvorin://save-layout/Coding", {"saved Coding", "deleted Coding"}}, // replaced by a new one
        {"halvorin://save-layout", {}},
        {"halvorin://save-layout/", {}},
        {"halvorin://delete-layout/CODING", {"deleted Coding"}},
        {"halvorin://delete-layout/Nothing", {}},
        {"halvorin://settings", {"settings shown"}},
        {"halvorin://settings/ignored", {"settings shown"}},
        {"halvorin://welcome", {"welcome shown"}},
        {"halvorin://switch-side", {"switch (100, 100, 500, 400)"}},
        {"halvorin://picker/topHalf", {"fill topHalf"}},
        {"halvorin://picker/lastTwoThirds", {"fill lastTwoThirds"}},
        {"halvorin://picker/TopHalf", {"fill rightHalf"}}, // names no action
        {"halvorin://picker/nonsense", {"fill rightHalf"}},
        {"halvorin://picker", {"fill rightHalf"}},
        {"halvorin://leftHalf", {}}, // and no picker afterwards
        {"halvorin://LeftHalf", {}},
        {"halvorin://left-half", {}},
        {"halvorin://frobnicate/x", {}},
        {"halvorin://", {}},
        {"halvorin:settings", {}},   // no host: the empty command
        {"Halvorin://settings", {}}, // another scheme
        {"https://settings", {}},
        {"halvorin://settings/%zz", {}}, // malformed
        {"halvorin://set tings", {}},
        {"halvorin://save-layout/a%00b", {}},
        {"halvorin://save-layout/%FF", {}},
        {"halvorin://save-layout/" + std::string(5000, 'x'), {}},
    };
    for (const auto& c : cases) {
        // Without this, a layout saved or deleted by one case would change what the next one
        // finds.
        fresh();
        EXPECT_EQ(open({c.url}), c.expected) << c.url;
    }
}

// What each URL says back to the launch that asked: nothing for a command,
// status 2 and why for a URL that is no command (which runs nothing).
TEST_F(UrlCommandsTest, AUrlThatIsNoCommandRunsNothingAndSaysWhy) {
    struct Case {
        std::string url;
        int status;
        std::string said; // part of the message
    };
    const Case cases[] = {
        {"halvorin://layout/Nothing", 0, ""},
        {"halvorin://save-layout", 0, ""},
        {"halvorin://settings/ignored", 0, ""},
        {"halvorin://frobnicate", 2, "names no command of Halvorin (\"frobnicate\")"},
        {"halvorin://LeftHalf", 2, "names no command of Halvorin (\"LeftHalf\")"},
        {"halvorin://", 2, "names no command: the form is halvorin://COMMAND"},
        {"halvorin:leftHalf", 2, "names no command: the form is halvorin://COMMAND"},
        {"Halvorin://settings", 2, "is not a halvorin:// URL"},
        {"https://settings", 2, "is not a halvorin:// URL"},
        {"halvorin://%zz", 2, "is not a well-formed URL"},
        {"halvorin://set tings", 2, "is not a well-formed URL"},
        {"halvorin://leftHalf%00", 2, "holds an escape that is no text"},
        {"halvorin://%0A", 2, "holds an escape that is no text"},
        {"halvorin://save-layout/%ff", 2, "holds an escape that is no text"},
        {"halvorin://save-layout/%C2%9B", 2, "holds an escape that is no text"},
        {"halvorin://leftHalf\u009b", 2, "holds a control character"},
        {"halvorin://leftHalf\n", 2, "holds a control character"},
        {std::string("halvorin://left\xffHalf"), 2, "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        fresh();
        const CommandOutcome outcome = delegate->openUrl(c.url);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.message.find(c.said), std::string::npos) << outcome.message;
        // A refused URL must leave exactly what fresh() set up: no picker, only "Coding", and the
        // window where it was.
        if (c.status != 0) {
            EXPECT_EQ(test::shellTrace(), Trace{}) << "it ran something";
            EXPECT_FALSE(test::openPicker());
            EXPECT_EQ(layoutNames(), std::vector<std::string>{"Coding"});
            EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));
        }
    }
}

TEST_F(UrlCommandsTest, WindowActionAndUndoMoveTheFocusedWindow) {
    EXPECT_EQ(open({"halvorin://picker/leftHalf"}), Trace{"fill leftHalf"});
    EXPECT_EQ(open({"halvorin://leftHalf"}), Trace{}) << "the action closes the open picker";
    // The left half of a display 1440 wide, below a menu bar of 25: 720 wide and 875 high.
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(open({"halvorin://undo"}), Trace{});
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));

    desktop.workspace().setFrontmost(std::nullopt);
    // Both URLs go in one call, so the trace shows only what is left after maximize.
    EXPECT_EQ(open({"halvorin://picker", "halvorin://maximize"}), Trace{}) << "closed even without a window";
    EXPECT_EQ(desktop.workspace().beepCount(), 0) << "no focused window: nothing, silently";
}

TEST_F(UrlCommandsTest, SeveralUrlsRunInOrderEachToTheEnd) {
    // "A" is saved and deleted within one call, so comparing the lists before and after shows
    // neither. "layout/a" puts the window back at (100, 100, 500, 400), which is not kSaved, so no
    // "restored" appears either.
    EXPECT_EQ(open({"halvorin://save-layout/A", "halvorin://leftHalf", "halvorin://layout/a",
                    "halvorin://delete-layout/A", "halvorin://layout/A", "https://layout/A", "halvorin://settings",
                    "halvorin://picker/%zz", "halvorin://welcome"}),
              (Trace{"settings shown", "welcome shown"}));
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400)) << "A restored after the window action had finished";
    EXPECT_EQ(layoutNames(), std::vector<std::string>{"Coding"}) << "and deleted";
}

TEST_F(UrlCommandsTest, WithoutTrustOnlyTheWindowCommandsPrompt) {
    desktop.accessibility().setTrusted(false);
    // prompts() keeps counting through the test: 1 after this command, 2 after switch-side, and
    // still 2 at the end.
    EXPECT_EQ(open({"halvorin://leftHalf"}), Trace{});
    EXPECT_EQ(prompts(), 1) << "a window action shows the prompt and nothing else";
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));
    EXPECT_EQ(open({"halvorin://switch-side"}), Trace{});
    EXPECT_EQ(prompts(), 2);

    // Without trust no window can be read: the picker opens on the applications.
    desktop.installedApplications().staged = {
        {"org.example.Mail", "Mail", "", "/usr/share/applications/org.example.Mail.desktop"}};
    // The application has to be staged before the index is refreshed, and indexed before the
    // picker is asked for.
    AppIndex::shared().refreshIfNeeded();
    advance(0);
    // The picker URL comes first but its entry last, because open() appends the picker at the end.
    // "layout/Coding" leaves no "restored": the window stays where it is.
    EXPECT_EQ(open({"halvorin://picker/topHalf", "halvorin://layout/Coding", "halvorin://save-layout/B",
                    "halvorin://settings", "halvorin://welcome"}),
              (Trace{"settings shown", "welcome shown", "saved B", "fill topHalf"}));
    // An ASSERT, so that back() on the next line is sure to be "B", added after "Coding".
    ASSERT_EQ(LayoutStore::shared().layouts().size(), 2u);
    EXPECT_TRUE(LayoutStore::shared().layouts().back().windows.empty()) << "no window can be read without trust";
    EXPECT_EQ(prompts(), 2) << "the rest run without asking";
}

TEST_F(UrlCommandsTest, PickerOpensEvenOverAFilledRegion) {
    // Half of the 875 visible points is 437.5, so a height of 438 covers the whole region. After a
    // keyboard action a filled region gets no picker, but an explicit picker URL opens one
    // regardless.
    desktop.addWindow(20, Rect(0, 25, 1440, 438)); // the top half, taken
    EXPECT_EQ(open({"halvorin://picker/topHalf"}), Trace{"fill topHalf"});
}

TEST_F(UrlCommandsTest, PickerNeedsAMainDisplay) {
    // With no display there is no area from which to work out the left half, so the command ends
    // without a picker.
    desktop.screens().removeAll();
    EXPECT_EQ(open({"halvorin://picker/leftHalf"}), Trace{});
}

} // namespace
} // namespace halvorin
