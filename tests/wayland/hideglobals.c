/* A compositor that lacks some of its globals, for the tests: preloaded into
 * a program, it hides from every wl_registry of the program the interfaces
 * named (comma-separated) in ZARNO_TEST_HIDE_GLOBALS, as a compositor that
 * does not offer them would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client-core.h>

struct registry_listener {
    void (*global)(void *data, struct wl_proxy *registry, uint32_t name, const char *interface, uint32_t version);
    void (*global_remove)(void *data, struct wl_proxy *registry, uint32_t name);
};

struct hidden {
    const struct registry_listener *listener;
    void *data;
};

static int hidden(const char *interface)
{
    const char *names = getenv("ZARNO_TEST_HIDE_GLOBALS");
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
    if (!hidden(interface))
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
    if (strcmp(wl_proxy_get_class(proxy), "wl_registry") != 0)
        return real(proxy, implementation, data);
    /* One a registry, for the program's life: a test program makes a few. */
    struct hidden *h = malloc(sizeof *h);
    h->listener = (const struct registry_listener *)implementation;
    h->data = data;
    return real(proxy, (void (**)(void))&filtered, h);
}
