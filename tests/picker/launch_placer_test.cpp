// Installed applications in the picker and launching one into a spot, on
// the simulated desktop: the index (own id, duplicates, how often it is
// listed), the wait for the launched application's window, and the
// placeholder's states.
#include "picker/AppIndex.h"
#include "picker/LaunchPlacer.h"
#include "picker/PickerViews.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>

namespace halvorin {
namespace {

using ::testing::ElementsAre;

// Accessibility coordinates, with y growing down from the top of the display: 25 + 875 = 900
// reaches the bottom of the standard 1440×900 screen.
const Rect kRightHalf(720, 25, 720, 875);

// Keeps the name it was made from, so a test can tell which icon the placer asked for. The size is
// fixed because these tests check only the name.
class FakeIcon final : public PickerImage {
public:
    explicit FakeIcon(std::string name) : name(std::move(name)) {}
    Size size() const override { return {64, 64}; }
    std::string name;
};

// Views that hand out their placeholder looks and icons named after the entry's icon.
class RecordingViews final : public PickerViews {
public:
    PickerImageRef installedAppIcon(const std::string& icon) override { return std::make_shared<FakeIcon>(icon); }
    // The look and its view are stored in the same call, so the last entries of both lists belong
    // to the same placeholder. look() and placeholderPanel() rely on that pairing.
    std::shared_ptr<platform::View> makePlaceholderView(std::shared_ptr<const LaunchPlaceholderLook> look) override {
        looks.push_back(look);
        auto view = std::make_shared<sim::SimView>("placeholder");
        views.push_back(view);
        return view;
    }
    std::vector<std::shared_ptr<const LaunchPlaceholderLook>> looks;
    std::vector<std::shared_ptr<platform::View>> views;
};

// The tests stage what the simulated desktop lists and how it launches, call launchViewer(), then
// move the simulated clock with advance(). Results show in two places: `placed` gains an entry
// whenever the placer's callback runs, and the recording views give the placeholder's label,
// spinner and panel.
class LaunchPlacerTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        views = std::make_shared<RecordingViews>();
        PickerViews::install(views);
        // The fields are application id, name, icon and path. launchViewer() passes this same path
        // and id, so the launch finds this entry.
        installed().staged = {{"org.example.viewer", "Viewer", "viewer-icon", "/apps/org.example.viewer.desktop"}};
    }
    // The views are installed through a static call and would outlast the test, so they are taken
    // out again before the base class tears down the desktop.
    void TearDown() override {
        PickerViews::install(nullptr);
        EngineFixture::TearDown();
    }
    sim::SimInstalledApplications& installed() { return desktop.installedApplications(); }

    // Launches the viewer into the right half, recording what is placed.
    void launchViewer() {
        LaunchPlacer::launch("/apps/org.example.viewer.desktop", "org.example.viewer", "Viewer", kRightHalf,
                             [this](const AXWindowRef& w) { placed.push_back(w); });
    }
    // Needs a launch to have made a placeholder first, since back() on an empty list is undefined.
    const LaunchPlaceholderLook& look() { return *views->looks.back(); }
    // Finds the panel by the identity of its view. It returns null once the desktop no longer
    // lists the panel, which placeholderShown() treats the same as a hidden one.
    sim::SimPanel* placeholderPanel() {
        for (auto* panel : desktop.panels())
            if (panel->contentView() == views->views.back()) return panel;
        return nullptr;
    }
    bool placeholderShown() {
        auto* panel = placeholderPanel();
        return panel && panel->isVisible();
    }

    std::shared_ptr<RecordingViews> views;
    std::vector<AXWindowRef> placed;
};

// org.example.b is staged twice and the first entry wins, so the path under /user hides the one
// under /apps. The entry without a name takes its id as its name, and the order of the listing is
// kept.
TEST_F(LaunchPlacerTest, TheIndexListsEachApplicationOnceWithoutTheProgramItself) {
    installed().staged = {{"org.example.b", "Bee", "bee", "/user/b.desktop"},
                          {"org.halvorin.Halvorin", "Halvorin", "", "/apps/org.halvorin.Halvorin.desktop"},
                          {"org.example.a", "", "", "/apps/a.desktop"},
                          {"org.example.b", "Bee (system)", "", "/apps/b.desktop"}};
    auto& index = AppIndex::shared();
    index.refreshIfNeeded();
    EXPECT_TRUE(index.building);
    EXPECT_TRUE(index.apps.empty()) << "the list arrives later, on the main queue";
    desktop.mainQueue().runPending();
    EXPECT_FALSE(index.building);
    EXPECT_THAT(index.apps, ElementsAre(AppIndex::App{"/user/b.desktop", "org.example.b", "Bee", "bee"},
                                        AppIndex::App{"/apps/a.desktop", "org.example.a", "org.example.a", ""}));
}

TEST_F(LaunchPlacerTest, TheIndexIsListedAgainOnlyWhenOlderThanTenMinutes) {
    auto& index = AppIndex::shared();
    index.refreshIfNeeded();
    index.refreshIfNeeded();
    EXPECT_EQ(installed().listings, 1) << "not while a listing runs";
    desktop.mainQueue().runPending(); // the listing ends at 0 s
    // Emptying the desktop's applications makes the second listing visible in the result: the
    // index still holds the viewer until that listing has ended.
    installed().staged.clear();
    advance(AppIndex::kMaxAge);
    index.refreshIfNeeded();
    EXPECT_EQ(installed().listings, 1) << "600 s after the last listing is not more than 600 s";
    advance(0.01);
    index.refreshIfNeeded();
    EXPECT_EQ(installed().listings, 2);
    desktop.mainQueue().runPending();
    EXPECT_TRUE(index.apps.empty()) << "a listing that finds nothing empties the list";
}

// Windows appear at 0.5 s (dialog), 0.9 s (minimised) and 1.3 s (the right one). With a search
// every 0.2 s, the one at 1.4 s is the first that can find it, so nothing is placed at 1.25 s and
// one window is at 1.45 s.
TEST_F(LaunchPlacerTest, TheFirstNewWindowIsPlacedOnceAndBroughtForward) {
    // Already running with a window; the launch hands over to another
    // process of the same application, whose first window is a dialog,
    // then a minimised window, then the one to place.
    desktop.addApplication(50, "org.example.viewer", "Viewer");
    auto& old = desktop.addWindow(50, Rect(0, 25, 400, 400), "Old");
    installed().launcher = [this](const std::string&) {
        desktop.mainQueue().after(0.5, [this] {
            desktop.addApplication(60, "org.example.viewer", "Viewer");
            auto& dialog = desktop.addWindow(60, Rect(10, 40, 100, 100), "Splash");
            dialog.subrole = "AXDialog";
        });
        // Adding and minimising happen in one queued step, so no search can run between them and
        // see the window open.
        desktop.mainQueue().after(
            0.9, [this] { desktop.setMinimized(desktop.addWindow(60, Rect(10, 40, 100, 100), "Hidden"), true); });
        desktop.mainQueue().after(1.3, [this] { desktop.addWindow(60, Rect(10, 40, 100, 100), "New"); });
        // The result names 777, while the windows belong to 50 and 60. The placer therefore has to
        // find the window through the application's id and not through the process it was told
        // about.
        return platform::LaunchResult{true, 777, {}};
    };

    launchViewer();
    EXPECT_THAT(installed().launches, ElementsAre("org.example.viewer"));
    EXPECT_EQ(look().label, "Opening Viewer\u2026");
    EXPECT_TRUE(look().spinning);
    ASSERT_TRUE(look().icon);
    EXPECT_EQ(static_cast<const FakeIcon&>(*look().icon).name, "viewer-icon");
    ASSERT_TRUE(placeholderShown());
    // Flipping gives y = 900 - (25 + 875) = 0. The inset then moves the origin to (726, 6) and
    // takes 12 off each dimension: 720 - 12 = 708 and 875 - 12 = 863.
    EXPECT_EQ(placeholderPanel()->frame(), Rect(726, 6, 708, 863)) << "the area, flipped and inset by 6";
    EXPECT_TRUE(placeholderPanel()->ignoresMouseEvents());

    advance(1.25);
    EXPECT_TRUE(placed.empty()) << "the old window, the dialog and the minimised one are not it";
    advance(0.2);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NE(placed[0]->element(), old.element());
    const sim::Window* chosen = desktop.window(placed[0]->element());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->title, "New");
    EXPECT_EQ(desktop.workspace().frontmostPid(), 60);
    // Runs well past the ten seconds a search may last, so a search that went on after placing
    // would show up as a second entry.
    advance(15);
    EXPECT_EQ(placed.size(), 1u) << "placed at most once";
    EXPECT_FALSE(placeholderShown()) << "the placeholder faded out";
}

// Twenty gaps of 0.2 s make 4 s, so the checks stand at 3.9 s and 4.1 s. Until then an old window
// is held back, because a new one could still come.
TEST_F(LaunchPlacerTest, ARunningApplicationWithNoNewWindowIsPlacedWithItsOwnAtTheThirtiethAttempt) {
    desktop.addApplication(50, "org.example.viewer", "Viewer");
    desktop.addWindow(50, Rect(0, 25, 400, 400), "Old");
    launchViewer(); // the launcher starts nothing new
    // Searches at 0, 0.2, …: the one with attempts 30 is the 21st, 4 s in.
    advance(3.9);
    EXPECT_TRUE(placed.empty());
    advance(0.2);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(desktop.window(placed[0]->element())->title, "Old");
}

TEST_F(LaunchPlacerTest, FailuresShowTheFailureAndPlaceNothing) {
    struct Case {
        std::string what;
        std::function<void()> stage;
        // Seconds until the failure must show. Zero also skips the check that the spinner is still
        // turning.
        double failsBy;
    };
    const Case cases[] = {
        {"the launch fails",
         [this] {
             installed().launcher = [](const std::string&) {
                 return platform::LaunchResult{false, std::nullopt, "no such file"};
             };
         },
         0.0},
        {"the application is not installed", [this] { installed().staged.clear(); }, 0.0},
        {"no window within ten seconds", [] {}, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the staged application and the default launcher, since an earlier case may have
        // changed either.
        installed().staged = {{"org.example.viewer", "Viewer", "viewer-icon", "/apps/org.example.viewer.desktop"}};
        installed().launcher = nullptr;
        c.stage();
        placed.clear();
        launchViewer();
        if (c.failsBy > 0) {
            // Looks at 9.95 s, when the search must still run, and then at 10.05 s, when it must
            // have given up.
            advance(c.failsBy - 0.05);
            EXPECT_TRUE(look().spinning);
        }
        advance(0.1);
        EXPECT_EQ(look().label, "Couldn't open a window");
        EXPECT_FALSE(look().spinning);
        EXPECT_TRUE(placeholderShown()) << "the failure stays for 1.5 s";
        // 1.5 s for the message and 0.2 s for the fade that follows it.
        advance(1.5 + 0.2);
        EXPECT_FALSE(placeholderShown());
        EXPECT_TRUE(placed.empty());
        // A window that turns up later is not placed.
        desktop.addApplication(90, "org.example.viewer", "Viewer");
        desktop.addWindow(90, Rect(0, 25, 100, 100), "Late");
        // Longer than a whole search, so one that was still alive would have found the late
        // window.
        advance(11);
        EXPECT_TRUE(placed.empty());
        // Without this the next case would start with the application running and a window open,
        // and that window would be placed after 4 s in place of the expected failure.
        desktop.removeApplication(90);
    }
}

} // namespace
} // namespace halvorin
