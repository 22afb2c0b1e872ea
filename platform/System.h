// The root object class, the error classes, verified conversion and event pointers.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Every error the program raises derives from Exception; its what() is the
// text the error report shows.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EInvalidCast : public Exception { using Exception::Exception; };
class EZeroDivide : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EResNotFound : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };

// The readable name of a type, for error texts ("TZarnoLodka", not a mangled name).
std::string DemangledName(const std::type_info& type);

// Verified conversion: nullptr stays nullptr; an object of another class is an
// error that names both classes.
template <class T, class U>
T* checked_cast(U* object)
{
    if (object == nullptr)
        return nullptr;
    if (T* result = dynamic_cast<T*>(object))
        return result;
    throw EInvalidCast("Invalid class typecast: " + DemangledName(typeid(*object)) + " is not a " +
                       DemangledName(typeid(T)));
}

// An event handler: the code to call and the object it belongs to. The object
// pointer lets a component tell whose handler it holds, as a method pointer would.
struct TNotifyEvent {
    std::function<void(TObject* Sender)> Code;
    const void* Data = nullptr;
    std::string Name; // the handler's name where it was bound by name

    explicit operator bool() const { return static_cast<bool>(Code); }
    void operator()(TObject* Sender) const { Code(Sender); }
};

template <class C>
TNotifyEvent MakeNotifyEvent(C* object, void (C::*method)(TObject*))
{
    return TNotifyEvent{[object, method](TObject* Sender) { (object->*method)(Sender); }, object, {}};
}

// The modifier keys held down with a key press: a set of these flags, none
// when 0 (as VCL's TShiftState).
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// A key handler: the code to call with the sender, the key's code (Vk in
// platform/Backend.h), the modifier keys held and whether the press is an
// automatic repeat.
struct TKeyEvent {
    std::function<void(TObject* Sender, int Key, TShiftState Shift, bool Repeat)> Code;
    const void* Data = nullptr;
    std::string Name; // the handler's name where it was bound by name

    explicit operator bool() const { return static_cast<bool>(Code); }
    void operator()(TObject* Sender, int Key, TShiftState Shift, bool Repeat) const { Code(Sender, Key, Shift, Repeat); }
};

template <class C>
TKeyEvent MakeKeyEvent(C* object, void (C::*method)(TObject*, int, TShiftState, bool))
{
    return TKeyEvent{[object, method](TObject* Sender, int Key, TShiftState Shift, bool Repeat) {
                         (object->*method)(Sender, Key, Shift, Repeat);
                     },
                     object, {}};
}
