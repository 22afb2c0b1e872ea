// The factor the game draws at, followed as the shown size or the device
// pixel ratio changes (a zoom, a rotation, the window on another screen),
// told by a resize or by the resolution's media query: the picture placed
// again, the pictures for the new factor fetched, then the game told.
export function followFactor({ fit, screenFactor, pictures, switched }) {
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
        pictures.change(screenFactor()).then((now) => {
            if (now)
                switched();
        });
    }
    watchRatio();
    window.addEventListener("resize", changed);
    // Back online, the pictures that failed are asked for again.
    window.addEventListener("online", () => pictures.online());
}
