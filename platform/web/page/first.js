// The first picture, shown as the page is read, before the module comes:
// places the picture on the page (fit), chooses the factor the picture is
// drawn at (the screen's), and shows the game's first picture made of the
// very picture files of that factor that the game then draws from, each
// composed where the game draws it on a canvas like the game's: a picture's
// transparent pixels (its keyed colour) as the game's drawing leaves them,
// and those of a picture drawn whole in their colour. All at once when all
// have come; the game's canvas then covers it with the same picture. A tab
// that keeps a game shows its picture kept with it (an end's message too),
// or nothing of a new one. The site's list of pictures and the drawings of
// the first picture are made by the build (site.js).
import { ZARNO } from "./contract.js";
import { pictures, sizes, keys, drawings as firstDrawings } from "./site.js";

const canvas = document.getElementById("zarno");
const first = document.getElementById("zarno-first");
const bar = document.getElementById("zarno-bar");
let drawings = firstDrawings;

// The client area at a factor of 1 (ZARNO, made by the build from the game's own constants).
const CLIENT_WIDTH = ZARNO.client.width;
const CLIENT_HEIGHT = ZARNO.client.height;

// The picture as large as the viewport allows (at most the client size in CSS
// pixels, the bar under it), its corners on whole device pixels, so that
// its outermost rows and columns are its own, not blended with the page;
// the stylesheet's layout until then. Crisp where each picture pixel
// covers whole device pixels.
function fit() {
    const ratio = window.devicePixelRatio;
    const view = document.documentElement;
    const room = view.clientHeight - bar.offsetHeight;
    const w = Math.max(1, Math.floor(Math.min(CLIENT_WIDTH, view.clientWidth,
                                              room * CLIENT_WIDTH / CLIENT_HEIGHT) * ratio + 1e-6));
    const h = Math.round(w * CLIENT_HEIGHT / CLIENT_WIDTH);
    const left = Math.floor((view.clientWidth * ratio - w) / 2);
    const top = Math.max(0, Math.floor((view.clientHeight * ratio - h - bar.offsetHeight * ratio) / 2));
    document.body.classList.add("fitted");
    for (const element of [canvas, first]) {
        element.style.left = left / ratio + "px";
        element.style.top = top / ratio + "px";
        element.style.width = w / ratio + "px";
        element.style.height = h / ratio + "px";
    }
    const crisp = (scale) => scale >= 1 && Math.abs(scale - Math.round(scale)) < 0.001;
    canvas.classList.toggle("crisp", crisp(w / canvas.width));
    first.classList.toggle("crisp", crisp(w / (CLIENT_WIDTH * factor)));
    bar.style.top = (top + h) / ratio + "px";
    // The focus ring (2 CSS pixels) goes outside the picture where there is room for it.
    canvas.classList.toggle("edge", left / ratio < 2 || top / ratio < 2 ||
                                    view.clientWidth - (left + w) / ratio < 2);
}

// The factor the picture is drawn at: the smallest one painted for whose
// picture is at least as large, in device pixels, as the canvas is shown
// (its CSS size after fitting, times the device pixel ratio), so the
// browser only ever scales the picture down; beyond the largest, that one.
const painted = [1, ...Object.keys(pictures).map(Number).filter((n) => n >= 2)].sort((a, b) => a - b);
function screenFactor() {
    const shown = canvas.getBoundingClientRect().width * window.devicePixelRatio;
    for (const factor of painted)
        if (factor * CLIENT_WIDTH >= shown - 0.01)
            return factor;
    return painted[painted.length - 1];
}

let factor = 1;
fit();
factor = screenFactor();
// The name the game knows a picture by at the factor.
const at = (name) => factor === 1 ? name : name + ZARNO.painted.before + factor + ZARNO.painted.after;
// A tab that keeps a game shows the pictures of its last frame at rest
// where they were kept with the record kept now (bridge.js, keepPicture),
// else nothing of a new game.
let resuming = false;
let keptPicture = null;
let lines = [];
try {
    const record = sessionStorage.getItem(ZARNO.storage.game);
    if (record !== null) {
        resuming = true;
        const kept = JSON.parse(sessionStorage.getItem(ZARNO.storage.picture) || "null");
        if (kept && kept.record === record)
            keptPicture = kept.drawings;
    }
} catch (e) {
    // Storage the browser refuses keeps nothing: a new game, as on a first visit; a kept
    // picture that does not read is none.
}
// A kept line of text (an end's message) is the pixels the canvas showed there, at the factor it
// drew at: shown where the page draws at that factor now.
const isLine = (d) => Array.isArray(d) && d.length === 7 && d[0] === "" && d.slice(1, 6).every(Number.isInteger) &&
    d[3] > 0 && d[4] > 0 && d[5] === factor && typeof d[6] === "string" && d[6].startsWith("data:image/png;base64,");
if (Array.isArray(keptPicture) && keptPicture.length > 0 &&
    keptPicture.every((d, i) => (i > 0 && isLine(d)) ||
                                (Array.isArray(d) && d.length === 4 && typeof d[0] === "string" && d[0] !== "" &&
                                 Number.isInteger(d[1]) && Number.isInteger(d[2]) && typeof d[3] === "boolean"))) {
    drawings = keptPicture.filter((d) => d[0] !== "");
    lines = keptPicture.filter((d) => d[0] === "");
    resuming = false;
}
// The first picture's files, by the name the game knows them by: each
// image once it has come (its load: a hidden tab may hold decode() back),
// or null where it did not (an error answer, a file the browser cannot decode).
const images = new Map();
// Every drawing's file must be in the site; offline, nothing is asked of
// the network (the page takes the pictures from the site kept for
// offline play) and the game draws the first picture itself.
const complete = drawings.length > 0 && navigator.onLine !== false &&
    drawings.every(([name]) => pictures[factor] && pictures[factor][at(name)] && sizes[name]);
// The picture is composed, as the game composes it, on a canvas of the
// game's canvas's size at the factor, placed and scaled as the game's
// canvas is: where the browser scales the picture (a ratio between the
// factors, a small screen), it scales both alike, and no pixel changes
// when the game's canvas covers it.
const compose = [];   // each drawing's step onto the canvas, bottom first, once its file has come
if (complete) {
    for (const [name, x, y, transparent] of drawings) {
        // A picture drawn twice is one file, asked for once.
        if (!images.has(at(name))) {
            const image = new Image();
            image.decoding = "async";
            if (compose.length === 0)
                image.fetchPriority = "high";
            image.src = new URL(pictures[factor][at(name)], document.baseURI).href;
            images.set(at(name), new Promise((resolve) => {
                image.addEventListener("load", () => resolve(image), { once: true });
                image.addEventListener("error", () => resolve(null), { once: true });
            }));
        }
        const file = images.get(at(name));
        compose.push(file.then((image) => image && image.decode().then(() => (drawing) => {
            // A picture drawn whole shows its keyed pixels in their colour.
            if (!transparent) {
                drawing.fillStyle = "#" + (keys[at(name)] || 0).toString(16).padStart(6, "0");
                drawing.fillRect(x * factor, y * factor, sizes[name][0] * factor, sizes[name][1] * factor);
            }
            drawing.drawImage(image, x * factor, y * factor);
        })));
    }
    // Each line of text over them, from the pixels the game's canvas showed there.
    for (const [, x, y, , , , data] of lines) {
        const bytes = Uint8Array.from(atob(data.slice(data.indexOf(",") + 1)), (c) => c.charCodeAt(0));
        compose.push(createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                       { colorSpaceConversion: "none", premultiplyAlpha: "none" })
            .then((bitmap) => (drawing) => {
                drawing.drawImage(bitmap, x * factor, y * factor);
                bitmap.close();
            }));
    }
}
// Every file has come or failed, and the picture has been shown where it
// shows: the module is asked for then, its bytes after the picture's. (A
// hidden tab decodes and paints nothing until it is shown: there, once
// the files have come.)
const came = Promise.all(images.values());
let ready = came;
if (complete && !resuming) {
    const painted = Promise.all(compose).then((steps) => {
        if (steps.some((step) => !step))
            throw new Error("a picture did not come");
        first.width = CLIENT_WIDTH * factor;
        first.height = CLIENT_HEIGHT * factor;
        const drawing = first.getContext("2d", { alpha: false });
        drawing.imageSmoothingEnabled = false;
        for (const step of steps)
            step(drawing);
        fit();
        first.classList.add("shown");
        // Once the browser has painted it: two frames on.
        return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    });
    ready = came.then(() => document.visibilityState === "hidden" ? null : new Promise((resolve) => {
        // A moment at most after the files came.
        const timer = setTimeout(resolve, 300);
        painted.then(() => {
            clearTimeout(timer);
            resolve();
        }, resolve);
    }));
}

// A press, a tap or a key given to the first picture before the game
// runs is not played: the page says plainly that the game is not yet
// live, until it is (the stylesheet hides the words then).
const wait = document.getElementById("zarno-wait");
const notYet = (event) => {
    if (document.body.classList.contains("starting") && !(event.key === "Tab" || event.altKey || event.metaKey))
        wait.hidden = false;
};
first.addEventListener("pointerdown", notYet);
window.addEventListener("keydown", notYet);

// The factor of the first picture, and its files' images (taken by files.js), settled in `ready`.
export { fit, screenFactor, factor, images, ready };
