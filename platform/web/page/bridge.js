// The bridge to the game: loads the module (Emscripten's factory, zarno.js)
// and hands it the page, the object its calls into the page reach
// (library.js, each call beside its C++ prototype), which never reaches into
// the module itself: the module hands it plain values and views of its
// memory, and the page calls the game through its exported functions alone
// (game.js).
import createModule from "./zarno.js";
import { ZARNO } from "./contract.js";
import { game, input, timeout } from "./game.js";
import * as dialog from "./dialog.js";
import { track, shape } from "./input.js";
import * as updates from "./updates.js";
import { atMost } from "./files.js";

const canvas = document.getElementById("zarno");
const context = canvas.getContext("2d", { alpha: false });
const said = document.getElementById("zarno-said");
const stateText = document.getElementById("zarno-state");

// Tells the game to draw again at the factor the pictures' state machine has now.
export function redraw() {
    if (game.running)
        input(ZARNO.input.density, 0, 0, 0, false);
}

// pictures: the pictures' state machine (pictures.js); keys: the colour each
// picture's transparent pixels stand for; keeping: the game kept for the tab
// (kept.js); fit: places the picture; firstReady: the first picture shown
// (or given up on); starting: the pictures of the start in.
export function run({ pictures, keys, keeping, fit, firstReady, starting }) {
    game.width = canvas.width;
    game.height = canvas.height;
    let timer = null;
    let timeoutDue = false; // the deadline came while the dialog was open
    let keptRecord = null;  // the whole record as read at the start

    // The game waited while the dialog was open, as behind a desktop's modal box.
    dialog.whenClosed(() => {
        if (timeoutDue) {
            timeoutDue = false;
            timeout();
        }
    });

    // The pictures as the game hands them: "NAME X Y T;..." (T: 1 keyed), each [NAME, x, y, keyed] here;
    // a line of text over them, "* X Y W H;", as the canvas shows those client pixels now: ["", x, y, w, h,
    // the factor, the pixels as a PNG file's data URL]. Kept with the record kept now (kept.js).
    function keepPicture(text) {
        const scale = game.scale;
        keeping.keepPicture(text.split(";").filter((p) => p !== "").map((p) => {
            const [name, x, y, keyed, h] = p.split(" ");
            if (name !== "*")
                return [name, Number(x), Number(y), keyed === "1"];
            const w = Number(keyed);
            const line = Object.assign(document.createElement("canvas"), { width: w * scale, height: Number(h) * scale });
            line.getContext("2d").drawImage(canvas, Number(x) * scale, Number(y) * scale, w * scale, Number(h) * scale,
                                            0, 0, w * scale, Number(h) * scale);
            return ["", Number(x), Number(y), w, Number(h), scale, line.toDataURL("image/png")];
        }));
    }

    const page = {
        open(caption) {
            game.running = true;
            document.title = caption;
        },
        size(backingWidth, backingHeight, factor) {
            game.width = backingWidth;
            game.height = backingHeight;
            game.scale = factor;
            canvas.width = backingWidth;
            canvas.height = backingHeight;
            fit();
        },
        // The factor whose pictures are in (or given up on), as a density of
        // 96 dots per inch times it with no limit of room, which the
        // platform's rule turns back into that factor: the game never draws
        // at a factor whose pictures are still on the way.
        density: () => [96 * pictures.factor, 0, 0],
        fileSize: (name) => pictures.fileSize(name),
        pending: (name) => pictures.pending(name),
        fileTake(name, to) {
            to.set(pictures.take(name));
        },
        pictureSize: (name) => pictures.pictureSize(name),
        pictureTake(name, to, stride) {
            // The browser's R, G, B, A bytes to the game's pixels, 0x00RRGGBB
            // (bytes B, G, R, 0), straight into the game's raster, whose rows
            // are `stride` pixels apart; a transparent pixel of the file is
            // the colour it stands for (keys: the browser keeps none under it).
            const picture = pictures.take(name);
            if (!to)
                return;
            const w = picture.width, h = picture.height;
            const from = new Uint32Array(picture.data.buffer, picture.data.byteOffset, w * h);
            const key = keys[name] === undefined ? -1 : keys[name];
            for (let y = 0; y < h; ++y) {
                const row = y * stride;
                for (let x = 0, i = y * w; x < w; ++x, ++i) {
                    const v = from[i];
                    to[row + x] = v >>> 24 === 0 && key >= 0 ? key
                        : ((v & 0xff) << 16) | (v & 0xff00) | ((v >>> 16) & 0xff);
                }
            }
        },
        put(pixels, left, top, rectWidth, rectHeight) {
            // A damaged rectangle (or a band of one), as the module composed it.
            context.putImageData(new ImageData(pixels, rectWidth, rectHeight), left, top);
        },
        originalSize: (name) => pictures.originalSize(name),
        pictureNames: (n) => pictures.names(n),
        reveal() {
            // The canvas takes the first picture's place, which it shows
            // alike, in the same frame: left under it, the first picture
            // would show through where the browser blends the canvas's edges
            // with what is under them (a ratio between the factors).
            canvas.classList.remove("waiting");
            document.getElementById("zarno-first").classList.add("covered");
            updates.shown();
            document.body.classList.remove("starting");
            fit();
        },
        schedule(delayMs) {
            // One timeout per deadline, for its whole milliseconds: the browser
            // counts in those, and the module takes a wake-up within the last
            // fraction of a millisecond as the deadline itself (WebBackend.cpp).
            if (timer !== null)
                clearTimeout(timer);
            timer = null;
            timeoutDue = false;
            if (delayMs < 0)
                return;
            timer = setTimeout(() => {
                timer = null;
                if (dialog.isOpen())
                    timeoutDue = true;
                else
                    timeout();
            }, Math.floor(delayMs));
        },
        track: track,
        shape: shape,
        command: dialog.command,
        keep: keeping.keep,
        kept() {
            // Asked for its length, then for its bytes: read from the storage once.
            if (keptRecord === null)
                keptRecord = keeping.kept();
            return keptRecord;
        },
        picture: keepPicture,
        announce(text, state) {
            // The same words twice are still news: the region is emptied first so that they are read again.
            if (said.textContent === text)
                said.textContent = "";
            said.textContent = text;
            stateText.textContent = state;
        },
        message: dialog.message,
        touchOnly() {
            // No pointer that hovers or points finely: a finger alone.
            return window.matchMedia("(any-hover: none) and (any-pointer: coarse)").matches;
        },
        close() {
            if (timer !== null)
                clearTimeout(timer);
            timer = null;
            canvas.classList.add("waiting");
        },
    };

    // The module, with the version the page names (its meta zarno-module),
    // asked for once the first picture's files are in (or given up on, a
    // few seconds at most): on a slow network their bytes come first, and
    // the first picture with them, and the module's after them.
    const moduleName = document.querySelector("meta[name=zarno-module]");
    const moduleUrl = new URL(moduleName ? moduleName.content : "zarno.wasm", document.baseURI);
    const module = {
        zarnoPage: page,
        onAbort: dialog.cannotRun,
        instantiateWasm(imports, receive) {
            const fetchModule = () => fetch(moduleUrl, { credentials: "same-origin" }).then((response) => {
                if (!response.ok)
                    throw new Error("failed to load " + moduleUrl.pathname + ": " + response.status);
                return response;
            });
            Promise.race([firstReady, atMost(firstReady)])
                .then(() => WebAssembly.instantiateStreaming(fetchModule(), imports)
                    // A host that does not name the type application/wasm: compiled from its bytes.
                    .catch(() => fetchModule().then((response) => response.arrayBuffer())
                        .then((bytes) => WebAssembly.instantiate(bytes, imports))))
                // Handed over once the pictures of the start are in too: the game then starts.
                .then((result) => starting.then(() => {
                    game.module = module;
                    receive(result.instance);
                }), (reason) => dialog.cannotRun(String(reason)));
            return {};
        },
    };
    // The factory's promise fails only where the module aborts, which onAbort has told already.
    createModule(module).catch(() => {});
}
