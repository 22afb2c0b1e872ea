// The page's side of the web backend (WebBackend.cpp): the canvas (placed,
// with the first picture under it, by zarno-first.js), pointer input in
// client coordinates, the keys and the bar of commands, one timeout at the
// loop's next deadline, the live region and the state's description, the
// message dialog, the factor the picture is drawn
// at and the pictures painted for it, the service worker, the game kept for
// the tab. The build puts this script before the module's own code; the
// page's first script (zarno-first.js, with the site's list of pictures,
// Module.zarnoPictures) has run before it.
Module.zarnoPage = (function () {
    "use strict";
    // A second press is a double click within this time and this many client
    // pixels of the first, as on the desktops; the third press starts anew.
    const DOUBLE_CLICK_MS = 500;
    const DOUBLE_CLICK_SLOP = 2;
    // The kinds of input the game takes (ZARNO, made by the build from the game's own constants).
    const { press: PRESS, release: RELEASE, expose: EXPOSE, move: MOVE, density: DENSITY } = ZARNO.input;
    // Where a press that the browser took back is released: over no zone.
    const NOWHERE = -100000;

    const canvas = document.getElementById("zarno");
    const first = Module["zarnoFirst"];
    const context = canvas.getContext("2d", { alpha: false });
    const said = document.getElementById("zarno-said");
    const stateText = document.getElementById("zarno-state");
    const bar = document.getElementById("zarno-bar");
    const dialog = document.getElementById("zarno-message");
    const dialogTitle = document.getElementById("zarno-message-title");
    const dialogText = document.getElementById("zarno-message-text");
    const dialogOk = document.getElementById("zarno-message-ok");
    if (!first) {
        // The page's first script did not come: the game cannot start, and says so.
        dialogText.textContent = "Hru sa nepodarilo na\u010d\u00edta\u0165.\n" +
            "S\u00fabory hry nepri\u0161li cel\u00e9 alebo s\u00fa po\u0161koden\u00e9.\n(zarno-first.js)";
        document.body.classList.remove("starting");
        dialog.showModal();
        // The module is never handed over: the game does not start.
        Module["instantiateWasm"] = () => ({});
        return null;
    }

    // The canvas's backing store, the client area times the factor: presses
    // and releases are handed over in its pixels, which the game divides by the factor.
    let width = canvas.width;
    let height = canvas.height;
    let scale = 1;
    let timer = null;
    let timeoutDue = false; // the deadline came while the dialog was open
    let pointer = null;     // the pointer whose press the game has, until its release
    let lastPress = null;
    let tracking = false;   // the game follows the pointer's motion
    let returnTo = null;    // the bar's button whose press opened the dialog
    let running = false;    // the game runs: it has opened its window
    const messages = [];

    function input(kind, x, y, button, doubleClick, reach) {
        Module["_zarno_input"](kind, x, y, button, doubleClick ? 1 : 0, reach || 0);
    }

    // A finger or a pen may miss a zone by this many CSS pixels (the mouse
    // hits the zones exactly): in backing-store pixels, for the event.
    const TOUCH_REACH = 8;
    function reachOf(event) {
        if (event.pointerType !== "touch" && event.pointerType !== "pen")
            return 0;
        return Math.floor(TOUCH_REACH * width / canvas.getBoundingClientRect().width);
    }

    function timeout() {
        Module["_zarno_timeout"]();
    }

    function due() {
        if (dialog.open)
            timeoutDue = true;
        else
            timeout();
    }

    // The backing-store pixel under an event: the canvas may be drawn smaller than the picture.
    function clientPoint(event) {
        const r = canvas.getBoundingClientRect();
        return [Math.floor((event.clientX - r.left) * width / r.width),
                Math.floor((event.clientY - r.top) * height / r.height)];
    }

    // Mouse, touch and pen alike; only one pointer plays at a time.
    canvas.addEventListener("pointerdown", (event) => {
        event.preventDefault();
        canvas.focus({ preventScroll: true });
        if (!event.isPrimary || pointer !== null || dialog.open)
            return;
        const [x, y] = clientPoint(event);
        const doubleClick = lastPress !== null && !lastPress.doubleClick && lastPress.button === event.button &&
            event.timeStamp - lastPress.time <= DOUBLE_CLICK_MS &&
            Math.abs(x - lastPress.x) <= DOUBLE_CLICK_SLOP * scale && Math.abs(y - lastPress.y) <= DOUBLE_CLICK_SLOP * scale;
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
        if (!tracking || event.pointerType === "touch" || dialog.open)
            return;
        const [x, y] = clientPoint(event);
        input(MOVE, x, y, 0, false);
    });
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());

    // Keys while the page has the focus, as Windows codes them: the digits of
    // the number row and of the keypad by where they lie, letters and the
    // other keys by what the layout makes of them. Keys held with Ctrl, Alt or
    // the system key stay the browser's, but for the game's Ctrl+Z, Ctrl+Y and
    // Ctrl+Shift+Z (taking a move back and making it again).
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
        if (!running || dialog.open || event.altKey || event.metaKey)
            return;
        const key = virtualKey(event);
        if (key === 0 || (event.ctrlKey && !CTRL_KEYS.has(key)))
            return;
        // Enter and Space on a button of the page press the button.
        if ((key === 0x0D || key === 0x20) && event.target instanceof HTMLButtonElement)
            return;
        if (OWN_KEYS.has(key) || event.ctrlKey)
            event.preventDefault();
        Module["_zarno_key"](key, event.repeat ? 1 : 0, (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0));
    });
    // The focus ring shows where the keys go, to a player of the keys: a key
    // (Tab among them) shows it, a press of the mouse, a finger or a pen hides
    // it (the page's own focusing of the picture on a press would show the
    // browser's ring, :focus-visible, to every player).
    window.addEventListener("keydown", () => document.body.classList.add("keyed"), true);
    window.addEventListener("pointerdown", () => document.body.classList.remove("keyed"), true);

    // A canvas whose pixels the browser dropped gets the whole picture again.
    canvas.addEventListener("contextrestored", () => input(EXPOSE, 0, 0, 0, false));

    // Placed and the factor chosen as the page's first script does.
    const fit = first.fit;
    const screenFactor = first.screenFactor;
    const pictures = Module["zarnoPictures"] || {};
    const keys = Module["zarnoKeys"] || {};

    // The game is handed the factor whose pictures are in (or given up on),
    // as a density of 96 dots per inch times it with no limit of room, which
    // the platform's rule turns back into that factor: the game never draws
    // at a factor whose pictures are still on the way.
    let factor = 1;      // the factor the game draws at
    let wanted = 1;      // the factor of the screen, whose pictures may still be coming
    function density() {
        return [96 * factor, 0, 0];
    }

    // The pictures painted for a factor are files of the site, fetched only
    // when the page is at that factor, decoded by the browser and held as
    // pixels until the game takes them (pictureSize, pictureTake), which it
    // does once per change to their factor: the page keeps the files, and
    // decodes them again when the factor comes back. A file the browser
    // cannot decode is handed over as it came (fileSize, fileTake), and the
    // game says what is wrong with it. A picture whose fetch fails is missing: the game
    // then draws the smaller one, its pixels repeated, and it is asked for
    // again at the next change to its factor and when the browser is back
    // online. The game waits for them a few seconds at most; one that comes
    // later is drawn from the next frame where the game draws at its factor
    // (else handed over at the next change of the factor), and until it comes
    // the game does not keep what it drew in its place (pending). Those of
    // the first picture's factor are its own files (zarno-first.js): taken
    // from its images, never asked for again.
    const PICTURES_WAIT_MS = 4000;
    const files = new Map();
    const late = new Map();
    const coming = new Set();
    const fetching = new Map();
    const failed = new Map();   // factor: the names whose fetch failed, asked for again
    const kept = new Map();     // name: the file as it came (or its image), decoded again at each change to its factor
    const base = document.currentScript ? document.currentScript.src : document.baseURI;
    // Settles after the pictures' wait, or with `what` if that comes first (its timeout then cleared: idle is idle).
    function atMost(what) {
        return new Promise((resolve) => {
            const timer = setTimeout(resolve, PICTURES_WAIT_MS);
            const clear = () => clearTimeout(timer);
            what.then(clear, clear);
        });
    }
    // A picture file's pixels (a Blob, or an image of it that has come) as
    // the browser decodes it, exactly: no colour management, drawn at its own
    // size; null where the browser cannot decode it.
    function decodePicture(source) {
        if (typeof createImageBitmap !== "function")
            return Promise.resolve(null);
        return createImageBitmap(source, { colorSpaceConversion: "none", premultiplyAlpha: "none" }).then((bitmap) => {
            const w = bitmap.width, h = bitmap.height;
            const surface = typeof OffscreenCanvas === "function" ? new OffscreenCanvas(w, h)
                : Object.assign(document.createElement("canvas"), { width: w, height: h });
            const drawing = surface.getContext("2d", { willReadFrequently: true });
            drawing.imageSmoothingEnabled = false;
            drawing.drawImage(bitmap, 0, 0);
            bitmap.close();
            return drawing.getImageData(0, 0, w, h);
        }).catch(() => null);
    }
    // A file's pixels, or the file itself where the browser cannot decode it
    // (an image's file is then asked for as bytes).
    function decoded(source) {
        return decodePicture(source).then((picture) => picture ||
            (source instanceof Blob ? Promise.resolve(source) : pictureBytes(new URL(source.src)))
                .then((blob) => blob ? blob.arrayBuffer().then((bytes) => new Uint8Array(bytes)) : null));
    }
    // The picture file at `url`: the first picture's image of it, once it
    // has come, where the page showed it; else a Blob from the network; null
    // where it did not come.
    function pictureFile(name, url) {
        const image = first.images.get(name);
        if (!image)
            return pictureBytes(url);
        first.images.delete(name);
        // An image that did not come (or cannot be decoded) is asked for as a file.
        return image.then((came) => came || pictureBytes(url));
    }
    function fetchPictures(n) {
        if (n < 2 || !pictures[n])
            return Promise.resolve();
        const again = failed.get(n) || new Set();
        if (fetching.has(n) && again.size === 0) {
            // Back to a factor whose pictures came before: decoded again from the files kept.
            return fetching.get(n).then(() => Promise.all(Object.keys(pictures[n])
                .filter((name) => kept.has(name) && !files.has(name) && !late.has(name) && !coming.has(name))
                .map((name) => {
                    coming.add(name);
                    return decoded(kept.get(name)).then((picture) => files.set(name, picture))
                        .finally(() => coming.delete(name));
                })));
        }
        const names = fetching.has(n) ? [...again] : Object.keys(pictures[n]);
        failed.delete(n);
        let waited = false;
        let came = false;
        const all = Promise.all(names.map((name) => {
            coming.add(name);
            return pictureFile(name, new URL(pictures[n][name], base))
                .then((file) => {
                    if (!file) {
                        failed.set(n, (failed.get(n) || new Set()).add(name));
                        return null;
                    }
                    kept.set(name, file);
                    return decoded(file).then((picture) => {
                        came = true;
                        (waited && n !== factor ? late : files).set(name, picture);
                    });
                })
                .finally(() => coming.delete(name));
        }));
        // Those that came for the factor the game draws at are drawn from the next frame on.
        all.then(() => {
            if (came && n === factor && running)
                input(DENSITY, 0, 0, 0, false);
        });
        const round = Promise.race([all, atMost(all)]).then(() => { waited = true; });
        fetching.set(n, round);
        return round;
    }
    // The pictures drawn at 1, where the game draws them: at 1, and in place
    // of a painted one of the factor that the page does not hand over
    // decoded at its size (its fetch failed or is late, or the browser could
    // not decode it, and the game refuses it); the game knows their sizes
    // from the start (Module.zarnoSizes) and takes each as it first draws
    // it, once for the run. Each fetched once, and handed over decoded (or
    // as it came, where the browser cannot decode it); one that did not
    // come is asked for again the next time it is needed.
    const sizes = Module["zarnoSizes"] || {};
    const originals = new Map();    // name: its fetch
    function originalsFor(n) {
        return Object.keys(pictures[1] || {}).filter((name) => {
            if (n < 2)
                return true;
            const picture = files.get(name + ZARNO.painted.before + n + ZARNO.painted.after);
            const size = sizes[name];
            return !(picture instanceof ImageData && size &&
                     picture.width === size[0] * n && picture.height === size[1] * n);
        });
    }
    function fetchOriginals(names) {
        return Promise.all(names.map((name) => {
            if (!originals.has(name))
                originals.set(name, pictureFile(name, new URL(pictures[1][name], base))
                    .then((file) => {
                        if (!file) {
                            originals.delete(name);
                            return null;
                        }
                        return decoded(file).then((picture) => {
                            if (picture)
                                files.set(name, picture);
                            else
                                originals.delete(name);
                        });
                    }));
            return originals.get(name);
        }));
    }
    // A picture file, or null: from the network, or while the browser
    // knows itself offline from the site kept for offline play alone, which
    // asks nothing of the network (and so reports no failed request).
    function pictureBytes(url) {
        let answer;
        if (navigator.onLine === false)
            answer = "caches" in window ? caches.match(url.href) : Promise.resolve(null);
        else
            answer = fetch(url, { credentials: "same-origin" });
        return answer.then((response) => response && response.ok ? response.blob() : null)
            .catch(() => null);
    }
    // Back online, the pictures that failed are asked for again.
    window.addEventListener("online", () => {
        for (const n of new Set([factor, wanted]))
            if (failed.has(n))
                fetchPictures(n);
    });
    // The module, with the version the page names (its meta zarno-module),
    // asked for once the first picture's files are in (or given up on, a
    // few seconds at most): on a slow network their bytes come first, and
    // the first picture with them, and the module's after them.
    const moduleName = document.querySelector("meta[name=zarno-module]");
    const moduleUrl = new URL(moduleName ? moduleName.content : "zarno.wasm", document.baseURI);
    Module["instantiateWasm"] = (imports, receive) => {
        const fetchModule = () => fetch(moduleUrl, { credentials: "same-origin" }).then((response) => {
            if (!response.ok)
                throw new Error("failed to load " + moduleUrl.pathname + ": " + response.status);
            return response;
        });
        Promise.race([first.ready, atMost(first.ready)])
            .then(() => WebAssembly.instantiateStreaming(fetchModule(), imports)
                // A host that does not name the type application/wasm: compiled from its bytes.
                .catch(() => fetchModule().then((response) => response.arrayBuffer())
                    .then((bytes) => WebAssembly.instantiate(bytes, imports))))
            // Handed over once the pictures of the start are in too: the game then starts.
            .then((result) => starting.then(() => receive(result.instance)), (reason) => cannotRun(String(reason)));
        return {};
    };

    // The site kept for playing offline: the service worker is set up once
    // the game shows and the page has loaded, so that it takes nothing from
    // the start; it is then told the files this visit used (the pictures of
    // the first picture and those the game drew), which it keeps beside the site.
    let loaded = document.readyState === "complete";
    let started = false;
    //
    // A new version of the site, deployed while the tab is open, is looked
    // for when the tab is shown again and at each new game (never on a
    // timer: idle is idle); its worker takes over at once, and the tab takes
    // the new page at its next new game (a reload takes it anyway), which
    // loses no move: the bar says so, once.
    let registered = null;
    let newVersion = false;
    function keepForOffline() {
        if (!loaded || !started || !("serviceWorker" in navigator) || !window.isSecureContext)
            return;
        // The first worker of a first visit takes the tab over too: that one is no new version.
        let controlled = navigator.serviceWorker.controller !== null;
        navigator.serviceWorker.addEventListener("controllerchange", () => {
            const first = !controlled;
            controlled = true;
            if (first || newVersion)
                return;
            // A worker of another version; the site's page tells whether it is this page's.
            const own = document.querySelector("meta[name=zarno-version]");
            fetch(new URL("./", base), { cache: "no-store", credentials: "same-origin" })
                .then((response) => response.ok ? response.text() : "")
                .then((page) => {
                    const version = /<meta name="zarno-version" content="([^"]*)">/.exec(page);
                    if (!own || !version || version[1] === own.content || newVersion)
                        return;
                    newVersion = true;
                    const news = document.getElementById("zarno-news");
                    news.textContent = "Nov\u00e1 verzia hry sa na\u010d\u00edta pri \u010fal\u0161ej novej hre.";
                    news.hidden = false;
                })
                .catch(() => {});
        });
        navigator.serviceWorker.register(new URL("zarno-sw.js", base))
            .then(() => navigator.serviceWorker.ready)
            .then((registration) => {
                registered = registration;
                const used = performance.getEntriesByType("resource").map((entry) => entry.name)
                    .filter((url) => url.startsWith(location.origin) && url.includes("?v="));
                registration.active.postMessage({ keep: used });
            })
            .catch(() => {});
    }
    function lookForNewVersion() {
        if (registered !== null)
            registered.update().catch(() => {});
    }
    document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "visible")
            lookForNewVersion();
    });
    window.addEventListener("load", () => {
        loaded = true;
        keepForOffline();
    });

    // Those of the first picture's factor while the module loads, then those
    // drawn at 1 that the game draws; the game starts once they are in.
    factor = wanted = first.factor;
    const starting = fetchPictures(factor).then(() => fetchOriginals(originalsFor(factor)));

    // A change of the shown size or of the device pixel ratio (a zoom, a
    // rotation, the window on another screen), told by a resize or by the
    // resolution's media query: the pictures for the new factor, then the
    // game hears of it.
    let ratio = window.devicePixelRatio;
    let ratioQuery = null;
    function watchRatio() {
        if (ratioQuery !== null)
            ratioQuery.removeEventListener("change", changed);
        ratioQuery = window.matchMedia("(resolution: " + ratio + "dppx)");
        ratioQuery.addEventListener("change", changed);
    }
    function changed() {
        if (window.devicePixelRatio !== ratio) {
            ratio = window.devicePixelRatio;
            watchRatio();
        }
        fit();
        const next = screenFactor();
        if (next === wanted)
            return;
        wanted = next;
        fetchPictures(next).then(() => {
            if (wanted !== next || next === factor)
                return;
            late.forEach((bytes, name) => files.set(name, bytes));
            late.clear();
            return fetchOriginals(originalsFor(next)).then(() => {
                if (wanted !== next || next === factor)
                    return;
                factor = next;
                if (running)
                    input(DENSITY, 0, 0, 0, false);
            });
        });
    }
    watchRatio();
    window.addEventListener("resize", changed);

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
    dialog.addEventListener("close", () => {
        if (messages.length > 0) {
            showMessage();
            return;
        }
        bar.classList.remove("behind");
        // Back where the dialog was opened from: the bar's button, or the game.
        (returnTo || canvas).focus({ preventScroll: true });
        returnTo = null;
        // The game waited while the dialog was open, as behind a desktop's modal box.
        if (timeoutDue) {
            timeoutDue = false;
            timeout();
        }
    });

    // The bar's buttons are the game's keys (data-key, as Windows codes them;
    // written by the build from the game's commands offered outside the
    // picture): the help, and the moves taken back and made again and the
    // hint, disabled while they cannot act. Nothing happens before the game runs.
    for (const button of bar.querySelectorAll("button[data-key]")) {
        button.addEventListener("click", () => {
            if (!running || dialog.open)
                return;
            returnTo = button;
            Module["_zarno_key"](Number(button.dataset.key), 0);
        });
    }

    // The game kept for the tab (kept.js), in the tab's session storage,
    // which outlives a reload and a discarded tab and which a new tab or
    // window starts without; at a new game, the new version of the site
    // where one came, else a look for one.
    let storage = null;
    try {
        storage = window.sessionStorage;
    } catch (e) {
        // Storage the browser refuses altogether keeps nothing.
    }
    const keeping = ZarnoKept(storage, ZARNO.storage, () => {
        if (newVersion)
            location.reload();
        else
            lookForNewVersion();
    });
    let keptRecord = null;  // the whole record as read at the start

    // The pictures as the game hands them: "NAME X Y T;..." (T: 1 keyed), each [NAME, x, y, keyed] here;
    // a line of text over them, "* X Y W H;", as the canvas shows those client pixels now: ["", x, y, w, h,
    // the factor, the pixels as a PNG file's data URL]. Kept with the record kept now (kept.js).
    function keepPicture(text) {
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

    // A start that fails (the module did not come, or the browser cannot run
    // it) is told in the game's dialog, in the player's words, the browser's own after them.
    function cannotRun(what) {
        let text;
        if (running) {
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
        messages.push([false, "Zarno", text]);
        showMessage();
    }
    Module["onAbort"] = cannotRun;

    return {
        open(caption) {
            running = true;
            document.title = caption;
        },
        size(backingWidth, backingHeight, factor) {
            width = backingWidth;
            height = backingHeight;
            scale = factor;
            canvas.width = backingWidth;
            canvas.height = backingHeight;
            fit();
        },
        density: density,
        fileSize(name) {
            const bytes = files.get(name);
            return bytes instanceof Uint8Array ? bytes.length : -1;
        },
        pending(name) {
            return coming.has(name) || late.has(name);
        },
        fileTake(name, to) {
            to.set(files.get(name));
            files.delete(name);
        },
        pictureSize(name) {
            const picture = files.get(name);
            return picture instanceof ImageData ? [picture.width, picture.height] : null;
        },
        pictureTake(name, to, stride) {
            // The browser's R, G, B, A bytes to the game's pixels, 0x00RRGGBB
            // (bytes B, G, R, 0), straight into the game's raster, whose rows
            // are `stride` pixels apart; a transparent pixel of the file is
            // the colour it stands for (keys: the browser keeps none under it).
            const picture = files.get(name);
            files.delete(name);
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
        originalSize(name) {
            return sizes[name] || null;
        },
        pictureNames(n) {
            return Object.keys(pictures[n] || {});
        },
        reveal() {
            // The canvas takes the first picture's place, which it shows
            // alike, in the same frame: left under it, the first picture
            // would show through where the browser blends the canvas's edges
            // with what is under them (a ratio between the factors).
            canvas.classList.remove("waiting");
            document.getElementById("zarno-first").classList.add("covered");
            if (!started) {
                started = true;
                keepForOffline();
            }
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
                due();
            }, Math.floor(delayMs));
        },
        track(on) {
            tracking = on;
        },
        shape(hand) {
            canvas.style.cursor = hand ? "pointer" : "default";
        },
        command(name, live) {
            // A button of the bar for a command that cannot act now is disabled.
            for (const button of bar.querySelectorAll("button[data-command]"))
                if (button.dataset.command === name)
                    button.disabled = !live;
        },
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
        message(information, title, text) {
            messages.push([information, title, text]);
            showMessage();
        },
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
})();
