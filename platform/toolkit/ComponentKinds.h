// Building a form from its window definition: the component kinds by class
// name, and the checked reading of property values.
//
// Each component kind reads its own properties (TComponent::ApplyProperty)
// and registers its class name (TComponentClass), so a new property or kind
// is added where the kind is defined; the loader itself knows none of them.
#pragma once

#include "platform/toolkit/DefinitionText.h"
#include "platform/raster/Pixels.h"
#include "platform/System.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class TComponent;

// Where a definition's handlers are found by their names: the form it builds.
class IHandlerTable {
public:
    // The handler of the given name; empty when there is none of that name.
    virtual TNotifyEvent MethodAddress(std::string_view name) = 0;
    // The key handler of the given name, likewise.
    virtual TKeyEvent KeyMethodAddress(std::string_view name) = 0;

protected:
    ~IHandlerTable() = default;
};

// The values of one definition's properties, read for the kind that has them.
// A value of the wrong kind or out of range is a definition error naming the line.
class TDefReader {
public:
    TDefReader(std::string_view source, IHandlerTable& handlers) : source_(source), handlers_(handlers) {}

    // The bounds of a position in client coordinates.
    static constexpr std::int64_t kCoordinate = 100000;

    int Integer(const TDefProperty& p, std::int64_t lo, std::int64_t hi) const;
    bool Boolean(const TDefProperty& p) const;
    const std::string& String(const TDefProperty& p) const;
    const std::vector<std::string>& Set(const TDefProperty& p) const;
    // A colour: a number as the toolkit writes them (0x00BBGGRR) or one of its colour names.
    TColor Color(const TDefProperty& p) const;
    // The form's handler that the property names, bound by name; an error when the form has none.
    TNotifyEvent Handler(const TDefProperty& p) const;
    // The form's key handler that the property names, likewise.
    TKeyEvent KeyHandler(const TDefProperty& p) const;
    // One of the names of a table; `what` says in an error what kind of name it is.
    template <class T, std::size_t N>
    T Named(const TDefProperty& p, const std::pair<const char*, T> (&names)[N], const char* what) const
    {
        const std::string& text = Identifier(p);
        for (const auto& [name, value] : names)
            if (text == name)
                return value;
        Fail(p, std::string("unknown ") + what + " " + text);
    }

    [[noreturn]] void Fail(const TDefProperty& p, const std::string& what) const;
    std::string_view Source() const { return source_; }

private:
    const std::string& Identifier(const TDefProperty& p) const;
    void Expect(const TDefProperty& p, TDefValue::TKind kind) const;
    // The handler that the property names, found by `find` (one of the handler table's look-ups) and named.
    template <class TEvent>
    TEvent Bound(const TDefProperty& p, TEvent (IHandlerTable::*find)(std::string_view)) const;

    std::string_view source_;
    IHandlerTable& handlers_;
};

// Registers a component kind under its class name for window definitions, as
// a constant at namespace scope beside the kind's definition:
//   const TComponentClass<TImage> kImageClass("TImage");
class TComponentClassRegistry {
public:
    using TFactory = std::function<TComponent*(TComponent* owner)>;
    static void Register(std::string className, TFactory factory);
    // A new component of the class, owned by `owner`; nullptr for an unknown class.
    static TComponent* Create(std::string_view className, TComponent* owner);
};

template <class T>
struct TComponentClass {
    explicit TComponentClass(const char* className)
    {
        TComponentClassRegistry::Register(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
    }
};
