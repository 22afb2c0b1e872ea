// The page's side of the web backend: the first picture (first.js) as the
// page is read, then the game, its pictures, what the tab keeps of it, its
// input, keys, dialog and bar, and the site's service worker, each a module
// of its own.
import { ZARNO } from "./contract.js";
import { pictures as list, sizes, keys } from "./site.js";
import * as first from "./first.js";
import { createPictures } from "./pictures.js";
import { load, decode, atMost } from "./files.js";
import { followFactor } from "./factor.js";
import { ZarnoKept } from "./kept.js";
import * as updates from "./updates.js";
import { run, redraw } from "./bridge.js";
import "./input.js";
import "./keys.js";

const painted = (name, n) => name + ZARNO.painted.before + n + ZARNO.painted.after;
const pictures = createPictures({ list, sizes, paintedName: painted, load, decode, wait: atMost, redraw });

// Those of the first picture's factor while the module loads, then those
// drawn at 1 that the game draws; the game starts once they are in.
const starting = pictures.start(first.factor);
followFactor({ fit: first.fit, screenFactor: first.screenFactor, pictures, switched: redraw });

// The game kept for the tab, in the tab's session storage, which outlives a
// reload and a discarded tab and which a new tab or window starts without.
let storage = null;
try {
    storage = window.sessionStorage;
} catch (e) {
    // Storage the browser refuses altogether keeps nothing.
}
const keeping = ZarnoKept(storage, ZARNO.storage, updates.newGame);

run({ pictures, keys, keeping, fit: first.fit, firstReady: first.ready, starting });
