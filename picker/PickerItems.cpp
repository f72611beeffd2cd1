// Making the picker's cards.
#include "picker/PickerItems.h"

#include "core/PickerRanking.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace halvorin {

namespace {

// Turns an offer into cards: windows are scored and ranked, then the applications left to launch
// follow, then the tile. The ranking input runs parallel to the offer's windows, so the indexes
// that come back from the ranking lead into both lists. While window cards are made, their
// application identifiers join a set that already holds the staying ones, and that set decides
// which installed applications are left out. The offer's functions may be empty, so each is tested
// before it is called.
std::optional<std::string> bundleIdentifier(const std::optional<platform::RunningApplication>& app) {
    if (!app || app->bundleIdentifier.empty()) return std::nullopt;
    return app->bundleIdentifier;
}

// Application names in ascending order, ignoring the case of ASCII letters.
bool nameBefore(const std::string& a, const std::string& b) {
    // The unsigned parameter matters: std::tolower is undefined for negative values other than
    // EOF, and the bytes of a non-ASCII name can be negative as plain char.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
}

double usageOf(const PickerOffer& offer, const std::optional<std::string>& bundleID) {
    return bundleID && offer.usage ? offer.usage(*bundleID) : 0;
}

std::vector<PickerRanking::Candidate> rankingInput(const PickerOffer& offer) {
    std::vector<PickerRanking::Candidate> ranking;
    ranking.reserve(offer.windows.size());
    for (const auto& window : offer.windows) {
        PickerRanking::Candidate c;
        c.bundleID = bundleIdentifier(window.owner);
        // Counts add up over the staying applications: tiled 3 times beside one and 2 beside
        // another gives 5.
        if (c.bundleID && offer.pairCount)
            for (const auto& partner : offer.stayingIDs) c.partnerCount += offer.pairCount(partner, *c.bundleID);
        c.usage = usageOf(offer, c.bundleID);
        ranking.push_back(std::move(c));
    }
    return ranking;
}

// The applications to launch: those without a window on offer, most used first.
std::vector<const AppIndex::App*> applicationsToOffer(const PickerOffer& offer, const std::set<std::string>& shown) {
    std::vector<const AppIndex::App*> offered;
    std::map<std::string, double> usage;
    for (const auto& app : offer.apps) {
        if (shown.count(app.bundleID)) continue;
        offered.push_back(&app);
        // Scores are fetched once before the sort, so the comparison sees fixed values however
        // often it runs.
        usage[app.bundleID] = usageOf(offer, app.bundleID);
    }
    std::stable_sort(offered.begin(), offered.end(), [&](const AppIndex::App* a, const AppIndex::App* b) {
        const double ua = usage[a->bundleID], ub = usage[b->bundleID];
        // Names decide only between equal scores; where those match too, the stable sort keeps the
        // offer's order.
        if (ua != ub) return ua > ub;
        return nameBefore(a->name, b->name);
    });
    return offered;
}

} // namespace

PickerCards makePickerCards(const PickerOffer& offer) {
    const auto ranking = rankingInput(offer);
    const PickerRanking::Result ranked = PickerRanking::rank(ranking);

    PickerCards cards;
    cards.suggestedCount = ranked.suggestedCount;
    std::set<std::string> shown(offer.stayingIDs.begin(), offer.stayingIDs.end());
    for (std::size_t p = 0; p < ranked.order.size(); ++p) {
        // p is the place on screen and becomes the id, i the place in the offer: an order of 2, 0,
        // 1 gives windows[2] the id 0.
        const auto i = static_cast<std::size_t>(ranked.order[p]);
        const auto& window = offer.windows[i];
        const auto& owner = window.owner;
        cards.items.push_back(PickerItem::windowItem(
            static_cast<int>(p), window.window, window.title, owner ? owner->name : std::string(),
            owner && offer.icon ? offer.icon(*owner) : nullptr, ranked.usualPartners.count(static_cast<int>(i)) > 0,
            ranking[i].bundleID));
        if (ranking[i].bundleID) shown.insert(*ranking[i].bundleID);
    }

    const auto offered = applicationsToOffer(offer, shown);
    for (const auto* app : offered) {
        cards.items.push_back(
            PickerItem::applicationItem(static_cast<int>(cards.items.size()), app->name, app->bundleID, app->url));
        if (offer.installedIcon) cards.items.back().icon = offer.installedIcon(*app);
    }
    if (!offered.empty()) cards.items.push_back(PickerItem::browseTile(static_cast<int>(cards.items.size())));
    return cards;
}

} // namespace halvorin
