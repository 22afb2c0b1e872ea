// The help F1 shows: the rules and the mouse, then the keys each command of the table names; or for a
// player of touch alone, the rules, the taps and the buttons under the picture.
#include "window/Help.h"

#include "platform/raster/Text.h"
#include "window/Commands.h"

namespace {

constexpr const char* kRules =
    Cp1250<"Prevez vlka, kozu a kapustu z pravého brehu na ľavý. Loďka odvezie naraz len jeden náklad. "
           "Ak zostane koza s kapustou na brehu bez prevozníka, koza zožerie kapustu; ak zostane vlk s kozou, "
           "vlk zožerie kozu.">;

std::string Compose()
{
    std::string text = std::string(kRules) + Cp1250<"\n"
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

// The taps are the mouse's clicks; the moves taken back, made again and
// hinted are the buttons under the picture, by their names there, the rules last.
std::string ComposeTouch()
{
    std::string text = std::string(kRules) +
                       Cp1250<"\n"
                              "\n"
                              "Dotyk: ťukni na náklad na brehu, kde stojí loďka, a naloží sa; ťukni na miesto v "
                              "loďke a vyloží sa; ťukni na prevozníka a loďka sa preplaví. Znovu začne novú hru.\n"
                              "\n"
                              "Tlačidlá pod obrázkom: ">;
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
