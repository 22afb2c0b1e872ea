// The site's pictures as the page holds them for the game: a state machine
// per picture, with no browser in it (the files come through `load`, their
// pixels through `decode`), tested under Node (tests/web/unit).
//
// Those drawn at 1 (list["1"]) and those painted for a factor (list["2"],
// ...) are files of the site. A painted one is fetched only when the page is
// at its factor; the page keeps its file, and decodes it again at each change
// to its factor, since the game takes (and lets go of) a factor's pictures at
// each change to it. One drawn at 1 is fetched where the game draws it (at 1,
// and in place of a painted one the page does not hold decoded at its size),
// once for the run.
//
// A picture's states, and what moves it on:
//   UNASKED  --ask-->      FETCHING
//   FETCHING --missing-->  FAILED      (asked again: at the next change to its
//                                       factor, or back online; one drawn at 1
//                                       the next time it is needed)
//   FAILED   --ask-->      FETCHING
//   FETCHING --came-->     DECODING
//   DECODING --decoded-->  READY       (held for the game: pixels, or the file
//                                       as it came where the browser cannot
//                                       decode it, which the game then refuses)
//   DECODING --decoded-->  LATE        (a painted one that came after the wait,
//                                       while the game draws at another factor)
//   DECODING --undecoded--> FAILED     (one drawn at 1 that gave nothing)
//   LATE     --handed-->   READY       (at the next change of the factor)
//   READY    --taken-->    TAKEN       (the game took it)
//   TAKEN    --again-->    DECODING    (a painted one, back at its factor, from the file kept)
// A painted picture is pending (the game keeps nothing it drew in its place)
// while FETCHING, DECODING or LATE.
export const State = Object.freeze({
    UNASKED: "unasked",
    FETCHING: "fetching",
    FAILED: "failed",
    DECODING: "decoding",
    LATE: "late",
    READY: "ready",
    TAKEN: "taken",
});
const S = State;
// Each transition by name: from which states, to which.
export const TRANSITIONS = Object.freeze({
    ask: [[S.UNASKED, S.FAILED], S.FETCHING],
    missing: [[S.FETCHING], S.FAILED],
    came: [[S.FETCHING], S.DECODING],
    decoded: [[S.DECODING], S.READY],
    decodedLate: [[S.DECODING], S.LATE],
    undecoded: [[S.DECODING], S.FAILED],
    handed: [[S.LATE], S.READY],
    taken: [[S.READY], S.TAKEN],
    again: [[S.TAKEN], S.DECODING],
});

// list: {factor: {name: url}}; sizes: {name drawn at 1: [w, h]}; paintedName(name, factor): the name
// of the picture painted for the factor; load(name, url): a promise of its file or null; decode(file): a
// promise of its pixels ({width, height, ...}), of its bytes (a Uint8Array) or null; wait(promise): a
// promise settled by the promise or after the game's wait for pictures, whichever comes first;
// redraw(): pictures came for the factor the game draws at.
export function createPictures({ list, sizes, paintedName, load, decode, wait, redraw }) {
    // name: its state, whether it is painted for a factor, its file kept (a painted one), what is held for the
    // game, and the fetch of one drawn at 1.
    const records = new Map();
    const rounds = new Map();   // painted factor: its last round's wait
    let factor = 1;             // the factor the game draws at
    let wanted = 1;             // the factor of the screen, whose pictures may still be coming

    function record(name) {
        if (!records.has(name))
            records.set(name, { state: S.UNASKED, painted: Object.keys(list).some((n) => n !== "1" && name in list[n]),
                                file: null, held: null, asked: null });
        return records.get(name);
    }
    function move(name, transition, fields) {
        const r = record(name);
        const [from, to] = TRANSITIONS[transition];
        if (!from.includes(r.state))
            throw new Error(`picture ${name}: no ${transition} from ${r.state}`);
        r.state = to;
        Object.assign(r, fields);
        return r;
    }
    const isBytes = (held) => held instanceof Uint8Array;
    const isPixels = (held) => held !== null && typeof held === "object" && !isBytes(held);

    // The round of a painted factor: its pictures asked for (the first time
    // all of them, then those that failed), or those the game took decoded
    // again from their files; settled when all are in or after the wait.
    function forFactor(n) {
        if (n < 2 || !list[n])
            return Promise.resolve();
        const names = Object.keys(list[n]);
        const failed = names.filter((name) => record(name).state === S.FAILED);
        if (rounds.has(n) && failed.length === 0)
            return rounds.get(n).then(() => Promise.all(names.filter((name) => record(name).state === S.TAKEN)
                .map((name) => decode(move(name, "again").file).then((picture) => {
                    move(name, "decoded", { held: picture });
                }))));
        const round = { waited: false, came: false };
        const all = Promise.all((rounds.has(n) ? failed : names).map((name) => {
            move(name, "ask");
            return load(name, list[n][name]).then((file) => {
                if (!file) {
                    move(name, "missing");
                    return;
                }
                move(name, "came", { file: file });
                return decode(file).then((picture) => {
                    round.came = true;
                    move(name, round.waited && n !== factor ? "decodedLate" : "decoded", { held: picture });
                });
            });
        }));
        // Those that came for the factor the game draws at are drawn from the next frame on.
        all.then(() => {
            if (round.came && n === factor)
                redraw();
        });
        const settled = Promise.race([all, wait(all)]).then(() => { round.waited = true; });
        rounds.set(n, settled);
        return settled;
    }

    // Those drawn at 1 that the game draws at `n`: all at 1, else those whose painted picture is not held
    // decoded at its size; each asked for once (again where it did not come).
    function originals(n) {
        const names = Object.keys(list[1] || {}).filter((name) => {
            if (n < 2)
                return true;
            const painted = record(paintedName(name, n));
            const size = sizes[name];
            return !(painted.state === S.READY && isPixels(painted.held) && size &&
                     painted.held.width === size[0] * n && painted.held.height === size[1] * n);
        });
        return Promise.all(names.map((name) => {
            const r = record(name);
            if (r.state === S.UNASKED || r.state === S.FAILED)
                move(name, "ask", { asked: load(name, list[1][name]).then((file) => {
                    if (!file) {
                        move(name, "missing");
                        return;
                    }
                    move(name, "came");
                    return decode(file).then((picture) => move(name, picture ? "decoded" : "undecoded", { held: picture }));
                }) });
            return r.asked;
        }));
    }

    return {
        get factor() { return factor; },
        get wanted() { return wanted; },
        state: (name) => record(name).state,
        // The start at the factor of the first picture: its pictures, then those drawn at 1 the game draws there.
        start(n) {
            factor = wanted = n;
            return forFactor(n).then(() => originals(n));
        },
        // The screen's factor is now `next`: true once the game is to draw at it, with its pictures in.
        change(next) {
            if (next === wanted)
                return Promise.resolve(false);
            wanted = next;
            return forFactor(next).then(() => {
                if (wanted !== next || next === factor)
                    return false;
                for (const [name, r] of records)
                    if (r.state === S.LATE)
                        move(name, "handed");
                return originals(next).then(() => {
                    if (wanted !== next || next === factor)
                        return false;
                    factor = next;
                    return true;
                });
            });
        },
        // Back online: the painted pictures that failed for the factors in play are asked for again.
        online() {
            for (const n of new Set([factor, wanted]))
                if (Object.keys(list[n] || {}).some((name) => n >= 2 && record(name).state === S.FAILED))
                    forFactor(n);
        },
        pending(name) {
            const r = record(name);
            return r.painted && (r.state === S.FETCHING || r.state === S.DECODING || r.state === S.LATE);
        },
        // What the game takes, once: the bytes of a file the browser could not decode, or its pixels.
        fileSize(name) {
            const r = record(name);
            return r.state === S.READY && isBytes(r.held) ? r.held.length : -1;
        },
        pictureSize(name) {
            const r = record(name);
            return r.state === S.READY && isPixels(r.held) ? [r.held.width, r.held.height] : null;
        },
        take(name) {
            const r = record(name);
            if (r.state !== S.READY)
                return null;
            const held = r.held;
            move(name, "taken", { held: null });
            return held;
        },
        names: (n) => Object.keys(list[n] || {}),
        originalSize: (name) => sizes[name] || null,
    };
}
