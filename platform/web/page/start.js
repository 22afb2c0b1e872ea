// The page's entry: its modules, main.js and what it imports. Where one of
// them does not come (or does not run), the game cannot start, and the
// game's dialog says so in the player's words, the browser's own after them.
import("./main.js").catch((reason) => {
    const dialog = document.getElementById("zarno-message");
    document.getElementById("zarno-message-text").textContent = "Hru sa nepodarilo na\u010d\u00edta\u0165.\n" +
        "S\u00fabory hry nepri\u0161li cel\u00e9 alebo s\u00fa po\u0161koden\u00e9.\n(" + String(reason) + ")";
    document.body.classList.remove("starting");
    if (!dialog.open)
        dialog.showModal();
});
