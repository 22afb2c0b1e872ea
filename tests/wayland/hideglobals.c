/* A compositor that lacks some of its globals or refuses a window, for the
 * tests: preloaded into a program, it hides from every wl_registry of the
 * program the interfaces named (comma-separated) in ZARNO_TEST_HIDE_GLOBALS,
 * as a compositor that does not offer them would.
 *
 * ZARNO_TEST_REFUSE names (comma-separated) the kinds of object the compositor
 * refuses: right after the request that made the first object of each kind
 * (its listener added), the compositor is made to raise a protocol error (a
 * bind of a global it does not have), as one that refuses a surface's role, a
 * buffer or a surface would; the connection is then dead, as it would be.
 * Objects that libwayland makes for itself (a roundtrip's callback) are not
 * counted: "wl_callback" is the program's first frame callback.
 * "memfd" among them makes the window's shared memory fail to be made
 * (memfd_create of "zarno-window" fails with ENOMEM). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <wayland-client.h>

struct registry_listener {
    void (*global)(void *data, struct wl_proxy *registry, uint32_t name, const char *interface, uint32_t version);
    void (*global_remove)(void *data, struct wl_proxy *registry, uint32_t name);
};

struct hidden {
    const struct registry_listener *listener;
    void *data;
    struct hidden *next;
};

/* Every one made, kept within reach (no leak to a leak checker). */
static struct hidden *all;

static int listed(const char *variable, const char *interface)
{
    const char *names = getenv(variable);
    size_t length = strlen(interface);
    while (names && *names) {
        const char *end = strchr(names, ',');
        size_t n = end ? (size_t)(end - names) : strlen(names);
        if (n == length && strncmp(names, interface, n) == 0)
            return 1;
        names = end ? end + 1 : NULL;
    }
    return 0;
}

static void global(void *data, struct wl_proxy *registry, uint32_t name, const char *interface, uint32_t version)
{
    struct hidden *h = data;
    if (!listed("ZARNO_TEST_HIDE_GLOBALS", interface))
        h->listener->global(h->data, registry, name, interface, version);
}

static void global_remove(void *data, struct wl_proxy *registry, uint32_t name)
{
    struct hidden *h = data;
    h->listener->global_remove(h->data, registry, name);
}

static const struct registry_listener filtered = {global, global_remove};

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data)
{
    static int (*real)(struct wl_proxy *, void (**)(void), void *);
    if (!real) {
        void *found = dlsym(RTLD_NEXT, "wl_proxy_add_listener");
        memcpy(&real, &found, sizeof found);
    }
    /* The program's first registry, through which a refusal is provoked. */
    static struct wl_proxy *first_registry;
    /* The kinds already refused: each once. */
    static char refused[256];
    const char *class = wl_proxy_get_class(proxy);
    if (strcmp(class, "wl_registry") != 0) {
        int added = real(proxy, implementation, data);
        /* Only the program's own objects: libwayland's own (a roundtrip's callback) are not refused. */
        Dl_info where;
        int own = !(dladdr((const void *)implementation, &where) && where.dli_fname &&
                    strstr(where.dli_fname, "libwayland-client"));
        if (own && first_registry && listed("ZARNO_TEST_REFUSE", class) && !strstr(refused, class) &&
            strlen(refused) + strlen(class) + 2 < sizeof refused) {
            strcat(refused, class);
            strcat(refused, ",");
            /* No compositor has a global of this name: it ends the connection with an error. */
            struct wl_proxy *none = wl_registry_bind((struct wl_registry *)first_registry, 0xfffffff0u,
                                                     &wl_callback_interface, 1);
            if (none)
                wl_proxy_destroy(none);
        }
        return added;
    }
    if (!first_registry)
        first_registry = proxy;
    /* One a registry, for the program's life: a test program makes a few. */
    struct hidden *h = malloc(sizeof *h);
    h->listener = (const struct registry_listener *)implementation;
    h->data = data;
    h->next = all;
    all = h;
    return real(proxy, (void (**)(void))&filtered, h);
}

int memfd_create(const char *name, unsigned int flags)
{
    static int (*real)(const char *, unsigned int);
    if (!real) {
        void *found = dlsym(RTLD_NEXT, "memfd_create");
        memcpy(&real, &found, sizeof found);
    }
    if (strcmp(name, "zarno-window") == 0 && listed("ZARNO_TEST_REFUSE", "memfd")) {
        errno = ENOMEM;
        return -1;
    }
    return real(name, flags);
}
