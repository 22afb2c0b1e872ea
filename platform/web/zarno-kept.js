// Run before the page is first drawn: a tab that keeps a game (page.js,
// keepGame) shows no poster of a new game, only that game once it is drawn.
"use strict";
try {
    if (sessionStorage.getItem("zarno-game") !== null)
        document.documentElement.classList.add("resuming");
} catch (e) {
    // Storage the browser refuses keeps nothing: the poster, as on a first visit.
}
