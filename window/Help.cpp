// The help F1 shows: the rules and the mouse, then the keys each command of the table names.
#include "window/Help.h"

#include "platform/raster/Text.h"
#include "window/Commands.h"

namespace {

std::string Compose()
{
    std::string text =
        Cp1250<"Prevez vlka, kozu a kapustu z pravého brehu na ľavý. Loďka odvezie naraz len jeden náklad. "
        "Ak zostane koza s kapustou na brehu bez prevozníka, koza zožerie kapustu; ak zostane vlk s kozou, "
        "vlk zožerie kozu.\n"
        "\n"
        "Myš: klikni na náklad na brehu, kde stojí loďka, a naloží sa; klikni na miesto v loďke a "
        "vyloží sa; klikni na prevozníka a loďka sa preplaví. Znovu začne novú hru.\n"
        "\n"
        "Klávesy: ">;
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
