// Keys while the page has the focus, as Windows codes them, and the focus
// ring: the digits of the number row and of the keypad by where they lie,
// letters and the other keys by what the layout makes of them. Keys held
// with Ctrl, Alt or the system key stay the browser's, but for the game's
// own with Ctrl (taking a move back and making it again).
import { ZARNO } from "./contract.js";
import { game, key } from "./game.js";
import { isOpen } from "./dialog.js";

function virtualKey(event) {
    let m;
    // A digit or a letter is its character's code.
    if ((m = /^Digit([0-9])$/.exec(event.code)))
        return "0".charCodeAt(0) + Number(m[1]);
    if ((m = /^Numpad([0-9])$/.exec(event.code)))
        return ZARNO.keys.numpad0 + Number(m[1]);
    if (/^[a-zA-Z]$/.test(event.key))
        return event.key.toUpperCase().charCodeAt(0);
    if ((m = /^F([0-9]{1,2})$/.exec(event.key)) && Number(m[1]) >= 1 && Number(m[1]) <= 24)
        return ZARNO.keys.f1 + Number(m[1]) - 1;
    switch (event.key) {
    case "Backspace": return ZARNO.keys.back;
    case "Enter": return ZARNO.keys.enter;
    case " ": return ZARNO.keys.space;
    }
    return 0;
}
// What the browser would do itself with these keys (help, scrolling, going back) gives way to the game.
const OWN_KEYS = new Set([ZARNO.keys.back, ZARNO.keys.enter, ZARNO.keys.space, ZARNO.keys.f1]);
const CTRL_KEYS = new Set(ZARNO.ctrlKeys); // the game's with Ctrl
const { shift: SHIFT, ctrl: CTRL } = ZARNO.modifiers; // the modifier flags the game takes

window.addEventListener("keydown", (event) => {
    // Nothing happens before the game runs, as with the bar's buttons.
    if (!game.running || isOpen() || event.altKey || event.metaKey)
        return;
    const code = virtualKey(event);
    if (code === 0 || (event.ctrlKey && !CTRL_KEYS.has(code)))
        return;
    // Enter and Space on a button of the page press the button.
    if ((code === ZARNO.keys.enter || code === ZARNO.keys.space) && event.target instanceof HTMLButtonElement)
        return;
    if (OWN_KEYS.has(code) || event.ctrlKey)
        event.preventDefault();
    key(code, event.repeat, (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0));
});

// The focus ring shows where the keys go, to a player of the keys: a key
// (Tab among them) shows it, a press of the mouse, a finger or a pen hides
// it (the page's own focusing of the picture on a press would show the
// browser's ring, :focus-visible, to every player).
window.addEventListener("keydown", () => document.body.classList.add("keyed"), true);
window.addEventListener("pointerdown", () => document.body.classList.remove("keyed"), true);
