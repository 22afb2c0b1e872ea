// The registry of component kinds and the checked property values of a window definition.
#include "platform/toolkit/ComponentKinds.h"

#include "platform/Resources.h"

#include <map>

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

// The map is built on the first call, so a registration that runs during static initialisation in
// another source file still finds it constructed. The transparent std::less<> lets Create look up
// a string_view without building a std::string.
std::map<std::string, TComponentClassRegistry::TFactory, std::less<>>& Classes()
{
    static std::map<std::string, TComponentClassRegistry::TFactory, std::less<>> classes;
    return classes;
}

} // namespace

// Must not return: Boolean has no value to give after it, and the other readers would go on to use
// the value just rejected.
void TDefReader::Fail(const TDefProperty& p, const std::string& what) const
{
    DefinitionError(source_, p.Line, what);
}

void TDefReader::Expect(const TDefProperty& p, TKind kind) const
{
    if (p.Value.Kind != kind)
        Fail(p, "property " + p.Name + " expects " + KindName(kind) + ", not " + KindName(p.Value.Kind));
}

// Both bounds are inclusive and are compared in 64 bits before the narrowing, so lo and hi must
// themselves fit an int.
int TDefReader::Integer(const TDefProperty& p, std::int64_t lo, std::int64_t hi) const
{
    Expect(p, TKind::Integer);
    if (p.Value.Integer < lo || p.Value.Integer > hi)
        Fail(p, "property " + p.Name + " = " + std::to_string(p.Value.Integer) + " is out of range " +
                    std::to_string(lo) + ".." + std::to_string(hi));
    return int(p.Value.Integer);
}

// The match is exact and case-sensitive: "true" or the number 1 is an error.
bool TDefReader::Boolean(const TDefProperty& p) const
{
    const std::string& text = Identifier(p);
    if (text == "True")
        return true;
    if (text == "False")
        return false;
    Fail(p, "property " + p.Name + " expects True or False, not " + text);
}

// The reference points into `p` and is valid only while that property lives.
const std::string& TDefReader::String(const TDefProperty& p) const
{
    Expect(p, TKind::String);
    return p.Value.Text;
}

const std::string& TDefReader::Identifier(const TDefProperty& p) const
{
    Expect(p, TKind::Identifier);
    return p.Value.Text;
}

const std::vector<std::string>& TDefReader::Set(const TDefProperty& p) const
{
    Expect(p, TKind::Set);
    return p.Value.Items;
}

TColor TDefReader::Color(const TDefProperty& p) const
{
    if (p.Value.Kind == TKind::Integer) {
        // Stored as the toolkit writes colours: 0x00BBGGRR.
        const auto v = std::uint32_t(Integer(p, 0, 0xFFFFFF));
        // The lowest byte is red: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
        return RGBColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    }
    static const std::pair<const char*, TColor> names[] = {
        {"clBtnFace", clBtnFace}, {"clWhite", clWhite}, {"clBlack", clBlack}, {"clRed", clRed}};
    return Named(p, names, "colour");
}

// `find` selects which handler table lookup runs, so notify and key events share the same kind
// check and unknown-name error.
template <class TEvent>
TEvent TDefReader::Bound(const TDefProperty& p, TEvent (IHandlerTable::*find)(std::string_view)) const
{
    const std::string& name = Identifier(p);
    TEvent handler = (handlers_.*find)(name);
    if (!handler)
        Fail(p, "unknown handler " + name);
    handler.Name = name;
    return handler;
}

TNotifyEvent TDefReader::Handler(const TDefProperty& p) const { return Bound(p, &IHandlerTable::MethodAddress); }

TKeyEvent TDefReader::KeyHandler(const TDefProperty& p) const { return Bound(p, &IHandlerTable::KeyMethodAddress); }

// Registering a name again replaces its earlier factory.
void TComponentClassRegistry::Register(std::string className, TFactory factory)
{
    Classes()[std::move(className)] = std::move(factory);
}

// An unregistered class gives nullptr with no error raised here, so the caller has to test the
// result.
TComponent* TComponentClassRegistry::Create(std::string_view className, TComponent* owner)
{
    const auto& classes = Classes();
    const auto found = classes.find(className);
    return found == classes.end() ? nullptr : found->second(owner);
}
