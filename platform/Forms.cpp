// The form and its definition, the application object, the message loop and the error report.
#include "platform/Forms.h"

#include "platform/Bmp.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <set>

// Turns a window definition text into a live form with its images and timers, then runs that form
// through an application object. Loading parses the text, applies the form's properties, then
// creates and fills each child component; any mismatch ends in a definition error that carries the
// source and line. Afterwards the backend drives Step, which routes one event to the main form,
// fires at most one due timer and presents the form if it was marked dirty. Handlers run through
// Guard, so their errors become error reports. Forms reach the backend through the global
// Application pointer, and Run needs a main form beforehand.
TApplication* Application = nullptr;

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* Owner) : TControl(Owner) {}

TForm::~TForm() = default;

// The base form knows no handlers, so an event property in a definition is refused by Handler
// unless the derived form overrides this and returns something for the name.
TNotifyEvent TForm::MethodAddress(std::string_view)
{
    return {};
}

// Walks the components from last to first because painting goes first to last, so the control
// painted on top is found first. Hidden and disabled controls are passed over, and the point then
// falls to whatever lies beneath them. Components that are not controls, such as timers, fail the
// cast and are skipped.
TControl* TForm::ControlAtPos(int x, int y) const
{
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (control && control->Visible && control->Enabled && control->Contains(x, y))
            return control;
    }
    return nullptr;
}

void TForm::PaintClient(TPixels& client) const
{
    TFormPicture(*this).ComposeInto(client);
}

// Copies the size and colour but keeps plain pointers to the visible controls, so the picture must
// not outlive the form or any of its controls. Visibility is settled here; hiding a control later
// does not take it out of this picture.
TFormPicture::TFormPicture(const TForm& form)
    : width_(form.ClientWidth), height_(form.ClientHeight), color_(form.Color)
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* control = dynamic_cast<const TControl*>(form.Components(i)); control && control->Visible)
            controls_.push_back(control);
}

// Builds one row back to front: the form's colour fills all of it first, so no pixel is left
// unset, and then each control paints over what earlier ones left. The caller must supply room for
// the full width.
void TFormPicture::ComposeRow(int y, TColor* out) const
{
    std::fill_n(out, width_, color_);
    for (const TControl* control : controls_)
        control->PaintRow(y, out, width_);
}

// Only remembers the control under the press; the click itself waits for MouseUp. For a double
// click the order is press, release (one click), second press, release (ignored), so the control
// is clicked once.
void TForm::MouseDown(const TEvent& event)
{
    if (event.Button != TMouseButton::Left)
        return;
    if (event.DoubleClick) {
        // The second press of a double click is no new click, and neither is its release.
        pressed_ = nullptr;
        ignoreRelease_ = true;
        return;
    }
    ignoreRelease_ = false;
    pressed_ = ControlAtPos(event.X, event.Y);
    // Capture lets the release reach the form even when the pointer has left the window by then,
    // so that a press is not left pending.
    if (Application && Application->HasBackend())
        Application->Backend().SetMouseCapture(true);
}

// Completes a click only when the release falls on the same control that took the press. Releasing
// elsewhere, or after a press on empty client area, does nothing.
void TForm::MouseUp(const TEvent& event)
{
    if (event.Button != TMouseButton::Left)
        return;
    if (Application && Application->HasBackend())
        Application->Backend().SetMouseCapture(false);
    // The pending press is cleared before the handler runs, so whatever the handler sets off,
    // including further mouse events, starts without a stale press.
    TControl* pressed = pressed_;
    pressed_ = nullptr;
    if (ignoreRelease_) {
        ignoreRelease_ = false;
        return;
    }
    if (pressed && pressed->Contains(event.X, event.Y) && Application)
        Application->Guard([pressed] { pressed->Click(); });
}

// Minimise and maximise boxes are passed on only together with the system menu, whatever their own
// flags say. The caption is converted because the form keeps it in Windows-1250 while the window
// description wants UTF-8. The narrowing of AlphaBlendValue loses nothing for values from a
// definition, which are held to 0..255.
TWindowSpec TForm::WindowSpec() const
{
    TWindowSpec spec;
    spec.CaptionUtf8 = Cp1250ToUtf8(Caption);
    spec.ClientWidth = ClientWidth;
    spec.ClientHeight = ClientHeight;
    spec.Sizeable = BorderStyle == TFormBorderStyle::bsSizeable;
    spec.SystemMenu = BorderSystemMenu;
    spec.MinimizeBox = BorderSystemMenu && BorderMinimize;
    spec.MaximizeBox = BorderSystemMenu && BorderMaximize;
    spec.CenterOnDesktop = Position == TPosition::poDesktopCenter || Position == TPosition::poScreenCenter;
    spec.AlphaBlend = AlphaBlend;
    spec.AlphaBlendValue = std::uint8_t(AlphaBlendValue);
    spec.IconResource = Icon;
    return spec;
}

// ------------------------------------------------------ window definitions

namespace {

using TKind = TDefValue::TKind;

const char* KindName(TKind kind)
{
    switch (kind) {
    case TKind::Integer: return "a number";
    case TKind::String: return "a string";
    case TKind::Identifier: return "a name";
    case TKind::Set: return "a set";
    }
    return "a value";
}

// Must run before a value's Text, Integer or Items is read, since only the member that matches the
// kind is meaningful for the property.
void ExpectKind(const TDefProperty& p, TKind kind, std::string_view source)
{
    if (p.Value.Kind != kind)
        DefinitionError(source, p.Line, "property " + p.Name + " expects " + KindName(kind) + ", not " +
                                            KindName(p.Value.Kind));
}

// Both bounds are inclusive. The comparison is made in 64 bits before narrowing, so a huge number
// is reported as out of range instead of wrapping into a valid int; callers must pass bounds that
// fit an int.
int IntValue(const TDefProperty& p, std::string_view source, std::int64_t lo, std::int64_t hi)
{
    ExpectKind(p, TKind::Integer, source);
    if (p.Value.Integer < lo || p.Value.Integer > hi)
        DefinitionError(source, p.Line,
                        "property " + p.Name + " = " + std::to_string(p.Value.Integer) + " is out of range " +
                            std::to_string(lo) + ".." + std::to_string(hi));
    return int(p.Value.Integer);
}

// The spelling is exact, so "true" is refused. Nothing is returned after the last line, which
// relies on DefinitionError throwing.
bool BoolValue(const TDefProperty& p, std::string_view source)
{
    ExpectKind(p, TKind::Identifier, source);
    if (p.Value.Text == "True")
        return true;
    if (p.Value.Text == "False")
        return false;
    DefinitionError(source, p.Line, "property " + p.Name + " expects True or False, not " + p.Value.Text);
}

// One of the names of a table: `what` says in an error what kind of name it is.
template <class T, std::size_t N>
T NamedValue(const TDefProperty& p, std::string_view source, const std::pair<const char*, T> (&names)[N],
             const char* what)
{
    // The match is by exact, case-sensitive spelling, and a name outside the table ends in an
    // error rather than a default.
    ExpectKind(p, TKind::Identifier, source);
    for (const auto& [name, value] : names)
        if (p.Value.Text == name)
            return value;
    DefinitionError(source, p.Line, std::string("unknown ") + what + " " + p.Value.Text);
}

// Accepts either a number or one of a few names. Red sits in the lowest byte: 255 (0x0000FF) gives
// red 255, green 0, blue 0, while 16711680 (0xFF0000) gives pure blue. A number with bits above
// the low 24 is refused by the range check.
TColor ColorValue(const TDefProperty& p, std::string_view source)
{
    if (p.Value.Kind == TKind::Integer) {
        // Stored as the toolkit writes colours: 0x00BBGGRR.
        const auto v = std::uint32_t(IntValue(p, source, 0, 0xFFFFFF));
        return RGBColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    }
    static const std::pair<const char*, TColor> names[] = {
        {"clBtnFace", clBtnFace}, {"clWhite", clWhite}, {"clBlack", clBlack}, {"clRed", clRed}};
    return NamedValue(p, source, names, "colour");
}

// Limits positions in both directions. Together with the largest size of 8192 a far edge reaches
// at most 108192, so adding position and size cannot overflow an int.
constexpr int kCoord = 100000;

} // namespace

// Resolves the name while loading, so a misspelt handler stops the load instead of failing when
// the event first occurs. The name is stored in the handler as well, after the lookup has produced
// it.
TNotifyEvent TForm::Handler(const TDefProperty& p, std::string_view source)
{
    ExpectKind(p, TKind::Identifier, source);
    TNotifyEvent handler = MethodAddress(p.Value.Text);
    if (!handler)
        DefinitionError(source, p.Line, "unknown handler " + p.Value.Text);
    handler.Name = p.Value.Text;
    return handler;
}

// Properties take effect one by one in the order of the text, so a repeated one overrides the
// earlier. The client size is also written to the Width and Height the form has as a control,
// keeping the two pairs equal. An unknown name is an error, not ignored.
void TForm::ApplyFormProperty(const TDefProperty& p, std::string_view source)
{
    const std::string& n = p.Name;
    if (n == "Left")
        Left = IntValue(p, source, -kCoord, kCoord);
    else if (n == "Top")
        Top = IntValue(p, source, -kCoord, kCoord);
    else if (n == "Caption") {
        ExpectKind(p, TKind::String, source);
        Caption = p.Value.Text;
    } else if (n == "ClientWidth")
        ClientWidth = Width = IntValue(p, source, 1, 8192);
    else if (n == "ClientHeight")
        ClientHeight = Height = IntValue(p, source, 1, 8192);
    else if (n == "BorderStyle") {
        static const std::pair<const char*, TFormBorderStyle> styles[] = {{"bsNone", TFormBorderStyle::bsNone},
                                                                           {"bsSingle", TFormBorderStyle::bsSingle},
                                                                           {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                                           {"bsDialog", TFormBorderStyle::bsDialog}};
        BorderStyle = NamedValue(p, source, styles, "border style");
    } else if (n == "BorderIcons") {
        ExpectKind(p, TKind::Set, source);
        // The set is the complete list of icons, so the defaults of true are cleared first. With
        // only biSystemMenu listed, minimise and maximise end up false.
        BorderSystemMenu = BorderMinimize = BorderMaximize = false;
        for (const std::string& item : p.Value.Items) {
            if (item == "biSystemMenu")
                BorderSystemMenu = true;
            else if (item == "biMinimize")
                BorderMinimize = true;
            else if (item == "biMaximize")
                BorderMaximize = true;
            else
                DefinitionError(source, p.Line, "unknown border icon " + item);
        }
    } else if (n == "Position") {
        static const std::pair<const char*, TPosition> positions[] = {{"poDesigned", TPosition::poDesigned},
                                                                       {"poDesktopCenter", TPosition::poDesktopCenter},
                                                                       {"poScreenCenter", TPosition::poScreenCenter}};
        Position = NamedValue(p, source, positions, "position");
    } else if (n == "Color")
        Color = ColorValue(p, source);
    else if (n == "Font.Name") {
        ExpectKind(p, TKind::String, source);
        FontName = p.Value.Text;
    } else if (n == "Font.Height")
        FontHeight = IntValue(p, source, -1000, 1000);
    else if (n == "AlphaBlend")
        AlphaBlend = BoolValue(p, source);
    else if (n == "AlphaBlendValue")
        AlphaBlendValue = IntValue(p, source, 0, 255);
    else if (n == "TransparentColor")
        TransparentColor = BoolValue(p, source);
    else if (n == "TransparentColorValue")
        TransparentColorValue = ColorValue(p, source);
    else if (n == "PixelsPerInch")
        PixelsPerInch = IntValue(p, source, 1, 10000);
    else if (n == "TextHeight")
        TextHeight = IntValue(p, source, 1, 1000);
    else if (n == "Icon") {
        ExpectKind(p, TKind::String, source);
        Icon = p.Value.Text;
    } else if (n == "OnShow")
        OnShow = Handler(p, source);
    else
        DefinitionError(source, p.Line, "unknown property " + n + " of the form");
}

// Sorts by the component's actual type: timers are handled and left first, and everything else is
// taken to be an image. A new component kind needs its own branch before the image cast, which
// throws for any other type.
void TForm::ApplyComponentProperty(TComponent& c, const TDefProperty& p, std::string_view source)
{
    const std::string& n = p.Name;
    if (auto* timer = dynamic_cast<TTimer*>(&c)) {
        if (n == "Enabled")
            timer->SetEnabled(BoolValue(p, source));
        else if (n == "Interval")
            timer->SetInterval(std::uint32_t(IntValue(p, source, 0, 0x7FFFFFFF)));
        else if (n == "OnTimer")
            timer->SetOnTimer(Handler(p, source));
        else
            DefinitionError(source, p.Line, "unknown property " + n + " of TTimer");
        return;
    }
    auto& image = dynamic_cast<TImage&>(c);
    if (n == "Left")
        image.Left = IntValue(p, source, -kCoord, kCoord);
    else if (n == "Top")
        image.Top = IntValue(p, source, -kCoord, kCoord);
    else if (n == "Width")
        image.Width = IntValue(p, source, 0, 8192);
    else if (n == "Height")
        image.Height = IntValue(p, source, 0, 8192);
    else if (n == "Visible")
        image.Visible = BoolValue(p, source);
    else if (n == "Enabled")
        image.Enabled = BoolValue(p, source);
    else if (n == "AutoSize")
        image.AutoSize = BoolValue(p, source);
    else if (n == "Transparent")
        image.Transparent = BoolValue(p, source);
    else if (n == "OnClick")
        image.OnClick = Handler(p, source);
    else if (n == "Picture") {
        // The picture is a bitmap resource of its own, named here.
        ExpectKind(p, TKind::String, source);
        // A missing resource or an undecodable bitmap throws an error that knows nothing of the
        // definition; it is reported again here with the line of the Picture property.
        try {
            const auto bytes = LoadResourceData(p.Value.Text, TResourceType::RCData);
            image.Picture().Assign(std::make_shared<const TPictureData>(DecodeBmp(bytes, p.Value.Text)));
        } catch (const Exception& e) {
            DefinitionError(source, p.Line, e.what());
        }
    } else
        DefinitionError(source, p.Line, "unknown property " + n + " of TImage");
}

// The resource's bytes are viewed as text without a copy, so they have to stay alive until the
// parsing call returns. The resource name doubles as the source shown in errors.
void TForm::LoadDefinition(std::string_view resourceName)
{
    const auto bytes = LoadResourceData(resourceName, TResourceType::RCData);
    LoadDefinitionText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), resourceName);
}

// Settings are applied as they are read, so an error part way leaves the form partly filled, with
// the components made so far still on it.
void TForm::LoadDefinitionText(std::string_view text, std::string_view source)
{
    const TDefObject root = ParseFormDefinition(text, source);
    // typeid gives the dynamic type, so a definition must name the derived form's class. During
    // construction that is the class whose constructor is running, so a call from a base
    // constructor would compare against the base class, and MethodAddress would resolve to the
    // base version too.
    const std::string myClass = DemangledName(typeid(*this));
    if (root.ClassName != myClass)
        DefinitionError(source, root.Line, "the definition is of class " + root.ClassName + ", not " + myClass);
    Name = root.Name;
    for (const TDefProperty& p : root.Properties)
        ApplyFormProperty(p, source);
    // Names need to be unique only among this form's children, and the form's own name is not part
    // of the set.
    std::set<std::string> names;
    for (const TDefObject& child : root.Children) {
        if (!child.Children.empty())
            DefinitionError(source, child.Children.front().Line, "components cannot hold components");
        if (!names.insert(child.Name).second)
            DefinitionError(source, child.Line, "a second component named " + child.Name);
        // The new component is handed the form as its owner. Creation order follows the text,
        // which makes it the painting order too: an image written later covers an earlier one.
        TComponent* component = nullptr;
        if (child.ClassName == "TImage")
            component = new TImage(this);
        else if (child.ClassName == "TTimer")
            component = new TTimer(this);
        else
            DefinitionError(source, child.Line, "unknown component kind " + child.ClassName);
        component->Name = child.Name;
        for (const TDefProperty& p : child.Properties)
            ApplyComponentProperty(*component, p, source);
        // Called once all properties are in, so the image sees its picture, size and AutoSize
        // together, whichever order the text gives them in.
        if (auto* image = dynamic_cast<TImage*>(component))
            image->PictureChanged();
    }
    MarkDirty();
}

// ------------------------------------------------------------ TApplication

TApplication::TApplication() : TComponent(nullptr)
{
    // Set in the constructor so that forms and timers created afterwards can find the application;
    // the destructor clears it only if it still points to this object.
    Application = this;
}

TApplication::~TApplication()
{
    // The forms go first: their destructors may still use the timers' registry.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    if (backend_)
        backend_->DisposeWindow();
    backend_.reset();
    if (Application == this)
        Application = nullptr;
}

// Repeated calls do nothing once a backend exists, which is why Run can call it without asking
// whether the program already has.
void TApplication::Initialize()
{
    if (!backend_)
        backend_ = CreateBackend();
}

// Throws before Initialize, so code that may run that early asks HasBackend first, as the mouse
// handling does.
IBackend& TApplication::Backend()
{
    if (!backend_)
        throw EInvalidOperation("The application is not initialised");
    return *backend_;
}

// Without a backend there is no clock and the time reads as 0.
std::int64_t TApplication::NowUs()
{
    return backend_ ? backend_->NowUs() : 0;
}

void TApplication::AddTimer(TTimer* timer)
{
    timers_.push_back(timer);
}

// Takes out every entry for the timer, and does nothing if it was not registered.
void TApplication::RemoveTimer(TTimer* timer)
{
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

// Returns the earliest deadline among the timers, or nothing when none has one, in which case no
// timer limits how long the loop may wait. With deadlines of 500 and 300 the answer is 300.
std::optional<std::int64_t> TApplication::NextDeadlineUs() const
{
    std::optional<std::int64_t> next;
    for (const TTimer* t : timers_)
        if (auto d = t->DeadlineUs(); d && (!next || *d < *next))
            next = d;
    return next;
}

void TApplication::FireDueTimers()
{
    // One timer event per pass, the earliest first; a timer that is late does
    // not catch up with the intervals it missed.
    const std::int64_t now = NowUs();
    TTimer* due = nullptr;
    for (TTimer* t : timers_)
        if (auto d = t->DeadlineUs(); d && *d <= now && (!due || *d < *due->DeadlineUs()))
            due = t;
    // Comparing with a strict less-than leaves ties to the timer registered first. With the time
    // at 1000 and deadlines of 900, 700 and 1200, the one at 700 fires now, and the one at 900 has
    // to wait for a later step. The timer gets the same time it was chosen by.
    if (due)
        Guard([due, now] { due->Fire(now); });
}

void TApplication::PresentIfNeeded()
{
    if (!mainForm_ || !shown_ || !mainForm_->NeedsPaint())
        return;
    // The flag is cleared before presenting, so a change that marks the form dirty during the
    // present is kept for the next step instead of being wiped.
    mainForm_->MarkPainted();
    backend_->Present(TFormPicture(*mainForm_));
}

// An event of kind None does nothing of its own but still lets a due timer fire, which is how time
// passes without input.
void TApplication::Dispatch(const TEvent& event)
{
    switch (event.Kind) {
    case TEventKind::None:
        break;
    case TEventKind::MouseDown:
        if (mainForm_)
            mainForm_->MouseDown(event);
        break;
    case TEventKind::MouseUp:
        if (mainForm_)
            mainForm_->MouseUp(event);
        break;
    case TEventKind::Expose:
        if (mainForm_)
            mainForm_->MarkDirty();
        break;
    case TEventKind::Close:
        terminated_ = true;
        break;
    }
    // Closing ends the step without a timer event, so no timer handler runs after the close has
    // been taken.
    if (!terminated_)
        FireDueTimers();
}

// Calls Initialize itself, so creating the main form is the only step that must come before it.
// The opening sequence runs once; a second call goes straight to the loop.
void TApplication::Run()
{
    if (!mainForm_)
        throw EInvalidOperation("The application has no main form");
    Initialize();
    if (!shown_) {
        // The show event comes first, so the first picture is ready before the window is visible.
        backend_->OpenWindow(mainForm_->WindowSpec());
        if (mainForm_->OnShow) {
            TForm* form = mainForm_;
            Guard([form] {
                // The handler is copied before the call, so it may replace or clear OnShow while
                // it is running.
                const TNotifyEvent handler = form->OnShow;
                handler(form);
            });
        }
        // The picture revealed next already holds whatever the show event changed, so the dirty
        // mark is dropped to avoid presenting the same content again in the first step.
        mainForm_->MarkPainted();
        shown_ = true;
        backend_->RevealWindow(TFormPicture(*mainForm_));
    }
    backend_->RunLoop(*this);
}

// Ignored before there is a backend and after termination, so late events do no harm. Presenting
// comes after the event and the timer, so changes from both appear in one frame.
void TApplication::Step(const TEvent& event)
{
    if (!backend_ || terminated_)
        return;
    Dispatch(event);
    PresentIfNeeded();
}

// Appends a full stop where one is missing: "File not found" becomes "File not found.", and an
// empty message becomes a lone full stop. The empty check also keeps back() from being called on
// an empty string. The box gets UTF-8, while standard error gets the bytes unconverted.
void TApplication::ShowException(const std::exception& error)
{
    std::string text = error.what();
    if (text.empty() || text.back() != '.')
        text += '.';
    if (backend_)
        backend_->ShowErrorBox(Cp1250ToUtf8(Title), Cp1250ToUtf8(text));
    else
        std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
}
