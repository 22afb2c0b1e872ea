// The window-definition reader, and the game's own definition against the window's tables.
#include "TestSupport.h"

#include "window/Unit1.h"

// Loads window definitions from text and checks what comes out. A small form class supplies the
// one handler name the texts may refer to, so the first two tests can run the reader on inline
// text with no application. One loads a correct text and inspects the form and its components; the
// other feeds faulty texts through a helper that turns the read error into a string to compare.
// The last test uses the running game instead, comparing its form, window spec and components with
// a table in creation order.
struct TProbeForm : public TForm {
    using TForm::TForm;
    // Empty on purpose: the tests check that an event got bound, not what it does.
    void Pressed(TObject*) {}
    TNotifyEvent MethodAddress(std::string_view name) override
    {
        // An empty event is how a form says it has no such method, which the reader reports as an
        // unknown handler. Only notify events are offered here, so Pressed is unknown when
        // OnKeyDown asks for it.
        return name == "Pressed" ? MakeNotifyEvent(this, &TProbeForm::Pressed) : TNotifyEvent{};
    }
};

namespace {

// The form is built by itself: reading a definition needs no application.
std::string LoadError(const std::string& text)
{
    // A fresh form for each text keeps a half-loaded one from leaking into the next case; many
    // cases reuse the component name A, which would otherwise count as a duplicate.
    TProbeForm form(nullptr);
    try {
        form.LoadDefinitionText(text, "PROBE");
    } catch (const EReadError& e) {
        // Only EReadError is turned into text. An exception of another type leaves this function
        // and fails the test, so the missing picture must also arrive as a read error.
        return e.what();
    }
    // Matches none of the expected faults, so a bad text that loads without complaint fails its
    // case.
    return "(no error)";
}

const char* const kGood = R"(object Probe: TProbeForm
  Caption = 'It''s ' + #193 + 'n'
  ClientWidth = 50
  BorderIcons = [biSystemMenu, biMinimize]
  OnShow = Pressed
  object Zone: TImage
    Left = -1
    Width = 20
    OnClick = Pressed
  end
  object Clock: TTimer
    Interval = 50
    Enabled = False
  end
end
)";

} // namespace

TEST(FormDefinition, ReadsSettingsAndComponentsInOrder)
{
    const auto owned = std::make_unique<TProbeForm>(nullptr);
    TProbeForm* form = owned.get();
    form->LoadDefinitionText(kGood, "PROBE");
    EXPECT_EQ(form->Name, "Probe");
    // The doubled quote gives one apostrophe and #193 gives the byte 0xC1, so the three joined
    // pieces become "It's ", that byte and "n".
    EXPECT_EQ(form->Caption, "It's \xC1n");
    EXPECT_EQ(form->ClientWidth, 50);
    // BorderIcons is a set: biMinimize is listed and biMaximize is not, so one flag comes out true
    // and the other false.
    EXPECT_TRUE(form->BorderMinimize);
    EXPECT_FALSE(form->BorderMaximize);
    EXPECT_TRUE(static_cast<bool>(form->OnShow));
    ASSERT_EQ(form->ComponentCount(), 2);
    auto* zone = dynamic_cast<TImage*>(form->Components(0));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->Name, "Zone");
    EXPECT_EQ(zone->Left, -1);
    EXPECT_EQ(zone->Width, 20);
    EXPECT_TRUE(static_cast<bool>(zone->OnClick));
    auto* clock = dynamic_cast<TTimer*>(form->Components(1));
    ASSERT_NE(clock, nullptr);
    // A timer starts enabled with an interval of 1000, so 50 and False can only come from the
    // text.
    EXPECT_EQ(clock->Interval(), 50u);
    EXPECT_FALSE(clock->Enabled());
}

TEST(FormDefinition, MalformedDefinitionsNameTheLineAndTheFault)
{
    struct Case {
        const char* Text;
        const char* Says;
    } cases[] = {
        {"object Probe: TProbeForm\n  Colour = clBtnFace\nend\n", "line 2: unknown property Colour of the form"},
        {"object Probe: TProbeForm\n  object A: TButton\n  end\nend\n", "line 2: unknown component kind TButton"},
        {"object Probe: TProbeForm\n\n  OnShow = Missing\nend\n", "line 3: unknown handler Missing"},
        {"object Probe: TProbeForm\n  OnKeyDown = Pressed\nend\n", "line 2: unknown handler Pressed"},
        {"object Probe: TProbeForm\n  object A: TImage\n    Cursor = crHand\n  end\nend\n", "line 3: unknown cursor crHand"},
        {"object Probe: TProbeForm\n  object A: TTimer\n    Cursor = crHandPoint\n  end\nend\n",
         "line 3: unknown property Cursor of TTimer"},
        {"object Probe: TProbeForm\n  object A: TImage\n    OnClick = Pressed\n    Heigth = 3\n  end\nend\n",
         "line 4: unknown property Heigth of TImage"},
        {"object Probe: TProbeForm\n  ClientWidth = 'wide'\nend\n", "line 2: property ClientWidth expects a number"},
        {"object Probe: TProbeForm\n  Caption = 'open\nend\n", "line 2: unterminated string"},
        {"object Probe: TProbeForm\n  Caption 'x'\nend\n", "line 2: expected '='"},
        {"object Probe: TProbeForm\n  object A: TImage\n  end\n", "line 1: object Probe has no 'end'"},
        {"object Probe: TProbeForm\nend\nend\n", "line 3: text after the end of the form"},
        {"object Probe: TOtherForm\nend\n", "line 1: the definition is of class TOtherForm, not TProbeForm"},
        {"object Probe: TProbeForm\n  object A: TImage\n  end\n  object A: TTimer\n  end\nend\n",
         "line 4: a second component named A"},
        {"object Probe: TProbeForm\n  AlphaBlendValue = 300\nend\n", "line 2: property AlphaBlendValue = 300 is out of range"},
        {"object Probe: TProbeForm\n  AlphaBlend = Yes\nend\n", "line 2: property AlphaBlend expects True or False"},
        {"object Probe: TProbeForm\n  Width = 99999999999999999999\nend\n", "line 2: malformed number"},
        // The reader's own bound, at both ends and at the smallest 64-bit number.
        {"object Probe: TProbeForm\n  Width = 1000000001\nend\n", "line 2: number out of range"},
        {"object Probe: TProbeForm\n  Width = -1000000001\nend\n", "line 2: number out of range"},
        {"object Probe: TProbeForm\n  Width = -9223372036854775808\nend\n", "line 2: number out of range"},
        {"", "line 1: no object defined"},
        {"object Probe: TProbeForm\n  object A: TImage\n    Picture = 'NOSUCH'\n  end\nend\n", "line 3: Resource NOSUCH not found"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.Text);
        // A substring is enough here, because the message also carries the definition's name in
        // front.
        EXPECT_NE(error.find(c.Says), std::string::npos) << "got: " << error;
        if (std::string(c.Says).starts_with("line")) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(error.rfind("Window definition PROBE, ", 0), 0u) << error;
        }
    }
}

// The game window against the window's tables: settings, and every component in creation order.
TEST_F(GameTest, TheWindowDefinitionGivesTheWindowItsSettingsAndComponents)
{
    EXPECT_EQ(Form1->Caption, "ZARNO");
    // The form's fields and the window's spec are checked separately, since a setting may be read
    // correctly and still not reach the window.
    const TWindowSpec spec = Screen().Spec();
    EXPECT_EQ(spec.CaptionUtf8, "ZARNO");
    EXPECT_EQ(spec.ClientWidth, 633);
    EXPECT_EQ(spec.ClientHeight, 478);
    EXPECT_FALSE(spec.Sizeable);
    EXPECT_TRUE(spec.SystemMenu);
    EXPECT_FALSE(spec.MinimizeBox);
    EXPECT_FALSE(spec.MaximizeBox);
    EXPECT_TRUE(spec.CenterOnDesktop);
    EXPECT_TRUE(spec.AlphaBlend);
    EXPECT_EQ(spec.AlphaBlendValue, 255);
    EXPECT_EQ(spec.IconResource, "MAINICON");
    EXPECT_EQ(Form1->Color, clBtnFace);
    EXPECT_EQ(Form1->FontName, "Tahoma");
    EXPECT_EQ(Form1->FontHeight, -11);
    EXPECT_EQ(Form1->PixelsPerInch, 96);
    EXPECT_EQ(Form1->TextHeight, 13);
    EXPECT_FALSE(Form1->TransparentColor);

    struct Row {
        const char* Name;
        int Left, Top, Width, Height;
        // Null means the image must have no click handler.
        const char* Handler;
    } rows[] = {
        {"Image1", -1, -1, 640, 480, nullptr},
        {"LavyVlkImg", 114, 296, 81, 79, "Button4Click"},
        {"LavyKozaImg", 194, 296, 81, 79, "Button6Click"},
        {"LavyKapImg", 154, 360, 81, 36, "Button5Click"},
        {"PravyKozaImg", 430, 138, 81, 79, "Button9Click"},
        {"PravyVlkImg", 350, 138, 81, 79, "Button7Click"},
        {"PravyKapImg", 390, 204, 81, 40, "Button8Click"},
        {"PravyChodImg", 416, 244, 49, 73, "Button2Click"},
        {"LavyChodImg", 192, 198, 45, 73, "Button3Click"},
        {"LavyVonImg", 138, 192, 55, 79, "Button10Click"},
        {"Image2", 362, 224, 55, 79, "Button11Click"},
        {"ZnovuImage", 564, 442, 66, 33, "Button1Click"},
    };
    // Twelve images and the timer. Stopping here on a wrong count keeps the indexing below in
    // range.
    ASSERT_EQ(Form1->ComponentCount(), 13);
    for (int i = 0; i < 12; ++i) {
        // Order matters as well as position: where zones overlap, the later one gets the click.
        // LavyVlkImg covers columns 114 to 194 and LavyKozaImg starts at 194, so in rows 296 to
        // 359 that shared column belongs to LavyKozaImg.
        const Row& r = rows[i];
        auto* image = dynamic_cast<TImage*>(Form1->Components(i));
        ASSERT_NE(image, nullptr) << r.Name;
        EXPECT_EQ(image->Name, r.Name);
        EXPECT_EQ(image->Left, r.Left) << r.Name;
        EXPECT_EQ(image->Top, r.Top) << r.Name;
        EXPECT_EQ(image->Width, r.Width) << r.Name;
        EXPECT_EQ(image->Height, r.Height) << r.Name;
        EXPECT_EQ(static_cast<bool>(image->OnClick), r.Handler != nullptr) << r.Name;
        if (r.Handler) {
            EXPECT_EQ(image->OnClick.Name, r.Handler) << r.Name;
            // The handler must be bound to this very form; a matching name alone would not show
            // which object it runs on.
            EXPECT_EQ(image->OnClick.Data, Form1) << r.Name;
        }
        // Leaves out the first and last images, Image1 and ZnovuImage.
        if (i >= 1 && i <= 10) {
            EXPECT_TRUE(image->Picture().Empty()) << r.Name << ": the zones hold no picture";
        }
    }
    EXPECT_TRUE(Form1->ZnovuImage->AutoSize);
    EXPECT_TRUE(Form1->ZnovuImage->Transparent);
    auto* timer = dynamic_cast<TTimer*>(Form1->Components(12));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Name, "Timer1");
    // All defaults: on, a second, and no handler until a crossing takes it over.
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    EXPECT_FALSE(static_cast<bool>(timer->OnTimer()));
    // The same handler as ZnovuImage's click, so showing the window and restarting run the same
    // code.
    EXPECT_EQ(Form1->OnShow.Name, "Button1Click");
}
