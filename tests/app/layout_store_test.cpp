// Saved layouts on the simulated desktop: saving, restoring (title
// matching, launching missing applications, frames off every display,
// saved front-to-back order), deleting, and layouts.json read and written.
#include "app/LayoutStore.h"
#include "support/EngineFixture.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace halvorin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Upper-case on purpose: decoding gives ids back in upper case, and several tests compare a
// decoded layout with this constant directly.
const std::string kUUID = "1B4E28BA-2FA1-41D2-883F-0016D3CCA427";

// Gives each test a temporary folder that the simulated desktop uses as its data folder, so the
// shared store reads and writes layouts.json there. Tests reach the store through store() and call
// resetSharedInstances() to drop it. The next store() call then starts from the file alone, which
// is how a restart of the program is imitated.
class LayoutStoreTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        // A writable array rather than a string literal, because mkdtemp replaces the X characters
        // in place with the name it chose.
        char pattern[] = "/tmp/halvorin-layouts-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // Set before a test body first calls store(), so that the store and file() speak of the
        // same folder.
        desktop.data = dir;
    }
    void TearDown() override {
        // The shared store goes first, while its folder and the simulated desktop are still there.
        resetSharedInstances();
        fs::remove_all(dir);
        EngineFixture::TearDown();
    }

    static LayoutStore& store() { return LayoutStore::shared(); }
    fs::path file() const { return dir / "layouts.json"; }
    // Reads the whole file as it is on disk, past the store's copy in memory. A file that cannot
    // be opened gives an empty string, so comparisons fail rather than throw.
    std::string readFile(const fs::path& path) const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the caller goes on. Earlier content is replaced.
    void writeFile(const std::string& text) const { std::ofstream(file()) << text; }
    // Lists the copies of unreadable files. rfind with position 0 is a test for the prefix. The
    // order is whatever the directory gives, so front() is meaningful just when there is a single
    // entry.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("layouts.json.corrupt-", 0) == 0) out.push_back(entry.path());
        return out;
    }
    // The reference lets a test move the window by assigning its frame and later read where the
    // store put it.
    sim::Window& window(std::int32_t pid, const Rect& frame, const std::string& title) {
        return desktop.addWindow(pid, frame, title);
    }
    // Window ids front to back.
    std::vector<std::uint64_t> stacking() const {
        std::vector<std::uint64_t> out;
        for (auto* w : desktop.stackingOrder()) out.push_back(w->id);
        return out;
    }
    // Installs `id`, whose launch starts process `pid` that opens a window
    // titled `title` `delay` seconds later (never with a negative delay).
    void installLaunchable(const std::string& id, const std::string& name, std::int32_t pid, double delay,
                           const std::string& title = "Main") {
        desktop.installedApplications().staged.push_back({id, name, "", "/apps/" + id + ".desktop"});
        // One launcher serves every id: it ignores its argument and starts the process given here.
        // A second call therefore replaces the first launcher, while the list of installed
        // applications grows.
        desktop.installedApplications().launcher = [this, id, name, pid, delay, title](const std::string&) {
            // The application exists as soon as the launch returns, but its window comes only when
            // the test advances the clock past the delay. The store has to cope with that gap.
            desktop.addApplication(pid, id, name);
            if (delay >= 0)
                desktop.mainQueue().after(
                    delay, [this, pid, title] { desktop.addWindow(pid, Rect(10, 40, 300, 200), title); });
            return platform::LaunchResult{true, pid, {}};
        };
    }

    fs::path dir;
};

TEST_F(LayoutStoreTest, SaveWritesTheFileAndRestorePutsWindowsBackInSavedOrder) {
    // Fixes the clock so that the saved date is known: 1000.25 seconds after the reference date. A
    // quarter is exact in binary, which lets the test compare doubles with ==.
    desktop.mainQueue().setWallClockEpoch(LayoutFile::kReferenceDate + 1000.25);
    addApp(201, "Editor");
    addApp(202, "Term");
    auto& notes = window(201, Rect(0, 25, 720, 875), "Notes");
    auto& shell = window(202, Rect(720, 25, 720, 400), "shell");
    auto& todo = window(201, Rect(720, 425, 720, 475), "Todo"); // frontmost

    const SavedLayout saved = store().saveCurrent("Work");
    EXPECT_TRUE(LayoutFile::canonicalUUID(saved.id)) << saved.id;
    EXPECT_EQ(saved.created, 1000.25);
    // The last window opened is listed first. The two Editor windows stand on either side of the
    // Term window, so this order can't come from listing one application after another.
    EXPECT_THAT(saved.windows, ElementsAre(SavedWindow{"org.example.editor", "Editor", "Todo", 720, 425, 720, 475},
                                           SavedWindow{"org.example.term", "Term", "shell", 720, 25, 720, 400},
                                           SavedWindow{"org.example.editor", "Editor", "Notes", 0, 25, 720, 875}));

    // The file as another program sees it: every key, sorted, and the same layout read back.
    const auto json = nlohmann::json::parse(readFile(file()));
    // An ASSERT, since the code below indexes json[0] and would go wrong on any other shape.
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    std::vector<std::string> keys;
    // nlohmann::json iterates the members of an object in sorted order, so both this list and the
    // dump below have one fixed order to compare with.
    for (auto it = json[0].begin(); it != json[0].end(); ++it) keys.push_back(it.key());
    EXPECT_THAT(keys, ElementsAre("created", "id", "name", "windows"));
    // Whole numbers are printed as 475.0 and not 475, because the frame values are stored as
    // floating point.
    EXPECT_EQ(
        json[0]["windows"][0].dump(),
        R"({"appName":"Editor","bundleID":"org.example.editor","height":475.0,"title":"Todo","width":720.0,"x":720.0,"y":425.0})");
    // decode returns an optional. Comparing it with a plain vector is false when it is empty, so a
    // failed read fails the test without being dereferenced.
    EXPECT_EQ(LayoutFile::decode(readFile(file())), std::vector<SavedLayout>{saved});

    // Scatter them, shuffle the stacking, then restore.
    notes.frame = Rect(300, 300, 400, 300);
    shell.frame = Rect(50, 500, 300, 200);
    todo.frame = Rect(10, 40, 200, 200);
    // A minimised window needs an extra step in restore: it has to be brought back as well as
    // moved.
    desktop.setMinimized(notes, true);
    desktop.raise(shell);
    // Makes the Term application active and its window frontmost, the opposite of what was saved.
    // The two order checks below would otherwise pass without restore doing anything.
    desktop.workspace().setFrontmost(202);

    // Restores the store's own copy and not the value saveCurrent returned, so the list it keeps
    // is tested too.
    store().restore(store().layouts().front());
    EXPECT_EQ(notes.frame, Rect(0, 25, 720, 875));
    EXPECT_FALSE(notes.minimized) << "a minimised window comes back before it is moved";
    EXPECT_EQ(shell.frame, Rect(720, 25, 720, 400));
    EXPECT_EQ(todo.frame, Rect(720, 425, 720, 475));
    EXPECT_THAT(stacking(), ElementsAre(todo.id, shell.id, notes.id)) << "the saved front-to-back order";
    EXPECT_EQ(desktop.workspace().frontmostPid(), 201) << "the saved frontmost window's application is active";
}

// A save whose file cannot be written: said on standard error and in a
// notification, and the layouts live on in memory; the next save that can
// write brings the file up to date.
TEST_F(LayoutStoreTest, ASaveThatFailsIsSaidAndTheLayoutsLiveOnInMemory) {
    addApp(201, "Editor");
    window(201, Rect(0, 25, 720, 875), "Notes");
    // One way to make a write fail. spoil sets it up after a good first save, mend undoes it, and
    // said is a fragment expected both in saveProblem() and in the notification.
    struct Case {
        const char* name;
        std::function<bool()> spoil; // false: cannot be made here
        std::function<void()> mend;
        const char* said;
    };
    // The limit as it was, used as the base of the lowered one and put back by mend.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Giving a folder to another user needs root. For an ordinary user that case's spoil returns
    // false and the loop passes over it.
    const bool rootUser = ::geteuid() == 0;
    const std::vector<Case> cases = {
        // A full disk, as a file size limit just above the old file's
        // makes it (the captured standard error stays below it).
        {"the disk is full",
         [&] {
             ::signal(SIGXFSZ, SIG_IGN);
             // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
             // the process, and that error's text is "File too large".
             rlimit limit = saved;
             // Only the soft limit is lowered, which any process may raise again up to the hard
             // one. If the file with one layout has 300 bytes, the limit is 301, and the longer
             // file with two layouts can't be written whole.
             limit.rlim_cur = fs::file_size(file()) + 1;
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }, "File too large"},
        {"the folder is another user's", [&] { return rootUser && ::chown(dir.c_str(), 65534, 65534) == 0; },
         [&] { [[maybe_unused]] int rc = ::chown(dir.c_str(), 0, 0); }, "belongs to uid 65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with no store, no file and no notifications, so "Before" is the only
        // layout and a count of one notification means this failure's.
        resetSharedInstances();
        fs::remove(file());
        desktop.desktopNotifications().clear();
        store().saveCurrent("Before");
        ASSERT_TRUE(fs::exists(file()));
        // Kept to prove that the failed save left the existing file untouched, byte for byte.
        const std::string before = readFile(file());
        if (!c.spoil()) continue;

        ::testing::internal::CaptureStderr();
        store().saveCurrent("Work");
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Mended before the first ASSERT that follows. A failed ASSERT leaves the function at
        // once, and the process would go on under the lowered limit or with a folder of another
        // owner.
        c.mend();
        ASSERT_TRUE(store().saveProblem());
        EXPECT_NE(store().saveProblem()->find(c.said), std::string::npos) << *store().saveProblem();
        EXPECT_NE(said.find("halvorin: the layouts were not saved: "), std::string::npos) << said;
        // Exactly one: the save that worked before must not have shown a notification, and the
        // failed one must not show two.
        ASSERT_EQ(desktop.desktopNotifications().shown().size(), 1u);
        const auto& note = desktop.desktopNotifications().shown().front();
        EXPECT_EQ(note.summary, "The layouts could not be saved");
        EXPECT_NE(note.body.find(c.said), std::string::npos) << note.body;
        EXPECT_TRUE(note.alreadyOnStandardError);
        EXPECT_EQ(readFile(file()), before) << "the old file stays whole";
        EXPECT_TRUE(store().layout("Work")) << "the layout lives on in memory";

        // A good save clears the recorded problem and writes everything held in memory. The file
        // then has three layouts: "Before", "Work", which had failed, and "After".
        store().saveCurrent("After");
        EXPECT_EQ(store().saveProblem(), std::nullopt);
        EXPECT_EQ(LayoutFile::decode(readFile(file()))->size(), 3u);
    }
}

TEST_F(LayoutStoreTest, SavedTitlesChooseTheLiveWindows) {
    // One arrangement of saved and live titles. expected is indexed by live window and holds an
    // index into saved.
    struct Case {
        std::string what;
        std::vector<std::string> saved; // titles, in saved order
        std::vector<std::string> live;  // titles, in the application's order
        // For each live window, the saved window it was put at (-1: untouched).
        std::vector<int> expected;
    };
    // In the third case live "B" is the only window no saved title claims, so "Gone" (saved 0)
    // takes it and "A" (saved 1) takes live "A", which gives {1, 0}. Exact titles have to be
    // settled before leftovers are handed out: in saved order alone, "Gone" would take live "A"
    // first.
    const Case cases[] = {
        {"titles pick their windows", {"B", "A"}, {"A", "B"}, {1, 0}},
        {"two of one title go to the first and second", {"X", "X"}, {"Y", "X", "X"}, {-1, 0, 1}},
        {"a title gone takes the first one no saved title claims", {"Gone", "A"}, {"A", "B"}, {1, 0}},
        {"a title matched later is taken first", {"A", "Gone"}, {"B", "A"}, {1, 0}},
        {"titles are case-sensitive", {"notes"}, {"Notes", "notes"}, {-1, 0}},
        {"more saved than live: the extras are skipped", {"B", "A", "C"}, {"B"}, {0}},
        {"more live than saved: the others stay", {"A"}, {"B", "A", "C"}, {-1, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetSharedInstances();
        // The desktop lasts through the whole loop. Windows left from the previous case would
        // otherwise take part in the matching.
        for (auto* app : desktop.applications()) desktop.removeApplication(app->info.pid);
        addApp(201, "Editor");
        SavedLayout layout{kUUID, "T", {}, 0};
        // The x position tells which saved window was used: index 0 is at 100, index 1 at 200, and
        // so on.
        for (std::size_t i = 0; i < c.saved.size(); ++i)
            layout.windows.push_back(
                {"org.example.editor", "Editor", c.saved[i], 100.0 * static_cast<double>(i + 1), 40, 300, 200});
        // An application lists its windows front to back: the last opened first.
        std::vector<sim::Window*> live(c.live.size());
        // Opened from last to first, so live[0] is opened last and ends up in front, as the case
        // lists it. The i-- in the condition lets the unsigned index reach 0 without wrapping.
        for (std::size_t i = c.live.size(); i-- > 0;) live[i] = &window(201, Rect(5, 30, 50, 50), c.live[i]);

        store().restore(layout);
        for (std::size_t i = 0; i < live.size(); ++i) {
            const int at = c.expected[i];
            // An untouched window must still have the frame it was opened with. An expected index
            // of 1 means x = 200.
            const Rect want = at < 0 ? Rect(5, 30, 50, 50) : Rect(100.0 * (at + 1), 40, 300, 200);
            EXPECT_EQ(live[i]->frame, want) << "live window " << i << " (" << c.live[i] << ")";
        }
    }
}

TEST_F(LayoutStoreTest, ApplicationsThatAreNotRunningAreLaunchedAndPlaced) {
    SavedLayout layout{kUUID, "T", {}, 0};
    layout.windows = {{"org.example.viewer", "Viewer", "Main", 700, 100, 500, 400},
                      {"org.example.absent", "Absent", "", 0, 25, 300, 300}};
    // Only the viewer is installed. The absent application stays in the layout to show that one
    // entry that can't be launched does not stop the other.
    installLaunchable("org.example.viewer", "Viewer", 300, 2.0);

    store().restore(layout);
    EXPECT_THAT(desktop.installedApplications().launches, ElementsAre("org.example.viewer"))
        << "an application that is not installed is skipped";
    // At 1.9 s the process runs but its window, due at 2.0 s, is not there yet.
    advance(1.9);
    ASSERT_NE(desktop.application(300), nullptr);
    // Now at 2.3 s, which leaves the store 0.3 s after the window opened to notice and place it.
    advance(0.4);
    sim::Window* viewer = desktop.stackingOrder().front();
    EXPECT_EQ(viewer->pid, 300);
    EXPECT_EQ(viewer->frame, Rect(700, 100, 500, 400)) << "placed once its window appeared";
    EXPECT_EQ(desktop.workspace().frontmostPid(), 300);
}

TEST_F(LayoutStoreTest, ALaunchHandedToAnotherProcessIsPlacedThroughItsIdAndAWindowThatNeverComesIsLeft) {
    SavedLayout layout{kUUID, "T", {{"org.example.viewer", "Viewer", "Main", 700, 100, 500, 400}}, 0};
    // Staged by hand rather than with installLaunchable, because here the process id that the
    // launch reports is not the one that opens the window.
    desktop.installedApplications().staged.push_back({"org.example.viewer", "Viewer", "", "/apps/viewer.desktop"});
    // The started process (a launcher script) never shows a window; the
    // program it starts, with the same id, opens one 5 s later.
    desktop.installedApplications().launcher = [this](const std::string&) {
        // The waiting time runs on the test's clock: nothing in here happens until advance() has
        // passed 5 s.
        desktop.mainQueue().after(5.0, [this] {
            desktop.addApplication(301, "org.example.viewer", "Viewer");
            desktop.addWindow(301, Rect(0, 25, 100, 100), "Main");
        });
        // No application has process id 999, so the window can be found only through the
        // application's id.
        return platform::LaunchResult{true, 999, {}};
    };
    store().restore(layout);
    advance(5.3);
    EXPECT_EQ(desktop.stackingOrder().front()->frame, Rect(700, 100, 500, 400));

    // Six seconds of no window: one last look, then nothing more happens.
    resetSharedInstances();
    desktop.installedApplications().launcher = [](const std::string&) { return platform::LaunchResult{true, 998, {}}; };
    // With 301 still running, its window would satisfy the layout and nothing would be launched.
    desktop.removeApplication(301);
    store().restore(layout);
    advance(10);
    // Had the store kept looking for the window, a timer would still be queued here.
    EXPECT_EQ(desktop.mainQueue().pendingCount(), 0u) << "the wait ended";
}

TEST_F(LayoutStoreTest, AnApplicationsWindowsInAllItsProcessesAreMatchedAndAClosedOneIsLaunchedAgain) {
    // A terminal runs one process per window, all with one id.
    const std::string term = "org.example.term";
    desktop.addApplication(401, term, "Term");
    desktop.addApplication(402, term, "Term");
    addApp(403, "Viewer");
    auto* alpha = &window(401, Rect(0, 25, 720, 875), "alpha");
    auto* bravo = &window(402, Rect(720, 25, 720, 875), "bravo");
    auto& viewer = window(403, Rect(200, 200, 500, 400), "Main");
    // Opening order alone would give viewer, bravo, alpha. Raising bravo gives bravo, viewer,
    // alpha, so another application's window lies between the two terminals.
    desktop.raise(*bravo);
    const SavedLayout saved = store().saveCurrent("Pair");
    // Kept as ids, because the titles and frames change hands below while the ids do not.
    const std::vector<std::uint64_t> savedOrder{bravo->id, viewer.id, alpha->id};
    ASSERT_EQ(stacking(), savedOrder);

    // Swapped and restacked, then restored: each goes back by its title.
    alpha->frame = Rect(720, 25, 720, 875);
    // The two terminals now sit exactly on each other's saved frames. Matching by position would
    // leave them swapped; only the titles tell them apart.
    bravo->frame = Rect(0, 25, 720, 875);
    viewer.frame = Rect(20, 60, 300, 300);
    desktop.raise(*alpha);
    store().restore(saved);
    EXPECT_EQ(alpha->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(bravo->frame, Rect(720, 25, 720, 875));
    EXPECT_EQ(viewer.frame, Rect(200, 200, 500, 400));
    EXPECT_EQ(stacking(), savedOrder);
    EXPECT_TRUE(desktop.installedApplications().launches.empty()) << "every saved window had a live one";

    // One terminal closed while the other runs: it is started again and
    // its new window goes to the closed one's frame, in its saved place in
    // the stacking.
    installLaunchable(term, "Term", 404, 0.6, "fresh");
    desktop.removeApplication(402);
    // alpha now covers the frame that belongs to the missing bravo, so it has to move away as well
    // as the new window move in.
    alpha->frame = Rect(720, 25, 720, 875);
    desktop.raise(*alpha);
    store().restore(saved);
    // The list was empty until here, so this is one launch for the one window missing and none for
    // alpha.
    EXPECT_THAT(desktop.installedApplications().launches, ElementsAre(term));
    EXPECT_EQ(alpha->frame, Rect(0, 25, 720, 875)) << "by its title, not the first process's first window";
    advance(1);
    // The first terminal, the viewer and the new terminal.
    ASSERT_EQ(desktop.applications().size(), 3u);
    sim::Window* fresh = desktop.stackingOrder().front();
    ASSERT_EQ(fresh->pid, 404);
    // The new window is titled "fresh", which matches no saved title. It gets this frame because
    // it was launched for the entry left over.
    EXPECT_EQ(fresh->frame, Rect(720, 25, 720, 875));
    EXPECT_EQ(stacking(), (std::vector<std::uint64_t>{fresh->id, viewer.id, alpha->id}));

    // Neither running: each saved window gets a process of its own.
    desktop.removeApplication(401);
    desktop.removeApplication(404);
    // The record of launches adds up over the test, so the earlier one has to go before counting
    // again.
    desktop.installedApplications().launches.clear();
    std::int32_t next = 500;
    // next is captured by reference, so successive launches get 500 and then 501. It lives until
    // the end of the test, which is after the last launch.
    desktop.installedApplications().launcher = [this, term, &next](const std::string&) {
        const std::int32_t pid = next++;
        desktop.addApplication(pid, term, "Term");
        // Both new windows have the same title and starting frame. Only the process each belongs
        // to can tie it to its saved window.
        desktop.mainQueue().after(0.3, [this, pid] { desktop.addWindow(pid, Rect(10, 40, 300, 200), "xterm"); });
        return platform::LaunchResult{true, pid, {}};
    };
    store().restore(saved);
    advance(3);
    EXPECT_THAT(desktop.installedApplications().launches, ElementsAre(term, term));
    // The viewer, process 403, is left out by the process id. What remains are the two new
    // terminals, front to back.
    std::vector<Rect> frames;
    for (auto* w : desktop.stackingOrder())
        if (w->pid >= 500) frames.push_back(w->frame);
    EXPECT_THAT(frames, ElementsAre(Rect(720, 25, 720, 875), Rect(0, 25, 720, 875))) << "in saved order, front first";
}

TEST_F(LayoutStoreTest, AFrameOnNoDisplayIsFittedIntoTheMainDisplay) {
    addApp(201, "Editor");
    auto& w = window(201, Rect(10, 40, 200, 200), "A");
    struct Case {
        Rect saved, expected;
    };
    // The area windows are fitted into starts at (0, 25) and measures 1440 by 875. A frame at x =
    // 3000 with width 400 fits, so only x changes, to 1440 - 400 = 1040. A size too large is cut
    // to the area. The frame at x = 1300 still shows 140 points, so it is left alone.
    const Case cases[] = {
        {Rect(1300, 700, 400, 300), Rect(1300, 700, 400, 300)},         // partly on the display: exactly as saved
        {Rect(-100.5, 30.25, 400, 300), Rect(-100.5, 30.25, 400, 300)}, // unrounded
        {Rect(3000, 100, 400, 300), Rect(1040, 100, 400, 300)},         // a monitor that is gone, to the right
        {Rect(-5000, -3000, 3000, 2000), Rect(0, 25, 1440, 875)},       // larger than the display
        {Rect(1440, 25, 400, 300), Rect(1040, 25, 400, 300)},           // touching the edge is not on it
    };
    for (const auto& c : cases) {
        // The title matches the one live window, so each case moves that same window from wherever
        // the previous case left it.
        store().restore(SavedLayout{
            kUUID,
            "T",
            {{"org.example.editor", "Editor", "A", c.saved.minX(), c.saved.minY(), c.saved.width(), c.saved.height()}},
            0});
        EXPECT_EQ(w.frame, c.expected) << c.saved;
    }
}

TEST_F(LayoutStoreTest, NamesReplaceCaseSensitivelyAndAreFoundIgnoringCase) {
    // Calls store() anew each time, so the same lambda also works after the shared instances have
    // been reset.
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& l : store().layouts()) out.push_back(l.name);
        return out;
    };
    const auto a = store().saveCurrent("Work");
    store().saveCurrent("Home");
    store().saveCurrent("work");
    EXPECT_THAT(names(), ElementsAre("Work", "Home", "work")) << "another case is another layout";
    // Saving under an existing name replaces the whole entry. It gets a new id, so an id held from
    // before no longer finds it.
    const auto again = store().saveCurrent("Work");
    EXPECT_THAT(names(), ElementsAre("Work", "Home", "work")) << "the same name keeps its place";
    EXPECT_NE(again.id, a.id);
    // "WORK" fits both "Work" and "work"; the earlier one in the list wins.
    EXPECT_EQ(store().layout("WORK")->id, again.id) << "the first of the names that differ only in case";
    // Lookup ignores case but compares the whole name, so a beginning is not enough.
    EXPECT_FALSE(store().layout("Wor"));
    store().saveCurrent("");
    EXPECT_EQ(names().back(), "") << "an empty name is the caller's to refuse";

    store().deleteLayout(again.id);
    // An id that is not in the list changes nothing.
    store().deleteLayout("no such id");
    EXPECT_THAT(names(), ElementsAre("Home", "work", ""));
    // Drops what is in memory, so the names below must come from layouts.json. That shows the
    // deletion was written and not just the saves.
    resetSharedInstances();
    EXPECT_THAT(names(), ElementsAre("Home", "work", "")) << "read back from the file";
}

TEST_F(LayoutStoreTest, FilesThatReadAndFilesThatDoNot) {
    const std::string window = R"({"appName":"E","bundleID":"b","height":1,"title":"t","width":2,"x":3,"y":4})";
    // Wraps the members of one layout object into a list with that single layout, so a case spells
    // out only what it changes.
    auto layout = [](const std::string& fields) { return "[{" + fields + "}]"; };
    const std::string good = R"("created":1.5,"id":")" + kUUID + R"(","name":"N","windows":[)" + window + "]";
    struct Case {
        std::string what, text;
        bool reads;
    };
    const Case cases[] = {
        {"a layout", layout(good), true},
        {"an empty list", "[]", true},
        {"extra keys", layout(good + R"(,"colour":"red")"), true},
        {"a lower-case id",
         layout(R"("created":1,"id":"1b4e28ba-2fa1-41d2-883f-0016d3cca427","name":"N","windows":[])"), true},
        {"whole-number dates", layout(R"("created":7,"id":")" + kUUID + R"(","name":"N","windows":[])"), true},
        {"no created", layout(R"("id":")" + kUUID + R"(","name":"N","windows":[])"), false},
        {"a date as text", layout(R"("created":"7","id":")" + kUUID + R"(","name":"N","windows":[])"), false},
        {"an id that is no UUID", layout(R"("created":1,"id":"layout-1","name":"N","windows":[])"), false},
        {"a window without a title",
         layout(R"("created":1,"id":")" + kUUID +
                R"(","name":"N","windows":[{"appName":"E","bundleID":"b","height":1,"width":2,"x":3,"y":4}])"),
         false},
        {"an object, not a list", "{}", false},
        {"not JSON", "[{", false},
    };
    for (const auto& c : cases) {
        // Reading is all or nothing: one missing or mistyped member makes the whole result empty,
        // and no partial list comes back.
        auto decoded = LayoutFile::decode(c.text);
        EXPECT_EQ(decoded.has_value(), c.reads) << c.what;
    }
    const auto read = LayoutFile::decode(layout(good));
    ASSERT_TRUE(read);
    // The members are not in the same order as in the JSON text: here bundle id, application name,
    // title, x, y, width, height. The values 3, 4, 2, 1 all differ, so two that were swapped would
    // show.
    EXPECT_EQ(read->front(), (SavedLayout{kUUID, "N", {{"b", "E", "t", 3, 4, 2, 1}}, 1.5}));
    EXPECT_EQ(
        LayoutFile::decode(R"([{"created":1,"id":"1b4e28ba-2fa1-41d2-883f-0016d3cca427","name":"N","windows":[]}])")
            ->front()
            .id,
        kUUID)
        << "kept upper-case";

    // Numbers come back as the same doubles, and odd names survive.
    SavedLayout odd{kUUID, "Ünï \"quoted\"\n/slash", {{"b", "E", "t", 0.1, -1e-300, 1.0 / 3, 123456789.125}}, 7.1e8};
    // 0.1 and 1/3 have no exact binary form, so they survive only if enough digits are written.
    // The name covers non-ASCII letters, quotes, a newline and a slash, which the JSON text must
    // escape or carry through unchanged.
    EXPECT_EQ(LayoutFile::decode(LayoutFile::encode({odd})), std::vector<SavedLayout>{odd});
}

TEST_F(LayoutStoreTest, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    const std::string broken = R"([{"id":")" + kUUID + R"(","name":"Lost","windows":[]}])"; // no "created"
    writeFile(broken);
    // An unreadable file counts as no layouts, not as an error for the caller.
    EXPECT_TRUE(store().layouts().empty());
    EXPECT_TRUE(keptAside().empty()) << "nothing moves until something is written";
    EXPECT_EQ(readFile(file()), broken);

    store().saveCurrent("New");
    // The first write moves the old file aside under a new name before layouts.json is written
    // again.
    ASSERT_EQ(keptAside().size(), 1u);
    EXPECT_EQ(readFile(keptAside().front()), broken) << "the old layouts are kept";
    const auto now = LayoutFile::decode(readFile(file()));
    ASSERT_TRUE(now);
    // The new file holds just the new layout. Nothing from the unreadable one is carried over.
    ASSERT_EQ(now->size(), 1u);
    EXPECT_EQ(now->front().name, "New");

    // Still one copy: the file found now is the store's own and readable, so there is nothing to
    // keep.
    store().saveCurrent("Second");
    EXPECT_EQ(keptAside().size(), 1u) << "a readable file is written over as usual";
}

} // namespace
} // namespace halvorin
