// Pointer input on the game's canvas, in its backing store's pixels: mouse,
// touch and pen alike, one pointer playing at a time, a second press within
// a moment and a few pixels of the first a double click, the pointer's
// motion where the game follows it.
import { ZARNO } from "./contract.js";
import { game, input } from "./game.js";
import { isOpen } from "./dialog.js";

// A second press is a double click within this time and this many client
// pixels of the first, as on the desktops; the third press starts anew.
const DOUBLE_CLICK_MS = 500;
const DOUBLE_CLICK_SLOP = 2;
// The kinds of input the game takes (made by the build from the game's own constants).
const { press: PRESS, release: RELEASE, expose: EXPOSE, move: MOVE } = ZARNO.input;
// Where a press that the browser took back is released: over no zone.
const NOWHERE = -100000;
// A finger or a pen may miss a zone by this many CSS pixels (the mouse hits the zones exactly).
const TOUCH_REACH = 8;

const canvas = document.getElementById("zarno");
let pointer = null;     // the pointer whose press the game has, until its release
let lastPress = null;
let tracking = false;   // the game follows the pointer's motion

// The game follows the pointer's motion, or not.
export function track(on) {
    tracking = on;
}

// The pointer's shape over the picture: a hand over what a press acts on.
export function shape(hand) {
    canvas.style.cursor = hand ? "pointer" : "default";
}

// The touch reach in backing-store pixels, for the event.
function reachOf(event) {
    if (event.pointerType !== "touch" && event.pointerType !== "pen")
        return 0;
    return Math.floor(TOUCH_REACH * game.width / canvas.getBoundingClientRect().width);
}

// The backing-store pixel under an event: the canvas may be drawn smaller than the picture.
function clientPoint(event) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - r.left) * game.width / r.width),
            Math.floor((event.clientY - r.top) * game.height / r.height)];
}

function hold(on) {
    try {
        if (on)
            canvas.setPointerCapture(pointer);
        else if (canvas.hasPointerCapture(pointer))
            canvas.releasePointerCapture(pointer);
    } catch (e) {
        // The pointer is already gone: there is nothing to hold.
    }
}

canvas.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    canvas.focus({ preventScroll: true });
    if (!event.isPrimary || pointer !== null || isOpen())
        return;
    const [x, y] = clientPoint(event);
    const slop = DOUBLE_CLICK_SLOP * game.scale;
    const doubleClick = lastPress !== null && !lastPress.doubleClick && lastPress.button === event.button &&
        event.timeStamp - lastPress.time <= DOUBLE_CLICK_MS &&
        Math.abs(x - lastPress.x) <= slop && Math.abs(y - lastPress.y) <= slop;
    lastPress = { time: event.timeStamp, x: x, y: y, button: event.button, doubleClick: doubleClick };
    pointer = event.pointerId;
    // The press keeps the pointer's events coming to the canvas until its release.
    if (event.button === 0)
        hold(true);
    input(PRESS, x, y, event.button, doubleClick, reachOf(event));
});
canvas.addEventListener("pointerup", (event) => {
    if (event.pointerId !== pointer)
        return;
    event.preventDefault();
    const [x, y] = clientPoint(event);
    input(RELEASE, x, y, event.button, false, reachOf(event));
    if (event.button === 0)
        hold(false);
    pointer = null;
});
// A press the browser took back (a cancelled touch, the capture lost
// without a release) ends over no zone, so the next press counts.
function abandon(event) {
    if (event.pointerId !== pointer)
        return;
    input(RELEASE, NOWHERE, NOWHERE, 0, false);
    pointer = null;
}
canvas.addEventListener("pointercancel", abandon);
canvas.addEventListener("lostpointercapture", abandon);
canvas.addEventListener("pointermove", (event) => {
    // Where the mouse or pen has come to (the browser sends one a frame at most).
    if (!tracking || event.pointerType === "touch" || isOpen())
        return;
    const [x, y] = clientPoint(event);
    input(MOVE, x, y, 0, false);
});
canvas.addEventListener("contextmenu", (event) => event.preventDefault());
// A canvas whose pixels the browser dropped gets the whole picture again.
canvas.addEventListener("contextrestored", () => input(EXPOSE, 0, 0, 0, false));
