// The help F1 shows: the rules and the mouse, then the keys each command of the table names.
#include "window/Help.h"

#include "window/Commands.h"

namespace {

std::string Compose()
{
    std::string text =
        "Prevez vlka, kozu a kapustu z prav\xE9ho brehu na \xBE" "av\xFD. Lo\xEFka odvezie naraz len jeden n\xE1klad. "
        "Ak zostane koza s kapustou na brehu bez prevozn\xEDka, koza zo\x9E" "erie kapustu; ak zostane vlk s kozou, "
        "vlk zo\x9E" "erie kozu.\n"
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

} // namespace

const std::string& HelpText()
{
    static const std::string text = Compose();
    return text;
}
