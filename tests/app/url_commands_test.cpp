// The "halvorin:" URL commands: each command, exact matching, the order of
// several URLs, what runs without trust, and URLs that are ignored.
#include "app/AppDelegate.h"
#include "app/LayoutStore.h"
#include "engine/WindowManager.h"
#include "picker/AppIndex.h"
#include "picker/SnapPicker.h"
#include "support/CommandFixture.h"
#include "support/PickerProbe.h"

namespace halvorin {
namespace {

using Trace = std::vector<std::string>;

class UrlCommandsTest : public test::CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        set("pickerAfterKeyboard", true);
        fresh();
    }
    // A closed picker, no undo history and one saved layout, "Coding" (id layout-1).
    void fresh() {
        resetSharedInstances();
        window->frame = Rect(100, 100, 500, 400);
        LayoutStore::shared().saveCurrent("Coding");
        standInTrace().clear();
    }
    // What the stand-ins were asked, then the picker left open, if any. The
    // picker's own refresh of the application index is left out.
    Trace open(std::vector<std::string> urls) {
        standInTrace().clear();
        delegate->openUrls(urls);
        Trace t = standInTrace();
        standInTrace().clear();
        std::erase(t, "AppIndex.refreshIfNeeded");
        if (auto picker = test::openPicker()) t.push_back(*picker);
        return t;
    }
};

TEST_F(UrlCommandsTest, EachCommandDoesItsOneThing) {
    struct Case {
        std::string url;
        Trace expected;
    };
    const Case cases[] = {
        {"halvorin://layout/Coding", {"LayoutStore.restore Coding"}},
        {"halvorin://layout/coding", {"LayoutStore.restore Coding"}}, // names match ignoring case
        {"halvorin://layout/Nothing", {}},
        {"halvorin://layout", {}},
        {"halvorin://Layout/Coding", {}}, // commands match exactly
        {"halvorin://save-layout/My%20Work", {"LayoutStore.saveCurrent My Work"}},
        {"halvorin://save-layout/Work/Left", {"LayoutStore.saveCurrent Work/Left"}},
        {"halvorin://save-layout", {}},
        {"halvorin://save-layout/", {}},
        {"halvorin://delete-layout/CODING", {"LayoutStore.delete layout-1"}},
        {"halvorin://delete-layout/Nothing", {}},
        {"halvorin://settings", {"PanelWindows.showSettings"}},
        {"halvorin://settings/ignored", {"PanelWindows.showSettings"}},
        {"halvorin://welcome", {"PanelWindows.showWelcome"}},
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
        fresh();
        EXPECT_EQ(open({c.url}), c.expected) << c.url;
    }
}

TEST_F(UrlCommandsTest, WindowActionAndUndoMoveTheFocusedWindow) {
    EXPECT_EQ(open({"halvorin://picker/leftHalf"}), Trace{"fill leftHalf"});
    EXPECT_EQ(open({"halvorin://leftHalf"}), Trace{}) << "the action closes the open picker";
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(open({"halvorin://undo"}), Trace{});
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));

    desktop.workspace().setFrontmost(std::nullopt);
    EXPECT_EQ(open({"halvorin://picker", "halvorin://maximize"}), Trace{}) << "closed even without a window";
    EXPECT_EQ(desktop.workspace().beepCount(), 0) << "no focused window: nothing, silently";
}

TEST_F(UrlCommandsTest, SeveralUrlsRunInOrderEachToTheEnd) {
    EXPECT_EQ(open({"halvorin://save-layout/A", "halvorin://layout/a", "halvorin://delete-layout/A",
                    "halvorin://layout/A", "https://layout/A", "halvorin://settings", "halvorin://leftHalf",
                    "halvorin://picker/%zz", "halvorin://welcome"}),
              (Trace{"LayoutStore.saveCurrent A", "LayoutStore.restore A", "LayoutStore.delete layout-2",
                     "PanelWindows.showSettings", "PanelWindows.showWelcome"}));
    ASSERT_EQ(LayoutStore::shared().layouts().size(), 1u);
    EXPECT_EQ(LayoutStore::shared().layouts().front().name, "Coding");
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875)) << "the window action finished before the next URL";
}

TEST_F(UrlCommandsTest, WithoutTrustOnlyTheWindowCommandsPrompt) {
    desktop.accessibility().setTrusted(false);
    EXPECT_EQ(open({"halvorin://leftHalf"}), Trace{});
    EXPECT_EQ(prompts(), 1) << "a window action shows the prompt and nothing else";
    EXPECT_EQ(window->frame, Rect(100, 100, 500, 400));
    EXPECT_EQ(open({"halvorin://switch-side"}), Trace{});
    EXPECT_EQ(prompts(), 2);

    // Without trust no window can be read: the picker opens on the applications.
    AppIndex::shared().apps = {{"/usr/share/applications/org.example.Mail.desktop", "org.example.Mail", "Mail"}};
    EXPECT_EQ(open({"halvorin://picker/topHalf", "halvorin://layout/Coding", "halvorin://save-layout/B",
                    "halvorin://settings", "halvorin://welcome"}),
              (Trace{"LayoutStore.restore Coding", "LayoutStore.saveCurrent B", "PanelWindows.showSettings",
                     "PanelWindows.showWelcome", "fill topHalf"}));
    EXPECT_EQ(prompts(), 2) << "the rest run without asking";
}

TEST_F(UrlCommandsTest, PickerOpensEvenOverAFilledRegion) {
    desktop.addWindow(20, Rect(0, 25, 1440, 438)); // the top half, taken
    EXPECT_EQ(open({"halvorin://picker/topHalf"}), Trace{"fill topHalf"});
}

TEST_F(UrlCommandsTest, PickerNeedsAMainDisplay) {
    desktop.screens().removeAll();
    EXPECT_EQ(open({"halvorin://picker/leftHalf"}), Trace{});
}

} // namespace
} // namespace halvorin
