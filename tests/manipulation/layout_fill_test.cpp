// A drop on a layout-bar slot and the layout fill after it, on the virtual
// clock: when the window moves, when the picker asks for each other slot and
// with which title, which windows it offers, and what ends a run.
#include "DragFixture.h"

#include "engine/Display.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "manipulation/LayoutFill.h"
#include "picker/SnapPicker.h"

#include <algorithm>
#include <string>
#include <vector>

namespace halvorin {
namespace {

constexpr int kReturn = 36;
constexpr int kEscape = 53;
constexpr int kLetter = 0; // any letter key: the characters decide

// The thirds and the quarters of the 1440×900 display below its menu bar.
const Rect kThirds[] = {Rect(0, 25, 480, 875), Rect(480, 25, 480, 875), Rect(960, 25, 480, 875)};
const Rect kTopLeft(0, 25, 720, 438);
const Rect kTopRight(720, 25, 720, 438);
const Rect kBottomLeft(0, 462, 720, 438);

// The dragged window of the drag fixture and three more, moves landing at once.
class LayoutFillTest : public test::DragFixture {
protected:
    void SetUp() override {
        DragFixture::SetUp();
        set("animate", false);
        // The dragged window's application is not taken for this program.
        desktop.workspace().setOwnPid(999);
        addApp(200, "Mail");
        addApp(300, "Terminal");
        addApp(400, "Browser");
        others = {&desktop.addWindow(200, Rect(700, 100, 500, 400), "Inbox"),
                  &desktop.addWindow(300, Rect(100, 500, 500, 300), "shell"),
                  &desktop.addWindow(400, Rect(300, 300, 700, 500), "News")};
        desktop.raise(*window);
        desktop.workspace().setFrontmost(100);
    }

    // Drags the window onto a slot of the bar and lets go; returns the time
    // of the release.
    double dropOnSlot(int templateIndex, int slot) {
        grabAndMove();
        dragToAppKit({720, 895});
        const Rect cell = LayoutBar::slotRect(templateIndex, slot);
        const Rect& bar = snapper->layoutBar().axFrame();
        dragToAppKit(appKit({bar.minX() + cell.midX(), bar.minY() + cell.midY()}));
        EXPECT_EQ(snapper->barSlot(), (LayoutSlot{templateIndex, slot}));
        release();
        return now();
    }

    SnapPicker& picker() { return SnapPicker::shared(); }
    std::string pickerTitle() { return picker().model() ? picker().model()->title : "(no picker)"; }
    // The Accessibility rectangle the open picker covers.
    Rect pickerArea() { return Display::flip(picker().panel()->frame()); }
    // The titles of the windows the picker offers.
    std::vector<std::string> offered() {
        std::vector<std::string> out;
        for (const auto& item : picker().model()->items())
            if (item.window) out.push_back(desktop.window(item.window->element())->title);
        std::sort(out.begin(), out.end());
        return out;
    }
    bool key(int code, std::string characters = {}) {
        platform::InputEvent event;
        event.type = platform::EventType::keyDown;
        event.keyCode = static_cast<std::uint16_t>(code);
        event.characters = characters;
        event.charactersIgnoringModifiers = characters;
        return desktop.input().post(event);
    }
    // Types a window's title to find its card, and picks it.
    void pickTitled(const std::string& title) {
        for (char c : title) key(kLetter, std::string(1, c));
        ASSERT_EQ(picker().model()->visible().size(), 1u) << title;
        EXPECT_TRUE(key(kReturn));
    }
    // Picks the selected card and returns its window's title.
    std::string pickSelected() {
        const auto visible = picker().model()->visible();
        if (visible.empty() || !visible.front()->window) return "(nothing to pick)";
        std::string title = desktop.window(visible.front()->window->element())->title;
        EXPECT_TRUE(key(kReturn));
        return title;
    }
    sim::Window* byTitle(const std::string& title) {
        for (auto* w : others)
            if (w->title == title) return w;
        return window->title == title ? window : nullptr;
    }

    std::vector<sim::Window*> others;
};

TEST_F(LayoutFillTest, TheTitleCountsTheDroppedSlotAsTheFirst) {
    EXPECT_EQ(LayoutFill::title(2, 3), "Choose a window for this spot (2 of 3)");
    EXPECT_EQ(LayoutFill::title(12, 12), "Choose a window for this spot (12 of 12)");
}

TEST_F(LayoutFillTest, ADropOnAThirdPlacesTheWindowThenAsksForTheOtherThirdsInTurn) {
    // The window left over waits on a second display, where it covers none
    // of the thirds: they form one group.
    desktop.screens().addWithMenuBar(Rect(1440, 0, 1440, 900), 0);
    byTitle("News")->frame = Rect(1600, 100, 700, 500);
    const double releasedAt = dropOnSlot(3, 1);
    advanceTo(releasedAt + 0.049);
    EXPECT_TRUE(WindowManager::shared().history().empty()) << "not yet";
    advanceTo(releasedAt + 0.05);
    EXPECT_EQ(window->frame, kThirds[1]) << "the middle third";
    EXPECT_EQ(WindowManager::shared().history().size(), 1u);
    EXPECT_TRUE(snaps.empty()) << "not an edge drop";

    advanceTo(releasedAt + 0.349);
    EXPECT_EQ(picker().panel(), nullptr);
    advanceTo(releasedAt + 0.35);
    ASSERT_NE(picker().panel(), nullptr);
    EXPECT_EQ(pickerTitle(), "Choose a window for this spot (2 of 3)");
    EXPECT_EQ(pickerArea(), kThirds[0]) << "the first other slot";
    EXPECT_EQ(offered(), (std::vector<std::string>{"Inbox", "News", "shell"})) << "the dropped window is left out";

    pickTitled("shell");
    EXPECT_EQ(byTitle("shell")->frame, kThirds[0]) << "moved at the pick";
    const double pickedAt = now();
    advanceTo(pickedAt + 0.319);
    EXPECT_EQ(picker().panel(), nullptr);
    advanceTo(pickedAt + 0.32);
    ASSERT_NE(picker().panel(), nullptr);
    EXPECT_EQ(pickerTitle(), "Choose a window for this spot (3 of 3)");
    EXPECT_EQ(pickerArea(), kThirds[2]);
    EXPECT_EQ(offered(), (std::vector<std::string>{"Inbox", "News"})) << "a placed window is not offered again";

    pickTitled("Inbox");
    EXPECT_EQ(byTitle("Inbox")->frame, kThirds[2]);
    advance(2);
    EXPECT_EQ(picker().panel(), nullptr) << "every slot was asked for";
    EXPECT_EQ(window->frame, kThirds[1]);
    EXPECT_EQ(WindowManager::shared().history().size(), 3u) << "one undo step per move";

    const auto group = SnapGroups::shared().group(*AXWindow::make(window->element(), window->pid));
    ASSERT_TRUE(group) << "the three thirds are regrouped";
    EXPECT_EQ(group->members.size(), 3u);
}

TEST_F(LayoutFillTest, ClosingThePickerEndsTheRunWithTheRemainingSlotsEmpty) {
    const double releasedAt = dropOnSlot(5, 2); // the grid's bottom left
    advanceTo(releasedAt + 0.35);
    EXPECT_EQ(window->frame, kBottomLeft);
    ASSERT_NE(picker().panel(), nullptr);
    EXPECT_EQ(pickerTitle(), "Choose a window for this spot (2 of 4)");
    EXPECT_EQ(pickerArea(), kTopLeft);
    const std::string first = pickSelected();
    advance(0.32);
    EXPECT_EQ(pickerTitle(), "Choose a window for this spot (3 of 4)");
    EXPECT_EQ(pickerArea(), kTopRight);
    EXPECT_TRUE(key(kEscape));
    advance(5);
    EXPECT_EQ(picker().panel(), nullptr) << "nothing asks again";
    EXPECT_EQ(WindowManager::shared().history().size(), 2u) << "the drop and the first pick only";
    EXPECT_EQ(byTitle(first)->frame, kTopLeft);
}

TEST_F(LayoutFillTest, ANewerPickerEndsTheRunWhetherItReplacesTheFillsPickerOrComesBetweenTwoSlots) {
    struct Case {
        const char* name;
        bool duringPicker; // the other picker replaces the fill's; else it opens after a pick
    };
    const Case cases[] = {{"replacing the fill's picker", true}, {"between two slots", false}};
    for (const auto& c : cases) {
        advance(2);
        window->frame = Rect(200, 200, 600, 400);
        const double releasedAt = dropOnSlot(5, 0);
        advanceTo(releasedAt + 0.35);
        ASSERT_EQ(pickerTitle(), "Choose a window for this spot (2 of 4)") << c.name;
        if (!c.duringPicker) {
            pickSelected();
            advance(0.1);
        }
        std::vector<std::string> placedByOther;
        picker().showArea(Rect(0, 25, 1440, 875), "Other", {},
                          [&](const AXWindowRef& w) { placedByOther.push_back(desktop.window(w->element())->title); });
        advance(1);
        EXPECT_EQ(pickerTitle(), "Other") << c.name << ": the newer picker stays";
        pickSelected();
        advance(2);
        EXPECT_EQ(placedByOther.size(), 1u) << c.name;
        EXPECT_EQ(picker().panel(), nullptr) << c.name << ": the run asks no more";
    }
}

TEST_F(LayoutFillTest, TheDropAndTheFillOutliveTheSnapper) {
    const double releasedAt = dropOnSlot(0, 0);
    snapper.reset();
    advanceTo(releasedAt + 0.35);
    EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
    EXPECT_EQ(pickerTitle(), "Choose a window for this spot (2 of 2)");
    EXPECT_EQ(pickerArea(), Rect(720, 25, 720, 875));
    pickSelected();
    advance(2);
    EXPECT_EQ(picker().panel(), nullptr);
}

} // namespace
} // namespace halvorin
