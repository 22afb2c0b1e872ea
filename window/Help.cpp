// The help F1 shows: the rules and the mouse, then the keys each command of the table names; or for a
// player of touch alone, the rules, the taps and the buttons under the picture.
#include "window/Help.h"

#include "window/Commands.h"

namespace {

constexpr const char* kRules =
    "Prevez vlka, kozu a kapustu z prav\xE9ho brehu na \xBE" "av\xFD. Lo\xEFka odvezie naraz len jeden n\xE1klad. "
    "Ak zostane koza s kapustou na brehu bez prevozn\xEDka, koza zo\x9E" "erie kapustu; ak zostane vlk s kozou, "
    "vlk zo\x9E" "erie kozu.";

std::string Compose()
{
    std::string text = std::string(kRules) +
        "\n"
        "\n"
        "My\x9A: klikni na n\xE1klad na brehu, kde stoj\xED lo\xEFka, a nalo\x9E\xED sa; klikni na miesto v lo\xEFke a "
        "vylo\x9E\xED sa; klikni na prevozn\xEDka a lo\xEFka sa preplav\xED. Znovu za\xE8ne nov\xFA hru.\n"
        "\n"
        "Kl\xE1vesy: ";
    // The two entries of a command at the banks stand together and share their keys: they are named once.
    const TKeys* last = nullptr;
    for (const TCommand& command : Commands()) {
        if (command.Keys == last)
            continue;
        if (last)
            text += command.Keys->NewLine ? ".\n" : ", ";
        text += command.Keys->Help;
        last = command.Keys;
    }
    return text + ".";
}

// The taps are the mouse's clicks; the moves taken back, made again and
// hinted are the buttons under the picture, by their names there, the rules last.
std::string ComposeTouch()
{
    std::string text = std::string(kRules) +
                       "\n"
                       "\n"
                       "Dotyk: \x9Dukni na n\xE1klad na brehu, kde stoj\xED lo\xEFka, a nalo\x9E\xED sa; \x9Dukni na miesto v "
                       "lo\xEFke a vylo\x9E\xED sa; \x9Dukni na prevozn\xEDka a lo\xEFka sa preplav\xED. Znovu za\xE8ne nov\xFA "
                       "hru.\n"
                       "\n"
                       "Tla\xE8idl\xE1 pod obr\xE1zkom: ";
    const auto buttons = OutsideCommands();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const TOutsideCommand& button = buttons[(i + 1) % buttons.size()];
        text += std::string(i ? ", " : "") + button.LabelCp1250 + ' ' + button.DoesCp1250;
    }
    return text + ".";
}

} // namespace

const std::string& HelpText(bool touchOnly)
{
    static const std::string text = Compose();
    static const std::string touch = ComposeTouch();
    return touchOnly ? touch : text;
}
