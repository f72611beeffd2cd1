// A simulated desktop for the snap-group tests: one 1440×900 display
// (visible frame (0, 25, 1440, 875) in Accessibility coordinates), four
// applications, animation off, no gap.
#pragma once

#include "engine/SnapGroups.h"
#include "support/EngineFixture.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace halvorin::test {

class SnapGroupsFixture : public EngineFixture {
protected:
    static constexpr std::int32_t kEditor = 10, kBrowser = 20, kTerminal = 30, kMail = 40;
    const Rect kLeft{0, 25, 720, 875};
    const Rect kRight{720, 25, 720, 875};

    void SetUp() override {
        EngineFixture::SetUp();
        addStandardScreen();
        addApp(kEditor, "Editor");
        addApp(kBrowser, "Browser");
        addApp(kTerminal, "Terminal");
        addApp(kMail, "Mail");
        set("animate", false);
    }
    void TearDown() override {
        SnapGroups::setPickerOpenCheck(nullptr);
        EngineFixture::TearDown();
    }

    // A window of `pid`, opened in front of the others, and our handle on it.
    std::pair<sim::Window*, AXWindowRef> open(std::int32_t pid, const Rect& frame) {
        auto& w = desktop.addWindow(pid, frame);
        return {&w, ref(w)};
    }
    static AXWindowRef ref(const sim::Window& w) { return AXWindow::make(w.element(), w.pid); }

    SnapGroups& groups() { return SnapGroups::shared(); }
    // The members' window numbers, in member order.
    static std::vector<std::uint32_t> numbers(const SnapGroup& group) {
        std::vector<std::uint32_t> out;
        for (const auto& m : group.members) out.push_back(m->windowNumber().value_or(0));
        return out;
    }
    // Every group's numbers, oldest group first.
    std::vector<std::vector<std::uint32_t>> all() {
        std::vector<std::vector<std::uint32_t>> out;
        for (const auto& g : groups().groups) out.push_back(numbers(*g));
        return out;
    }
    // A group made directly, as formation would leave it.
    SnapGroupRef makeGroup(std::vector<AXWindowRef> members) {
        auto group = std::make_shared<SnapGroup>("test", std::move(members));
        groups().groups.push_back(group);
        for (const auto& m : group->members) groups().watch(m);
        return group;
    }
};

} // namespace halvorin::test
