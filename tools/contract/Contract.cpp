// A build tool of the page: what the page and the module agree on, written
// once on the game's side, for the page. Runs the game on the headless
// backend (for its window's client size) and writes
// - contract.js, `export const ZARNO = {...}`, the module the page's modules
//   import: the kinds of input (platform/web/PageContract.h), the modifier
//   bits and key codes the game takes (platform/System.h, platform/Backend.h),
//   the commands offered outside the window with their keys, the storage
//   keys, the client size and how a picture painted for a factor is named;
// - contract.cmake, the same that index.html, the stylesheet and the
//   manifest need, as CMake variables for the site's build (Site.cmake): the
//   client size and the bar's buttons.
// Run on node; built by platform/web/CMakeLists.txt.
//
// Usage: zarno_contract OUT.js OUT.cmake
#include "platform/Backend.h"
#include "platform/System.h"
#include "platform/app/Application.h"
#include "platform/raster/Graphics.h"
#include "platform/raster/Text.h"
#include "platform/web/PageContract.h"
#include "window/Commands.h"
#include "window/Program.h"
#include "window/Unit1.h"

#include <cstdio>
#include <string>

namespace {

// A key code as aria-keyshortcuts names it ("F1", "Control+Shift+Z").
std::string ShortcutOf(const TKey& key)
{
    std::string name = key.Ctrl ? "Control+" : "";
    if (key.Shift == TKey::WithShift)
        name += "Shift+";
    if (key.Code >= Vk::F1 && key.Code < Vk::F1 + 24)
        return name + "F" + std::to_string(key.Code - Vk::F1 + 1);
    return name + char(key.Code);
}

const TCommand* CommandOfName(const char* name)
{
    for (const TCommand& command : Commands())
        if (std::string(command.Name) == name)
            return &command;
    return nullptr;
}

// The attribute-safe text of a label (the game's words have no quote or angle bracket; checked).
bool Plain(const std::string& text)
{
    return text.find_first_of("\"<>&") == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarno_contract OUT.js OUT.cmake\n");
        return 2;
    }
    TApplication application;
    if (RunProgram(application) != 0 || !Form1) {
        std::fprintf(stderr, "zarno_contract: the game did not start\n");
        return 1;
    }
    const int width = Form1->ClientWidth, height = Form1->ClientHeight;
    using PageContract::TInput;
    std::string js = "// Made by the build (tools/contract/Contract.cpp) from the game's own constants: what the page\n"
                     "// and the module agree on.\n"
                     "export const ZARNO = Object.freeze({\n";
    js += "    client: { width: " + std::to_string(width) + ", height: " + std::to_string(height) + " },\n";
    js += "    input: { press: " + std::to_string(int(TInput::Press)) + ", release: " + std::to_string(int(TInput::Release)) +
          ", expose: " + std::to_string(int(TInput::Expose)) + ", close: " + std::to_string(int(TInput::Close)) +
          ", move: " + std::to_string(int(TInput::Move)) + ", density: " + std::to_string(int(TInput::Density)) + " },\n";
    js += "    modifiers: { shift: " + std::to_string(ssShift) + ", ctrl: " + std::to_string(ssCtrl) + " },\n";
    js += "    keys: { back: " + std::to_string(Vk::Back) + ", enter: " + std::to_string(Vk::Return) +
          ", space: " + std::to_string(Vk::Space) + ", numpad0: " + std::to_string(Vk::Numpad0) +
          ", f1: " + std::to_string(Vk::F1) + " },\n";
    // The keys the game takes with Ctrl.
    std::string ctrl;
    for (const TCommand& command : Commands())
        for (const TKey& key : command.Keys->Keys)
            if (key.Code && key.Ctrl && ctrl.find(std::to_string(key.Code)) == std::string::npos)
                ctrl += (ctrl.empty() ? "" : ", ") + std::to_string(key.Code);
    js += "    ctrlKeys: [" + ctrl + "],\n";
    js += std::string("    storage: { game: \"") + PageContract::kKeptGame + "\", picture: \"" + PageContract::kKeptPicture +
          "\" },\n";
    // How a picture painted for a factor is named: what goes before the factor and after it.
    const std::string painted = PaintedName("", 2);
    js += "    painted: { before: \"" + painted.substr(0, painted.find('2')) + "\", after: \"" +
          painted.substr(painted.find('2') + 1) + "\" },\n";
    // The bar: each command offered outside the window, its key (the first without Ctrl) and all its keys.
    std::string bar;
    js += "    commands: [\n";
    for (const TOutsideCommand& outside : OutsideCommands()) {
        const TCommand* command = CommandOfName(outside.Name);
        if (!command) {
            std::fprintf(stderr, "zarno_contract: no command %s\n", outside.Name);
            return 1;
        }
        int key = 0;
        std::string shortcuts;
        for (const TKey& k : command->Keys->Keys) {
            if (!k.Code)
                continue;
            if (!key && !k.Ctrl)
                key = k.Code;
            shortcuts += (shortcuts.empty() ? "" : " ") + ShortcutOf(k);
        }
        const std::string label = Cp1250ToUtf8(outside.LabelCp1250);
        if (!key || !Plain(label)) {
            std::fprintf(stderr, "zarno_contract: the command %s has no key of its own or a label to escape\n",
                         outside.Name);
            return 1;
        }
        js += std::string("        { name: \"") + outside.Name + "\", key: " + std::to_string(key) + ", label: \"" +
              label + "\", told: " + (outside.Told ? "true" : "false") + " },\n";
        bar += std::string("<button type=\"button\" data-key=\"") + std::to_string(key) + "\"" +
               (outside.Told ? std::string(" data-command=\"") + outside.Name + "\"" : "") + " aria-keyshortcuts=\"" +
               shortcuts + "\"" + (outside.Told ? " disabled" : "") + ">" + label + "</button>\n";
    }
    js += "    ],\n});\n";

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fputs(js.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    // CMake's bracket argument holds the markup as it is.
    const std::string cmake = "set(ZARNO_CLIENT_WIDTH " + std::to_string(width) + ")\nset(ZARNO_CLIENT_HEIGHT " +
                              std::to_string(height) + ")\nset(ZARNO_BAR [==[" + bar + "]==])\n";
    out = std::fopen(argv[2], "wb");
    if (!out || std::fputs(cmake.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
