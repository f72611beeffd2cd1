// Panel fades on the simulated desktop's panels and virtual clock.
#include "engine/PanelFades.h"
#include "platform/sim/SimPanel.h"
#include "support/EngineFixture.h"

namespace halvorin {
namespace {

using platform::keypath::kOpacity;
using platform::keypath::kTranslationY;

// The fades animate the layer of the panel's content, while showing the panel and its own alpha
// are separate. Tests therefore check the panel, the content's final values and the layer's
// animations each on their own.
class PanelFadesTest : public test::EngineFixture {
protected:
    std::unique_ptr<platform::Panel> panelWithContent() {
        auto panel = desktop.makePanel();
        panel->setContentView(std::make_shared<sim::SimView>("content"));
        return panel;
    }
};

TEST_F(PanelFadesTest, FadeInShowsAndAddsTheRightAnimations) {
    struct Case {
        double slide;
        std::vector<std::string> keys;
    };
    // A slide of 0 adds no slide animation at all, not one that moves by nothing.
    const Case cases[] = {{0, {"fade"}}, {6, {"fade", "slide"}}};
    for (const auto& c : cases) {
        auto panel = panelWithContent();
        // The panel starts fully transparent, so fadeIn has to set its alpha back to 1; otherwise
        // the content would fade in unseen.
        panel->setAlpha(0);
        PanelFades::fadeIn(*panel, c.slide, 0.2);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->alpha(), 1);
        EXPECT_EQ(panel->contentAlpha(), 1) << "the model value is final at once";
        auto* layer = panel->contentLayer();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->keys(), c.keys);
        auto fade = layer->animation("fade");
        EXPECT_EQ(fade->from, 0);
        EXPECT_EQ(fade->to, 1);
        EXPECT_EQ(fade->duration, 0.2);
        EXPECT_EQ(fade->timing, platform::TimingFunction::easeOut);
        if (c.slide != 0) {
            auto slide = layer->animation("slide");
            EXPECT_EQ(slide->keyPath, kTranslationY);
            // The offset starts at the negated slide and ends at rest: a slide of 6 runs from -6
            // to 0.
            EXPECT_EQ(slide->from, -6);
            EXPECT_EQ(slide->to, 0);
        }
    }
}

TEST_F(PanelFadesTest, PanelWithoutContentStillShowsAndStillCompletes) {
    auto panel = desktop.makePanel();
    PanelFades::fadeIn(*panel, 6, 0.2);
    EXPECT_TRUE(panel->isVisible());
    bool done = false;
    // There is no layer to animate, so the completion runs inside the call, before the clock
    // moves. Callers must be ready for it to run before fadeOut returns.
    PanelFades::fadeOut(*panel, 0.15, [&] { done = true; });
    EXPECT_TRUE(done) << "no content: the completion runs at once";
}

TEST_F(PanelFadesTest, FadeOutRunsItsCompletionAfterTheFadeAndLeavesThePanelShown) {
    auto panel = panelWithContent();
    PanelFades::fadeIn(*panel, 0, 0.2);
    // The fade-in takes 0.2 s, so by now it is over and can't affect the starting value of the
    // fade-out.
    advance(0.3);
    int done = 0;
    PanelFades::fadeOut(*panel, 0.15, [&] { ++done; });
    EXPECT_EQ(panel->contentAlpha(), 0);
    EXPECT_EQ(panel->contentLayer()->animation("fade")->from, 1) << "nothing animating: starts from 1";
    // After 0.1 s the 0.15 s fade is still running; the next step brings the total to 0.16 s, just
    // past its end.
    advance(0.1);
    EXPECT_EQ(done, 0);
    advance(0.06);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(panel->isVisible()) << "ordering out is the caller's decision";
}

TEST_F(PanelFadesTest, FadeOutHalfwayThroughAFadeInStartsFromWhatIsOnScreen) {
    auto panel = panelWithContent();
    PanelFades::fadeIn(*panel, 0, 0.3);
    advance(0.15);
    // The model value is already 1 during the fade-in, so what is really visible has to be read
    // from the presentation value.
    double onScreen = *panel->contentLayer()->presentationValue(kOpacity);
    EXPECT_GT(onScreen, 0.3);
    EXPECT_LT(onScreen, 1.0);
    PanelFades::fadeOut(*panel, 0.15, [] {});
    // Starting from the model value 1 would make the half-shown panel flash to full opacity before
    // fading.
    EXPECT_DOUBLE_EQ(panel->contentLayer()->animation("fade")->from, onScreen);
}

TEST_F(PanelFadesTest, FadeInDuringAFadeOutEndsTheFadeOutEarly) {
    // The caller's completion then sees the panel asked to show again.
    auto panel = panelWithContent();
    PanelFades::fadeIn(*panel, 0, 0.2);
    advance(0.3);
    int done = 0;
    PanelFades::fadeOut(*panel, 0.15, [&] { ++done; });
    advance(0.05);
    // Only 0.05 s of the 0.15 s fade-out has passed, so its completion is still outstanding when
    // the panel is shown again.
    PanelFades::fadeIn(*panel, 0, 0.2);
    desktop.mainQueue().runPending();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(panel->contentAlpha(), 1);
    // This runs well past the time at which the replaced fade-out would have ended, to show that
    // its completion does not run a second time.
    advance(1);
    EXPECT_EQ(done, 1);
}

} // namespace
} // namespace halvorin
