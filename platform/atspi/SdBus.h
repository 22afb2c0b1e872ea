// sd-bus, libsystemd's D-Bus client, loaded when it is first needed.
//
// The program does not link libsystemd: it is loaded on the screen
// reader's thread, as SDL loads its own video drivers, and its functions
// are looked up by name and used through this table, with the types of
// libsystemd's own header.
#pragma once

#include <systemd/sd-bus.h>

// Names each libsystemd function the program uses exactly once, and turns that list into a table
// of typed pointers. The list is expanded twice: in the struct here to declare one member per
// name, and in the loader to look up the symbol of the same name. A function is therefore added by
// one new entry, provided the systemd header declares it. It also becomes a requirement: a single
// name the library lacks makes LoadSdBus return null for the whole table. Callers test that one
// pointer, then call through its members.
#define ZARNO_SD_BUS_FUNCTIONS(X)                                                                                     \
    X(sd_bus_open_user)                                                                                                \
    X(sd_bus_new)                                                                                                      \
    X(sd_bus_set_address)                                                                                              \
    X(sd_bus_set_bus_client)                                                                                           \
    X(sd_bus_start)                                                                                                    \
    X(sd_bus_is_ready)                                                                                                 \
    X(sd_bus_close_unref)                                                                                              \
    X(sd_bus_get_fd)                                                                                                   \
    X(sd_bus_get_events)                                                                                               \
    X(sd_bus_get_timeout)                                                                                              \
    X(sd_bus_process)                                                                                                  \
    X(sd_bus_get_unique_name)                                                                                          \
    X(sd_bus_add_fallback)                                                                                             \
    X(sd_bus_add_match_async)                                                                                          \
    X(sd_bus_match_signal_async)                                                                                       \
    X(sd_bus_slot_unref)                                                                                               \
    X(sd_bus_call_async)                                                                                               \
    X(sd_bus_send)                                                                                                     \
    X(sd_bus_message_new_method_call)                                                                                  \
    X(sd_bus_message_new_method_return)                                                                                \
    X(sd_bus_message_new_signal)                                                                                       \
    X(sd_bus_message_set_auto_start)                                                                                   \
    X(sd_bus_message_unref)                                                                                            \
    X(sd_bus_message_append)                                                                                           \
    X(sd_bus_message_append_basic)                                                                                     \
    X(sd_bus_message_open_container)                                                                                   \
    X(sd_bus_message_close_container)                                                                                  \
    X(sd_bus_message_read)                                                                                             \
    X(sd_bus_message_enter_container)                                                                                  \
    X(sd_bus_message_exit_container)                                                                                   \
    X(sd_bus_message_skip)                                                                                             \
    X(sd_bus_message_is_method_error)                                                                                  \
    X(sd_bus_message_get_member)                                                                                       \
    X(sd_bus_message_get_interface)                                                                                    \
    X(sd_bus_message_get_path)                                                                                         \
    X(sd_bus_message_get_type)                                                                                         \
    X(sd_bus_message_get_bus)                                                                                          \
    X(sd_bus_message_get_cookie)                                                                                       \
    X(sd_bus_message_get_reply_cookie)                                                                                 \
    X(sd_bus_reply_method_errorf)

// A caller reaches this table only through LoadSdBus, which hands out the address after every
// lookup has succeeded, so behind a non-null table no member needs a null check of its own. A
// lookup that fails part of the way leaves the later members null, but then the table is not
// handed out. The result of the first call, null included, is kept, so later calls neither retry
// the load nor change the pointers.
struct TSdBus {
// For sd_bus_send this gives a member named sd_bus_send whose type is a pointer to the function as
// the header declares it, so calls through the table are type-checked like direct ones. The
// leading :: is needed because the member has the same name as the function: it makes decltype
// look at the global declaration. As decltype does not evaluate its operand, naming the function
// here creates no reference for the linker to resolve.
#define ZARNO_SD_BUS_POINTER(name) decltype(&::name) name = nullptr;
    // One member comes out per entry, in list order. The helper macro is dropped right after,
    // while the list macro has to stay defined for the loader's own expansion.
    ZARNO_SD_BUS_FUNCTIONS(ZARNO_SD_BUS_POINTER)
#undef ZARNO_SD_BUS_POINTER
};

// libsystemd's functions, loaded at the first call (from any thread); null
// where the library or one of its functions is missing.
const TSdBus* LoadSdBus();
