// The game's message dialog, one message at a time in the order they came,
// and the bar of commands under the picture: its buttons are the game's keys
// (data-key, as Windows codes them, written by the build from the game's
// commands offered outside the picture), disabled while their command cannot
// act; nothing happens before the game runs or while the dialog is up. A
// start that fails is told in the dialog too.
import { game, key } from "./game.js";

const canvas = document.getElementById("zarno");
const bar = document.getElementById("zarno-bar");
const dialog = document.getElementById("zarno-message");
const dialogTitle = document.getElementById("zarno-message-title");
const dialogText = document.getElementById("zarno-message-text");
const dialogOk = document.getElementById("zarno-message-ok");
const messages = [];
const closed = [];      // what to do once the last message is closed
let returnTo = null;    // the bar's button whose press opened the dialog

export const isOpen = () => dialog.open;

// Called each time the dialog closes with no message left.
export function whenClosed(callback) {
    closed.push(callback);
}

function showMessage() {
    if (dialog.open || messages.length === 0)
        return;
    const [information, title, text] = messages.shift();
    dialog.className = information ? "information" : "error";
    dialogTitle.textContent = title;
    dialogText.textContent = text;
    // The bar behind the dialog does nothing until it closes (the modal dialog makes it inert), and looks so.
    bar.classList.add("behind");
    dialog.showModal();
    dialogOk.focus();
}
dialogOk.addEventListener("click", () => dialog.close());
// As a desktop's box keeps the keys on its button, so does the dialog: a press on its text or on the page
// behind it focuses the dialog itself, where Enter would do nothing, and the focus goes back to OK.
dialog.addEventListener("focus", () => dialogOk.focus());
dialog.addEventListener("close", () => {
    if (messages.length > 0) {
        showMessage();
        return;
    }
    bar.classList.remove("behind");
    // Back where the dialog was opened from: the bar's button, or the game.
    (returnTo || canvas).focus({ preventScroll: true });
    returnTo = null;
    for (const callback of closed)
        callback();
});

export function message(information, title, text) {
    messages.push([information, title, text]);
    showMessage();
}

for (const button of bar.querySelectorAll("button[data-key]")) {
    button.addEventListener("click", () => {
        if (!game.running || dialog.open)
            return;
        returnTo = button;
        key(Number(button.dataset.key), false, 0);
    });
}

// A button of the bar for a command that cannot act now is disabled.
export function command(name, live) {
    for (const button of bar.querySelectorAll("button[data-command]"))
        if (button.dataset.command === name)
            button.disabled = !live;
}

// A start that fails (the module did not come, or the browser cannot run
// it) is told in the game's dialog, in the player's words, the browser's own after them.
export function cannotRun(what) {
    let text;
    if (game.running) {
        text = "Hra sa zastavila: " + what;
    } else {
        let reason;
        if (typeof WebAssembly !== "object")
            reason = "Tento prehliada\u010d nevie spusti\u0165 WebAssembly.";
        else if (navigator.onLine === false)
            reason = "Prehliada\u010d nie je pripojen\u00fd k sieti.";
        else
            reason = "S\u00fabory hry nepri\u0161li cel\u00e9 alebo s\u00fa po\u0161koden\u00e9.";
        text = "Hru sa nepodarilo na\u010d\u00edta\u0165.\n" + reason + "\n(" + what + ")";
        document.body.classList.remove("starting");
    }
    message(false, "Zarno", text);
}
