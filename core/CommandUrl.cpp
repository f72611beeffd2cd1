// Turning a command URL into its command and argument.
#include "core/CommandUrl.h"

#include "core/Uri.h"
#include "core/UrlCommand.h"
#include "core/Utf8.h"
#include "core/WindowAction.h"

namespace halvorin {

// The path is split while still encoded, so a "%2F" stays inside its segment: "/%2FLeft" is one
// segment and gives the argument "/Left", with its slash kept.
std::optional<CommandUrl> parseCommandUrl(std::string_view url) {
    auto parts = uri::parse(url);
    if (!parts || parts->scheme != kCommandScheme) return std::nullopt;

    CommandUrl out;
    // A URL without a host still gives a result, with an empty command; problemWithCommandUrl
    // turns that case down itself.
    if (parts->host) {
        auto command = uri::decodeText(*parts->host);
        if (!command) return std::nullopt;
        out.command = std::move(*command);
    }
    std::string_view path = parts->path;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would hand back the
        // same path and the loop would never end.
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

std::optional<std::string> problemWithCommandUrl(std::string_view url) {
    // Never shown as it stands when it could drive a terminal.
    if (!utf8::isValid(url) || !utf8::isSafeText(url))
        return std::string("the URL holds a control character (a line break, a tab, an escape or the like) or is "
                           "not valid UTF-8 text");
    // From here on the text may be quoted in a message, because the check above has passed.
    const std::string shown = "the URL " + std::string(url);
    auto parts = uri::parse(url);
    if (!parts) return shown + " is not a well-formed URL (a stray \"%\", space or other character)";
    if (parts->scheme != kCommandScheme) return shown + " is not a halvorin:// URL";
    if (!parts->host || parts->host->empty()) return shown + " names no command: the form is halvorin://COMMAND";
    // Form and scheme have passed by now, so a failure here can only come from a host or segment
    // that does not decode, which the message below relies on.
    auto parsed = parseCommandUrl(url);
    if (!parsed)
        return shown + " holds an escape that is no text (a control character, %00 or a broken UTF-8 sequence)";
    const std::string& command = parsed->command;
    if (urlCommandFromName(command) || windowActionFromRawValue(command)) return std::nullopt;
    return shown + " names no command of Halvorin (\"" + command + "\")";
}

} // namespace halvorin
