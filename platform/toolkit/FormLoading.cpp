// The form built from its window definition: its own properties, and the
// definition's components made and read by their kinds.
#include "platform/toolkit/Forms.h"

#include "platform/toolkit/ComponentKinds.h"
#include "platform/Resources.h"
#include "platform/raster/Text.h"

#include <algorithm>
#include <set>
#include <typeinfo>

// Returns true once a name is matched and its value stored. A name not found here goes to
// TComponent, whose false makes LoadDefinitionText report an unknown property. Names are matched
// with their exact case.
bool TForm::ApplyProperty(const TDefProperty& p, const TDefReader& reader)
{
    const std::string& n = p.Name;
    if (n == "Left")
        Left = reader.Integer(p, -TDefReader::kCoordinate, TDefReader::kCoordinate);
    else if (n == "Top")
        Top = reader.Integer(p, -TDefReader::kCoordinate, TDefReader::kCoordinate);
    else if (n == "Caption")
        Caption = reader.String(p);
    else if (n == "ClientWidth")
        ClientWidth = Width = reader.Integer(p, 1, 8192);
    else if (n == "ClientHeight")
        ClientHeight = Height = reader.Integer(p, 1, 8192);
    else if (n == "BorderStyle") {
        static const std::pair<const char*, TFormBorderStyle> styles[] = {{"bsNone", TFormBorderStyle::bsNone},
                                                                           {"bsSingle", TFormBorderStyle::bsSingle},
                                                                           {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                                           {"bsDialog", TFormBorderStyle::bsDialog}};
        BorderStyle = reader.Named(p, styles, "border style");
    } else if (n == "BorderIcons") {
        const auto& items = reader.Set(p);
        // The set replaces all three settings, so they are cleared first: [biSystemMenu] leaves
        // minimize and maximize off, and an empty set turns everything off.
        BorderSystemMenu = BorderMinimize = BorderMaximize = false;
        for (const std::string& item : items) {
            if (item == "biSystemMenu")
                BorderSystemMenu = true;
            else if (item == "biMinimize")
                BorderMinimize = true;
            else if (item == "biMaximize")
                BorderMaximize = true;
            else
                reader.Fail(p, "unknown border icon " + item);
        }
    } else if (n == "Position") {
        static const std::pair<const char*, TPosition> positions[] = {{"poDesigned", TPosition::poDesigned},
                                                                       {"poDesktopCenter", TPosition::poDesktopCenter},
                                                                       {"poScreenCenter", TPosition::poScreenCenter}};
        Position = reader.Named(p, positions, "position");
    } else if (n == "Color")
        Color = reader.Color(p);
    else if (n == "Font.Name")
        FontName = reader.String(p);
    else if (n == "Font.Height")
        FontHeight = reader.Integer(p, -1000, 1000);
    else if (n == "AlphaBlend")
        AlphaBlend = reader.Boolean(p);
    else if (n == "AlphaBlendValue")
        AlphaBlendValue = reader.Integer(p, 0, 255);
    else if (n == "TransparentColor")
        TransparentColor = reader.Boolean(p);
    else if (n == "TransparentColorValue")
        TransparentColorValue = reader.Color(p);
    else if (n == "PixelsPerInch")
        PixelsPerInch = reader.Integer(p, 1, 10000);
    else if (n == "TextHeight")
        TextHeight = reader.Integer(p, 1, 1000);
    else if (n == "Icon")
        Icon = reader.String(p);
    else if (n == "OnShow")
        OnShow = reader.Handler(p);
    else if (n == "OnKeyDown")
        OnKeyDown = reader.KeyHandler(p);
    else
        // Not the control's own: a form has no Width, Visible or OnClick in its definition.
        return TComponent::ApplyProperty(p, reader);
    return true;
}

// The text is a view into `bytes`, which stays alive until the call returns. The resource name
// also serves as the source named in errors.
void TForm::LoadDefinition(std::string_view resourceName)
{
    const auto bytes = LoadResourceData(resourceName, TResourceType::RCData);
    LoadDefinitionText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), resourceName);
}

// Sets the form up in the order of the text: first its own properties, then each component in
// turn. Nothing here undoes what was already set or made when a later line fails.
void TForm::LoadDefinitionText(std::string_view text, std::string_view source)
{
    const TDefObject root = ParseFormDefinition(text, source);
    // typeid gives the class the object has at this moment. Called while a base class is still
    // being constructed, it would give that base's name and the comparison would fail for the
    // final class.
    const std::string formClass = DemangledName(typeid(*this));
    if (root.ClassName != formClass)
        DefinitionError(source, root.Line, "the definition is of class " + root.ClassName + ", not " + formClass);
    const TDefReader reader(source, *this);
    Name = root.Name;
    for (const TDefProperty& p : root.Properties)
        if (!ApplyProperty(p, reader))
            reader.Fail(p, "unknown property " + p.Name + " of the form");
    std::set<std::string> names;
    for (const TDefObject& child : root.Children) {
        // Only one level of components is accepted. The error names the line of the first inner
        // object, not of the component holding it.
        if (!child.Children.empty())
            DefinitionError(source, child.Children.front().Line, "components cannot hold components");
        // insert reports false for a name already in the set, so the second of two components
        // named Image1 is refused at its own line, before it is made.
        if (!names.insert(child.Name).second)
            DefinitionError(source, child.Line, "a second component named " + child.Name);
        // The form is passed as the owner, and the order of making is the order of the definition.
        // ControlAtPos searches from the last component, so later objects lie above earlier ones.
        TComponent* component = TComponentClassRegistry::Create(child.ClassName, this);
        if (!component)
            DefinitionError(source, child.Line, "unknown component kind " + child.ClassName);
        // The name is set before the properties are read, and Loaded is called only after all of
        // them, so a kind can act there on its complete settings.
        component->Name = child.Name;
        for (const TDefProperty& p : child.Properties)
            if (!component->ApplyProperty(p, reader))
                reader.Fail(p, "unknown property " + p.Name + " of " + child.ClassName);
        component->Loaded();
    }
    // Marked once at the end, when all components have their final properties.
    MarkDirty();
}
