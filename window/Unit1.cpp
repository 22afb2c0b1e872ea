// The main window: its components, and its handlers, keys and pointer wired to the table of commands.
#include "window/Unit1.h"

#include "scene/Zarno.h"
#include "window/Commands.h"
#include "window/GameState.h"

// Connects the window's definition to the table of commands: the constructor loads the components,
// and clicks and keys are resolved to a command which is then run. Handlers hold no game logic;
// their own names are the lookup keys. The game's state belongs to the form and is reached through
// Form1, while the current scene is a global that the form's destructor releases.
TForm1* Form1 = nullptr;
TZarno* CurrentScene = nullptr;

namespace {

template <class T>
T* Component(TForm& form, const char* name)
{
    TComponent* c = form.FindComponent(name);
    if (!c)
        throw EReadError(std::string("Window definition TFORM1: the component ") + name + " is missing");
    return checked_cast<T>(c);
}

// Each handler runs the command the table binds to its name.
void Handle(const char* handler)
{
    // The lookup's result is dereferenced unchecked, so every name passed here must have an entry
    // in the table.
    Run(*CommandOfHandler(handler));
}

} // namespace

TGameState& GameState()
{
    // Form1 is null again once the main window is destroyed, so a late call throws instead of
    // dereferencing null.
    if (!Form1)
        throw EInvalidOperation("The game's state is asked for with no main window");
    return *Form1->State;
}

TForm1::TForm1(TComponent* Owner) : TForm(Owner), State(std::make_unique<TGameState>())
{
    // Must precede the lookups below, which throw for a component that is not found.
    LoadDefinition("TFORM1");
    Image1 = Component<TImage>(*this, "Image1");
    LavyVlkImg = Component<TImage>(*this, "LavyVlkImg");
    LavyKozaImg = Component<TImage>(*this, "LavyKozaImg");
    LavyKapImg = Component<TImage>(*this, "LavyKapImg");
    PravyKozaImg = Component<TImage>(*this, "PravyKozaImg");
    PravyVlkImg = Component<TImage>(*this, "PravyVlkImg");
    PravyKapImg = Component<TImage>(*this, "PravyKapImg");
    PravyChodImg = Component<TImage>(*this, "PravyChodImg");
    LavyChodImg = Component<TImage>(*this, "LavyChodImg");
    LavyVonImg = Component<TImage>(*this, "LavyVonImg");
    Image2 = Component<TImage>(*this, "Image2");
    ZnovuImage = Component<TImage>(*this, "ZnovuImage");
    Timer1 = Component<TTimer>(*this, "Timer1");
}

TForm1::~TForm1()
{
    // Done in the body, while State and the base form's part still exist.
    delete CurrentScene;
    CurrentScene = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

TNotifyEvent TForm1::MethodAddress(std::string_view name)
{
    // A name without a command yields an empty event.
    const TCommand* command = CommandOfHandler(name);
    return command ? MakeNotifyEvent(this, command->Method) : TNotifyEvent{};
}

TKeyEvent TForm1::KeyMethodAddress(std::string_view name)
{
    if (name == "FormKeyDown")
        return MakeKeyEvent(this, &TForm1::FormKeyDown);
    return {};
}

bool TForm1::ControlActs(const TControl& control) const
{
    // The zone's command is the one of the handler its click is bound to.
    if (const TCommand* command = CommandOfHandler(control.OnClick.Name))
        return Live(*command);
    // Without a command, any bound click handler counts as acting.
    return static_cast<bool>(control.OnClick);
}

void TForm1::Button1Click(TObject*)
{
    // __func__ is the unqualified "Button1Click", so renaming a handler also changes the name it
    // looks up.
    Handle(__func__);
}

void TForm1::Button2Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button3Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button4Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button5Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button6Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button7Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button8Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button9Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button10Click(TObject*)
{
    Handle(__func__);
}

void TForm1::Button11Click(TObject*)
{
    Handle(__func__);
}

void TForm1::FormKeyDown(TObject*, int Key, TShiftState Shift, bool Repeat)
{
    // Keys that match no command are ignored.
    if (const TCommand* command = CommandOfKey(Key, Shift, Repeat))
        Run(*command);
}
