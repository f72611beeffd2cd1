// Turning a command URL into its command and argument.
#include "core/CommandUrl.h"

#include "core/Uri.h"

namespace halvorin {

std::optional<CommandUrl> parseCommandUrl(std::string_view url) {
    auto parts = uri::parse(url);
    if (!parts || parts->scheme != kCommandScheme) return std::nullopt;

    CommandUrl out;
    if (parts->host) {
        auto command = uri::decodeText(*parts->host);
        if (!command) return std::nullopt;
        out.command = std::move(*command);
    }
    std::string_view path = parts->path;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty segments (the leading slash, doubled or trailing ones) name
        // nothing; dropping them keeps "/Coding/" the same layout as "/Coding".
        if (segment.empty()) continue;
        auto decoded = uri::decodeText(segment);
        if (!decoded) return std::nullopt;
        if (!out.argument.empty()) out.argument += '/';
        out.argument += *decoded;
    }
    return out;
}

} // namespace halvorin
