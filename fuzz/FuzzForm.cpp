// Fuzz target of the window-definition reader, and of a definition applied to a form.
//
// The input is the text of a definition. It is parsed on its own, then applied
// to a small form class that offers the handler names Button1Click ..
// Button11Click and FormShow. Either all goes well, and the form holds what the
// text says, or the error is an EReadError whose text names the definition and
// a line of it; any other outcome is a finding.
#include "platform/toolkit/DefinitionText.h"
#include "platform/app/Application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

// Named as the game's window, so that the game's own definition applies to it whole.
class TForm1 : public TForm {
public:
    using TForm::TForm;

    int Clicks = 0;
    int Shows = 0;

    void ButtonClick(TObject*) { ++Clicks; }
    void FormShow(TObject*) { ++Shows; }

    TNotifyEvent MethodAddress(std::string_view name) override
    {
        if (name == "FormShow")
            return MakeNotifyEvent(this, &TForm1::FormShow);
        if (name.starts_with("Button") && name.ends_with("Click")) {
            const std::string_view number = name.substr(6, name.size() - 11);
            for (int i = 1; i <= 11; ++i)
                if (number == std::to_string(i))
                    return MakeNotifyEvent(this, &TForm1::ButtonClick);
        }
        return {};
    }
};

namespace {

constexpr const char* kSource = "FUZZ";

[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "definition: %s\n", what.c_str());
    std::abort();
}

int LineCount(std::string_view text)
{
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// "Window definition FUZZ, line N: what", with N a line of the text.
void CheckError(const EReadError& error, std::string_view text)
{
    const std::string message = error.what();
    const std::string prefix = std::string("Window definition ") + kSource + ", line ";
    if (message.rfind(prefix, 0) != 0)
        Finding("an error that does not name the definition and its line: \"" + message + "\"");
    std::size_t at = prefix.size();
    int line = 0;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9' && line < 100000000)
        line = line * 10 + (message[at++] - '0');
    if (line < 1 || line > LineCount(text))
        Finding("an error naming line " + std::to_string(line) + " of a text of " +
                std::to_string(LineCount(text)) + " lines: \"" + message + "\"");
    if (message.compare(at, 2, ": ") != 0 || message.size() <= at + 2)
        Finding("an error without a reason: \"" + message + "\"");
}

void CheckTree(const TDefObject& object, int depth, int lines)
{
    if (depth > 8)
        Finding("components nested deeper than the reader allows");
    if (object.Name.empty() || object.ClassName.empty())
        Finding("a component without a name or a class");
    if (object.Line < 1 || object.Line > lines)
        Finding("a component on line " + std::to_string(object.Line));
    for (const TDefProperty& p : object.Properties)
        if (p.Name.empty() || p.Line < object.Line || p.Line > lines)
            Finding("property '" + p.Name + "' on line " + std::to_string(p.Line));
    for (const TDefObject& child : object.Children)
        CheckTree(child, depth + 1, lines);
}

// The form as built: each handler bound is one of ours and runs, the names are
// unique, the sizes are within the reader's ranges, and it paints.
void CheckForm(TForm1& form)
{
    if (form.OnShow) {
        const int before = form.Shows + form.Clicks;
        form.OnShow(&form);
        if (form.Shows + form.Clicks != before + 1)
            Finding("the show handler bound is not the form's own");
    }
    std::set<std::string> names;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent* c = form.Components(i);
        if (!names.insert(c->Name).second)
            Finding("two components named " + c->Name);
        if (auto* image = dynamic_cast<TImage*>(c)) {
            if (image->Width < 0 || image->Height < 0 || image->Width > 16384 || image->Height > 16384)
                Finding("an image of " + std::to_string(image->Width) + " x " + std::to_string(image->Height));
            if (image->OnClick) {
                const int before = form.Clicks;
                image->Click();
                if (form.Clicks != before + 1)
                    Finding("the click handler of " + image->Name + " is not the form's own");
            }
        } else if (auto* timer = dynamic_cast<TTimer*>(c)) {
            if (timer->OnTimer()) {
                const int before = form.Clicks + form.Shows;
                timer->OnTimer()(timer);
                if (form.Clicks + form.Shows != before + 1)
                    Finding("the timer handler of " + timer->Name + " is not the form's own");
            }
        } else {
            Finding("a component of an unknown kind");
        }
    }
    (void)form.WindowSpec();
    if (std::int64_t(form.ClientWidth) * form.ClientHeight <= 1 << 20) {
        TPixels client;
        form.PaintClient(client);
        // A client area that the definition leaves without a width or a height has no raster.
        const bool none = form.ClientWidth == 0 || form.ClientHeight == 0;
        if (none ? !client.Empty()
                 : client.Width() != form.ClientWidth || client.Height() != form.ClientHeight)
            Finding("the client raster is not of the client size");
        (void)form.ControlAtPos(form.ClientWidth / 2, form.ClientHeight / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = LineCount(text);

    try {
        const TDefObject root = ParseFormDefinition(text, kSource);
        CheckTree(root, 0, lines);
    } catch (const EReadError& error) {
        CheckError(error, text);
    } catch (const std::exception& error) {
        Finding(std::string("the reader gave an error other than EReadError: ") + error.what());
    }

    // Timers register with the application; no window is opened.
    TApplication application;
    auto* form = new TForm1(&application);
    try {
        form->LoadDefinitionText(text, kSource);
        CheckForm(*form);
    } catch (const EReadError& error) {
        CheckError(error, text);
    } catch (const std::exception& error) {
        Finding(std::string("applying the definition gave an error other than EReadError: ") + error.what());
    }
    return 0;
}
