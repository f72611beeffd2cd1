// STAND-IN for the index of installed applications the picker offers to
// launch: empty until the scan of the application folders exists; a
// refresh only records that it was asked for.
#pragma once

#include <string>
#include <vector>

namespace halvorin {

class AppIndex {
public:
    // One installed application the picker can launch.
    struct App {
        std::string url; // the application's desktop entry
        std::string bundleID;
        std::string name;
    };

    static AppIndex& shared();
    void refreshIfNeeded();

    std::vector<App> apps;
};

} // namespace halvorin
