// The page's entry: the first picture (first.js, with the two it imports)
// shown as soon as its own modules are in, while the rest (main.js and what
// it imports, the module's factory among them) comes. Where one of them does
// not come (or does not run), the game cannot start, and the game's dialog
// says so in the player's words, the browser's own after them.
Promise.all([import("./first.js"), import("./main.js")]).catch((reason) => {
    const dialog = document.getElementById("zarno-message");
    document.getElementById("zarno-message-text").textContent = "Hru sa nepodarilo na\u010d\u00edta\u0165.\n" +
        "S\u00fabory hry nepri\u0161li cel\u00e9 alebo s\u00fa po\u0161koden\u00e9.\n(" + String(reason) + ")";
    document.body.classList.remove("starting");
    if (!dialog.open)
        dialog.showModal();
});
