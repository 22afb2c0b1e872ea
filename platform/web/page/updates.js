// The site kept for playing offline, and its new versions. The service
// worker is set up once the game shows and the page has loaded, so that it
// takes nothing from the start; it is then told the files this visit used
// (the pictures of the first picture and those the game drew), which it
// keeps beside the site.
//
// A new version of the site, deployed while the tab is open, is looked for
// when the tab is shown again and at each new game (never on a timer: idle
// is idle); its worker takes over at once, and the tab takes the new page at
// its next new game (a reload takes it anyway), which loses no move: the bar
// says so, once.
let loaded = document.readyState === "complete";
let started = false;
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
        fetch(new URL("./", document.baseURI), { cache: "no-store", credentials: "same-origin" })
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
    navigator.serviceWorker.register(new URL("zarno-sw.js", document.baseURI))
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

// The game shows: the worker may be set up.
export function shown() {
    if (!started) {
        started = true;
        keepForOffline();
    }
}

// A new game: the new version of the site where one came, else a look for one.
export function newGame() {
    if (newVersion)
        location.reload();
    else
        lookForNewVersion();
}
