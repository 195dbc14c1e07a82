/* wltoken: asks the compositor for an xdg-activation token, as a launcher does before it starts
 * a program, and prints it on standard output. */
#include "xdg-activation-v1-client.h"
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

/* Stays null until the registry announces xdg_activation_v1; main reads it only after the first
   roundtrip, so a compositor without the global ends the run with status 1. */
static struct xdg_activation_v1* activation;
/* snprintf in token_done cuts a longer token to 511 characters and always leaves the buffer
   terminated. */
static char token[512];
/* Set only by token_done; the dispatch loop in main waits on it. */
static int done;

static void reg_global(void* d, struct wl_registry* r, uint32_t name, const char* iface, uint32_t ver) {
    (void)d;
    (void)ver;
    if (!strcmp(iface, xdg_activation_v1_interface.name))
        activation = wl_registry_bind(r, name, &xdg_activation_v1_interface, 1);
}
static void reg_remove(void* d, struct wl_registry* r, uint32_t n) {
    (void)d;
    (void)r;
    (void)n;
}
static const struct wl_registry_listener reg_l = {reg_global, reg_remove};

static void token_done(void* d, struct xdg_activation_token_v1* t, const char* value) {
    (void)d;
    (void)t;
    snprintf(token, sizeof token, "%s", value);
    done = 1;
}
static const struct xdg_activation_token_v1_listener token_l = {token_done};

int main(void) {
    struct wl_display* dpy = wl_display_connect(NULL);
    if (!dpy) {
        fprintf(stderr, "wltoken: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* reg = wl_display_get_registry(dpy);
    wl_registry_add_listener(reg, &reg_l, NULL);
    /* The roundtrip makes the compositor send its globals and waits for them, so reg_global has
       already run when activation is checked. */
    wl_display_roundtrip(dpy);
    if (!activation) {
        fprintf(stderr, "wltoken: the compositor lacks xdg_activation_v1\n");
        return 1;
    }
    struct xdg_activation_token_v1* t = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(t, &token_l, NULL);
    xdg_activation_token_v1_commit(t);
    /* Each dispatch blocks until events arrive; the loop ends when the token's done event has been
       handled or the connection fails with -1. */
    while (!done && wl_display_dispatch(dpy) != -1) {
    }
    /* A lost connection and an empty token both count as failure, so nothing blank reaches
       standard output. */
    if (!done || !token[0]) {
        fprintf(stderr, "wltoken: no token given\n");
        return 1;
    }
    puts(token);
    xdg_activation_token_v1_destroy(t);
    wl_display_disconnect(dpy);
    return 0;
}
