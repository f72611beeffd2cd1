// The registered setting defaults.
#include "engine/Prefs.h"
#include "support/EngineFixture.h"

namespace halvorin {
namespace {

using test::EngineFixture;

// The 13 registered values are the number "gap" and twelve booleans: the eleven listed here, which
// start on, and "pickerAfterKeyboard", which starts off. A setting added to the defaults has to
// raise the count as well.
TEST_F(EngineFixture, RegistersGapAndTwelveSwitches) {
    auto& d = desktop.defaults();
    const auto& registered = d.registeredValues();
    EXPECT_EQ(registered.size(), 13u);
    EXPECT_TRUE(registered.at("gap").is_number());
    EXPECT_EQ(d.doubleForKey("gap"), 0.0);
    for (const char* key :
         {"dragSnap", "pickerAfterDrag", "modifierDrag", "restoreSizeOnDragOut", "animate", "linkedResize",
          "doubleTapControl", "switchButton", "snapGroups", "dividerHandle", "layoutBar"}) {
        EXPECT_TRUE(registered.at(key).is_boolean()) << key;
        EXPECT_TRUE(d.boolForKey(key)) << key;
    }
    EXPECT_FALSE(d.boolForKey("pickerAfterKeyboard"));
    EXPECT_TRUE(d.userValues().empty()) << "registration writes nothing";
}

TEST_F(EngineFixture, UserValuesWinOverRegisteredOnesAndSurviveRegistration) {
    auto& d = desktop.defaults();
    d.set("animate", false);
    d.set("gap", 8);
    // Registering again touches only the layer beneath the user's values, so false and 8 still
    // win; removing "animate" then uncovers the registered true.
    Prefs::registerDefaults();
    EXPECT_FALSE(d.boolForKey("animate"));
    EXPECT_EQ(d.doubleForKey("gap"), 8.0);
    d.remove("animate");
    EXPECT_TRUE(d.boolForKey("animate"));
}

} // namespace
} // namespace halvorin
