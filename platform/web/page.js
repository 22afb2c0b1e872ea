// The page's side of the web backend (WebBackend.cpp): the canvas, pointer
// input in client coordinates, the keys, one timeout at the loop's next
// deadline, the live region, the message dialog, the screen's density and
// the pictures painted for it. The build puts this script before the
// module's own code, in the one script the page loads, after the list of the
// site's pictures for dense screens (Module.zarnoPictures).
Module.zarnoPage = (function () {
    "use strict";
    // A second press is a double click within this time and this many client
    // pixels of the first, as on the desktops; the third press starts anew.
    const DOUBLE_CLICK_MS = 500;
    const DOUBLE_CLICK_SLOP = 2;
    const PRESS = 1, RELEASE = 2, EXPOSE = 3, MOVE = 5, DENSITY = 6;
    // Where a press that the browser took back is released: over no zone.
    const NOWHERE = -100000;

    const canvas = document.getElementById("zarno");
    const context = canvas.getContext("2d", { alpha: false });
    const said = document.getElementById("zarno-said");
    const dialog = document.getElementById("zarno-message");
    const dialogTitle = document.getElementById("zarno-message-title");
    const dialogText = document.getElementById("zarno-message-text");
    const dialogOk = document.getElementById("zarno-message-ok");

    // The client area at a factor of 1, as the page is written for it.
    const CLIENT_WIDTH = canvas.width;
    const CLIENT_HEIGHT = canvas.height;
    // The canvas's backing store, the client area times the factor: presses
    // and releases are handed over in its pixels, which the game divides by the factor.
    let width = canvas.width;
    let height = canvas.height;
    let scale = 1;
    let shown = false;
    let timer = null;
    let soon = false;       // a message is on its way for the last fraction of a millisecond
    let timeoutDue = false; // the deadline came while the dialog was open
    let pointer = null;     // the pointer whose press the game has, until its release
    let lastPress = null;
    let tracking = false;   // the game follows the pointer's motion
    const messages = [];

    function input(kind, x, y, button, doubleClick) {
        Module["_zarno_input"](kind, x, y, button, doubleClick ? 1 : 0);
    }

    function timeout() {
        Module["_zarno_timeout"]();
    }

    // A timeout comes a millisecond or so after its time, which would make a
    // crossing of thirty ticks 30 ms longer; so it is set for the whole
    // milliseconds before the deadline only, and the fraction left is waited
    // for with messages to the page itself, which no timer clamps.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
        if (soon) {
            soon = false;
            due();
        }
    };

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
        input(PRESS, x, y, event.button, doubleClick);
    });
    canvas.addEventListener("pointerup", (event) => {
        if (event.pointerId !== pointer)
            return;
        event.preventDefault();
        const [x, y] = clientPoint(event);
        input(RELEASE, x, y, event.button, false);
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
        if ((m = /^Digit([0-9])$/.exec(event.code)))
            return 0x30 + Number(m[1]);
        if ((m = /^Numpad([0-9])$/.exec(event.code)))
            return 0x60 + Number(m[1]);
        if (/^[a-zA-Z]$/.test(event.key))
            return event.key.toUpperCase().charCodeAt(0);
        if ((m = /^F([0-9]{1,2})$/.exec(event.key)) && Number(m[1]) >= 1 && Number(m[1]) <= 24)
            return 0x70 + Number(m[1]) - 1;
        switch (event.key) {
        case "Backspace": return 0x08;
        case "Enter": return 0x0D;
        case " ": return 0x20;
        }
        return 0;
    }
    // What the browser would do itself with these keys (help, scrolling, going back) gives way to the game.
    const OWN_KEYS = new Set([0x08, 0x0D, 0x20, 0x70]);
    const CTRL_KEYS = new Set([0x5A, 0x59]); // Z and Y, the game's with Ctrl
    const SHIFT = 1, CTRL = 4; // the modifier flags the game takes
    window.addEventListener("keydown", (event) => {
        if (dialog.open || event.altKey || event.metaKey)
            return;
        const key = virtualKey(event);
        if (key === 0 || (event.ctrlKey && !CTRL_KEYS.has(key)))
            return;
        if (OWN_KEYS.has(key) || event.ctrlKey)
            event.preventDefault();
        Module["_zarno_key"](key, event.repeat ? 1 : 0, (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0));
    });
    // A canvas whose pixels the browser dropped gets the whole picture again.
    canvas.addEventListener("contextrestored", () => input(EXPOSE, 0, 0, 0, false));

    // The picture's corner on a whole device pixel (centring may leave it on a
    // half), and crisp where each picture pixel covers whole device pixels.
    function fit() {
        canvas.style.transform = "";
        const r = canvas.getBoundingClientRect();
        const ratio = window.devicePixelRatio;
        const dx = (Math.round(r.left * ratio) - r.left * ratio) / ratio;
        const dy = (Math.round(r.top * ratio) - r.top * ratio) / ratio;
        if (dx !== 0 || dy !== 0)
            canvas.style.transform = "translate(" + dx + "px, " + dy + "px)";
        const factor = r.width * ratio / canvas.width;
        canvas.classList.toggle("crisp", factor >= 1 && Math.abs(factor - Math.round(factor)) < 0.001);
    }
    window.addEventListener("resize", fit);

    // The screen's density as the game reads it: dots per inch, 96 times the
    // device pixel ratio, and the viewport in device pixels, the room there is.
    function density() {
        const ratio = window.devicePixelRatio;
        const view = document.documentElement;
        return [Math.round(96 * ratio), Math.floor(view.clientWidth * ratio), Math.floor(view.clientHeight * ratio)];
    }

    // The factor the game will choose for that density (DensityFactor in the
    // platform layer), worked out here only to know which pictures to fetch:
    // the whole number nearest to the ratio, a half rounding down, lowered
    // until the picture fits the viewport.
    function factorFor(d) {
        const twice = 2 * d[0] - 96;
        let factor = twice > 0 ? Math.floor((twice + 191) / 192) : 1;
        while (factor > 1 && ((d[1] > 0 && factor * CLIENT_WIDTH > d[1]) || (d[2] > 0 && factor * CLIENT_HEIGHT > d[2])))
            --factor;
        return factor;
    }

    // The pictures painted for a factor are files of the site, fetched only
    // when the page is at that factor (or at a multiple of it that has none of
    // its own), and held until the game takes them (fileSize, fileTake). A
    // picture whose fetch fails stays missing: the game then draws the nearest
    // smaller one, its pixels repeated.
    const pictures = Module["zarnoPictures"] || {};
    const files = new Map();
    const fetching = new Map();
    const base = document.currentScript ? document.currentScript.src : document.baseURI;
    function fetchPictures(factor) {
        let set = 0;
        for (const key of Object.keys(pictures)) {
            const n = Number(key);
            if (n >= 2 && factor % n === 0 && n > set)
                set = n;
        }
        if (set === 0)
            return Promise.resolve();
        if (!fetching.has(set)) {
            fetching.set(set, Promise.all(Object.entries(pictures[set]).map(([name, file]) =>
                fetch(new URL(file, base), { credentials: "same-origin" })
                    .then((response) => response.ok ? response.arrayBuffer() : null)
                    .then((bytes) => { if (bytes) files.set(name, new Uint8Array(bytes)); })
                    .catch(() => {}))));
        }
        return fetching.get(set);
    }
    // Those of the page's factor while the module loads; the game starts once they are in.
    fetchPictures(factorFor(density()));
    Module["preRun"] = [() => {
        addRunDependency("zarno-pictures");
        Promise.all(fetching.values()).then(() => removeRunDependency("zarno-pictures"));
    }];

    // A change of the device pixel ratio (a zoom, or the window on another
    // screen), told by the resolution's media query or by the resize that
    // comes with a zoom: the pictures for the new factor, then the game hears of it.
    let ratio = window.devicePixelRatio;
    let ratioQuery = null;
    function watchRatio() {
        if (ratioQuery !== null)
            ratioQuery.removeEventListener("change", ratioChanged);
        ratioQuery = window.matchMedia("(resolution: " + ratio + "dppx)");
        ratioQuery.addEventListener("change", ratioChanged);
    }
    function ratioChanged() {
        if (window.devicePixelRatio === ratio)
            return;
        ratio = window.devicePixelRatio;
        watchRatio();
        if (shown)
            fit();
        fetchPictures(factorFor(density())).then(() => {
            if (Module["calledRun"])
                input(DENSITY, 0, 0, 0, false);
        });
    }
    watchRatio();
    window.addEventListener("resize", ratioChanged);

    function showMessage() {
        if (dialog.open || messages.length === 0)
            return;
        const [information, title, text] = messages.shift();
        dialog.className = information ? "information" : "error";
        dialogTitle.textContent = title;
        dialogText.textContent = text;
        dialog.showModal();
        dialogOk.focus();
    }
    dialogOk.addEventListener("click", () => dialog.close());
    dialog.addEventListener("close", () => {
        if (messages.length > 0) {
            showMessage();
            return;
        }
        canvas.focus({ preventScroll: true });
        // The game waited while the dialog was open, as behind a desktop's modal box.
        if (timeoutDue) {
            timeoutDue = false;
            timeout();
        }
    });

    Module["onAbort"] = (what) => {
        messages.push([false, "Zarno", "The game stopped: " + what]);
        showMessage();
    };

    return {
        open(caption) {
            document.title = caption;
        },
        size(backingWidth, backingHeight, factor) {
            width = backingWidth;
            height = backingHeight;
            scale = factor;
            canvas.width = backingWidth;
            canvas.height = backingHeight;
            if (shown)
                fit();
        },
        density: density,
        fileSize(name) {
            const bytes = files.get(name);
            return bytes ? bytes.length : -1;
        },
        fileTake(name, address) {
            HEAPU8.set(files.get(name), address);
            files.delete(name);
        },
        put(buffer, address, rowWidth, top, rows) {
            const pixels = new Uint8ClampedArray(buffer, address, rowWidth * rows * 4);
            context.putImageData(new ImageData(pixels, rowWidth, rows), 0, top);
        },
        reveal() {
            canvas.classList.remove("waiting");
            shown = true;
            fit();
        },
        schedule(delayMs) {
            if (timer !== null)
                clearTimeout(timer);
            timer = null;
            soon = false;
            timeoutDue = false;
            if (delayMs < 0)
                return;
            if (delayMs < 1) {
                soon = true;
                channel.port2.postMessage(null);
                return;
            }
            timer = setTimeout(() => {
                timer = null;
                due();
            }, Math.floor(delayMs));
        },
        capture(on) {
            if (pointer === null)
                return;
            try {
                if (on)
                    canvas.setPointerCapture(pointer);
                else if (canvas.hasPointerCapture(pointer))
                    canvas.releasePointerCapture(pointer);
            } catch (e) {
                // The pointer is already gone: there is nothing to hold.
            }
        },
        track(on) {
            tracking = on;
        },
        shape(hand) {
            canvas.style.cursor = hand ? "pointer" : "default";
        },
        announce(text) {
            said.textContent = text;
        },
        message(information, title, text) {
            messages.push([information, title, text]);
            showMessage();
        },
        close() {
            if (timer !== null)
                clearTimeout(timer);
            timer = null;
            soon = false;
            canvas.classList.add("waiting");
        },
    };
})();
