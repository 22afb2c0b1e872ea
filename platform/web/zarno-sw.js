// The page's service worker: keeps the site of one version for playing
// offline. The build writes the version and the list of the site's files
// (each with its own version, so a name is never reused for other bytes).
// The page is asked of the network first, so a new version is seen on the
// next load; every other file comes from the cache first. A new version's
// worker takes over at once and removes the caches of the older ones.
"use strict";
const CACHE = "zarno-@SITE_VERSION@";
const FILES = [
    @PRECACHE@
];
// The site's pictures, kept as visits use them.
const PICTURES = [
    @PICTURES@
];

// Taken from the browser's own cache where the visit that set up this worker
// left them (the page and every file it named), so that none is sent twice.
function cached(url) {
    return new Request(url, { cache: "force-cache" });
}

// The pictures an older version kept that this one has as they were (the
// same names and versions), taken over: a visit of the new version played
// offline has the pictures the old one had.
function carryOver(cache) {
    const wanted = new Set(PICTURES.map((name) => new URL(name, self.location.href).href));
    return caches.keys().then((keys) => Promise.all(keys
        .filter((key) => key.startsWith("zarno-") && key !== CACHE)
        .map((key) => caches.open(key).then((old) => old.keys().then((requests) => Promise.all(requests
            .filter((request) => wanted.has(request.url))
            .map((request) => old.match(request).then((response) => response && cache.put(request, response)))))))));
}

self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map(cached)).then(() => carryOver(cache)))
        .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(caches.keys()
        .then((keys) => Promise.all(keys.filter((key) => key.startsWith("zarno-") && key !== CACHE)
            .map((key) => caches.delete(key))))
        .then(() => self.clients.claim()));
});

// The files a visit used beyond the site's own (the pictures
// the game drew), as the page tells them once this worker is ready.
self.addEventListener("message", (event) => {
    const urls = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
    event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(urls
        .filter((url) => new URL(url).origin === self.location.origin)
        .map((url) => cache.match(url).then((hit) => hit || cache.add(cached(url))).catch(() => {})))));
});

// A copy of what came from the network, for the next time offline (the
// pictures of the screen's factor, fetched only at that factor, among them).
function keep(request, response) {
    if (response.ok && new URL(request.url).origin === self.location.origin) {
        const copy = response.clone();
        caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
}

self.addEventListener("fetch", (event) => {
    const request = event.request;
    // A request that wants nothing kept (the page asking the site which version it is) goes to the network.
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin || request.cache === "no-store")
        return;
    if (request.mode === "navigate") {
        event.respondWith(fetch(request).then((response) => keep(request, response))
            .catch(() => caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true })
                .then((hit) => hit || cache.match("./")))));
        return;
    }
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(request))
        .then((hit) => hit || fetch(request).then((response) => keep(request, response))));
});
