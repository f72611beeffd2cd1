// The simulated window list: generation front to back, staged entries, failures and the call count.
#include <gtest/gtest.h>

#include "support/SimDesktopFixture.h"

#include <vector>

namespace halvorin::sim {
namespace {

using platform::WindowInfo;
namespace ax = platform::ax;

class SimWindowList : public test::SimDesktopFixture {
protected:
    // The numbers of a list, -1 where an entry has none.
    static std::vector<std::int64_t> numbers(const std::vector<WindowInfo>& list) {
        std::vector<std::int64_t> out;
        for (const auto& info : list) out.push_back(info.number.value_or(-1));
        return out;
    }
};

TEST_F(SimWindowList, ListsShownWindowsFrontToBackWithStagedEntriesByLayer) {
    addApp(200, "Editor");
    Window& back = desktop.addWindow(200, Rect(0, 25, 800, 600), "Notes");
    Window& front = desktop.addWindow(200, Rect(100, 100, 400, 300));
    Window& minimised = desktop.addWindow(200, Rect(0, 25, 100, 100));
    minimised.minimized = true;
    Window& elsewhere = desktop.addWindow(200, Rect(0, 25, 100, 100));
    elsewhere.onScreen = false;
    Window& palette = desktop.addWindow(200, Rect(900, 25, 200, 400));
    palette.layer = platform::layer::kFloating;
    desktop.raise(back);

    auto& server = desktop.windowServer();
    auto entry = [](std::optional<std::int64_t> number, std::optional<std::int64_t> pid,
                    std::optional<std::int64_t> layer, std::optional<Rect> bounds = std::nullopt) {
        WindowInfo info;
        info.number = number;
        info.ownerPid = pid;
        info.layer = layer;
        info.bounds = bounds;
        return info;
    };
    server.addEntry(entry(1, 50, platform::layer::kDock, Rect(0, 850, 1440, 50)));
    server.addEntry(entry(2, 50, platform::layer::kMainMenu, Rect(0, 0, 1440, 25)));
    server.addEntry(entry(3, std::nullopt, std::nullopt)); // fields missing
    server.addEntry(entry(4, 60, 0), 1);                   // at a given place

    auto list = platform::windowServer().onScreenWindows();
    ASSERT_TRUE(list);
    // Staged entries go in front of the windows of their layer; the absent layer counts as 0.
    EXPECT_EQ(numbers(*list), (std::vector<std::int64_t>{2, 4, 1, palette.number, 3, back.number, front.number}));
    const WindowInfo expectedBack{back.number, 200, 0, Rect(0, 25, 800, 600), "Editor", "Notes"};
    EXPECT_EQ((*list)[5], expectedBack);

    // Writes move the listed bounds; a window without a number is listed without one.
    platform::accessibility().setAttributeValue(back.element(), ax::kPosition, Point{50, 60});
    front.number = 0;
    server.clearEntries();
    list = platform::windowServer().onScreenWindows();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].bounds, Rect(50, 60, 800, 600));
    EXPECT_EQ((*list)[2].number, std::nullopt);
    EXPECT_EQ((*list)[2].ownerPid, 200);
}

TEST_F(SimWindowList, AFailingListGivesNothingAndEveryRequestIsCounted) {
    addApp(200);
    desktop.addWindow(200, Rect(0, 25, 800, 600));
    auto& server = desktop.windowServer();
    EXPECT_EQ(server.callCount(), 0);

    EXPECT_EQ(platform::windowServer().onScreenWindows()->size(), 1u);
    server.setFails(true);
    EXPECT_EQ(platform::windowServer().onScreenWindows(), std::nullopt);
    server.setFails(false);
    desktop.removeApplication(200);
    EXPECT_EQ(platform::windowServer().onScreenWindows()->size(), 0u);
    EXPECT_EQ(server.callCount(), 3);
}

} // namespace
} // namespace halvorin::sim
