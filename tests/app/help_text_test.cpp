// --help and the manual page name exactly the URL commands the URL reader
// accepts, from the same tables, and no command name is two things at once.
#include "app/HelpText.h"
#include "core/UrlCommand.h"
#include "core/WindowAction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace halvorin {
namespace {

using Names = std::set<std::string>;

// Every name the URL reader acts on.
Names acceptedCommands() {
    Names names;
    for (WindowAction action : allWindowActions()) names.insert(std::string(rawValue(action)));
    for (const UrlCommandInfo& row : allUrlCommands()) names.insert(std::string(row.name));
    return names;
}

// The commands a text names as "halvorin://name"; placeholders such as
// COMMAND are upper case and not taken. Roff's "\-" is a plain hyphen here.
Names namedIn(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    Names names;
    const std::regex url(R"(halvorin://([a-z][A-Za-z-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), url); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

std::string manualPage() {
    std::ifstream in(HALVORIN_MANUAL_PAGE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HelpText, NamesEveryCommandTheUrlReaderAcceptsAndNoOther) {
    const Names accepted = acceptedCommands();
    ASSERT_EQ(accepted.size(), windowActionCount + urlCommandCount) << "a name taken twice";
    const std::string help = program::helpText();
    EXPECT_EQ(namedIn(help), accepted) << help;
    const std::string manual = manualPage();
    ASSERT_FALSE(manual.empty()) << "cannot read " << HALVORIN_MANUAL_PAGE;
    EXPECT_EQ(namedIn(manual), accepted) << "the manual page's URL commands differ from the program's";
}

TEST(HelpText, EachCommandComesWithWhatItDoes) {
    const std::string help = program::helpText();
    for (WindowAction action : allWindowActions()) {
        const std::regex row("\n  halvorin://" + std::string(rawValue(action)) + " +" + std::string(title(action)) +
                             "\n");
        EXPECT_TRUE(std::regex_search(help, row)) << rawValue(action);
    }
    for (const UrlCommandInfo& row : allUrlCommands()) {
        std::string url = "halvorin://" + std::string(row.name);
        if (!row.argument.empty()) url += "/" + std::string(row.argument);
        EXPECT_NE(help.find("  " + url + " "), std::string::npos) << url;
        EXPECT_NE(help.find(std::string(row.summary) + "\n"), std::string::npos) << url;
    }
    for (const char* section :
         {"\nExit status:\n  0 ", "\n  1 ", "\n  2 ", "\nFiles:\n", "settings.json", "layouts.json"})
        EXPECT_NE(help.find(section), std::string::npos) << section;
}

TEST(UrlCommandTable, NamesMatchExactlyAndRoundTrip) {
    for (const UrlCommandInfo& row : allUrlCommands()) {
        EXPECT_EQ(urlCommandFromName(row.name), row.command) << row.name;
        EXPECT_EQ(urlCommandInfo(row.command).name, row.name);
        EXPECT_FALSE(row.summary.empty()) << row.name;
    }
    for (const char* other : {"Layout", "save_layout", "leftHalf", "", "picker/"})
        EXPECT_EQ(urlCommandFromName(other), std::nullopt) << other;
}

} // namespace
} // namespace halvorin
