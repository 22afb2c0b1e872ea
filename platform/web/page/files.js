// The picture files as the browser has them, for the pictures' state
// machine (pictures.js): fetched (or, offline, from the site kept for
// offline play), taken from the first picture's images where it showed them,
// decoded exactly; and the game's wait for them.
import { images } from "./first.js";

// The game waits for a factor's pictures this long at most.
const PICTURES_WAIT_MS = 4000;

// Settles after the pictures' wait, or with `what` if that comes first (its timeout then cleared: idle is idle).
export function atMost(what) {
    return new Promise((resolve) => {
        const timer = setTimeout(resolve, PICTURES_WAIT_MS);
        const clear = () => clearTimeout(timer);
        what.then(clear, clear);
    });
}

// A picture file, or null: from the network, or while the browser knows
// itself offline from the site kept for offline play alone, which asks
// nothing of the network (and so reports no failed request).
function pictureBytes(url) {
    let answer;
    if (navigator.onLine === false)
        answer = "caches" in window ? caches.match(url.href) : Promise.resolve(null);
    else
        answer = fetch(url, { credentials: "same-origin" });
    return answer.then((response) => response && response.ok ? response.blob() : null)
        .catch(() => null);
}

// The picture file of that name at `url` (relative to the page): the first
// picture's image of it, once it has come, where the page showed it; else a
// Blob from the network; null where it did not come.
export function load(name, url) {
    const address = new URL(url, document.baseURI);
    const image = images.get(name);
    if (!image)
        return pictureBytes(address);
    images.delete(name);
    // An image that did not come (or cannot be decoded) is asked for as a file.
    return image.then((came) => came || pictureBytes(address));
}

// A picture file's pixels (a Blob, or an image of it that has come) as the
// browser decodes it, exactly: no colour management, drawn at its own size;
// null where the browser cannot decode it.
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

// A file's pixels, or the file's bytes where the browser cannot decode it
// (an image's file is then asked for as bytes); null where there are none.
export function decode(source) {
    return decodePicture(source).then((picture) => picture ||
        (source instanceof Blob ? Promise.resolve(source) : pictureBytes(new URL(source.src)))
            .then((blob) => blob ? blob.arrayBuffer().then((bytes) => new Uint8Array(bytes)) : null));
}
