// The game as the page's modules call it: the module's exported functions
// alone (zarno_input, zarno_key, zarno_timeout), once bridge.js has it, and
// the canvas's backing store the game draws into, the client area times the
// factor (presses and releases are handed over in its pixels, which the game
// divides by the factor).
export const game = {
    module: null,      // the module's instance, once it runs
    running: false,    // the game runs: it has opened its window
    width: 0,
    height: 0,
    scale: 1,
};

// Nothing reaches the game before its module is in.
export function input(kind, x, y, button, doubleClick, reach) {
    if (game.module)
        game.module._zarno_input(kind, x, y, button, doubleClick ? 1 : 0, reach || 0);
}

export function key(code, repeat, modifiers) {
    if (game.module)
        game.module._zarno_key(code, repeat ? 1 : 0, modifiers || 0);
}

export function timeout() {
    if (game.module)
        game.module._zarno_timeout();
}
