// The pictures' state machine (platform/web/page/pictures.js) under Node,
// without a browser: files that come, fail or wait as the test lets them,
// decoded into plain pixels, the game's wait ended by the test, and the
// state of each picture after each step.
//
// Usage: node --test tests/web/unit/
import test from "node:test";
import assert from "node:assert/strict";
import { createPictures, State } from "../../../platform/web/page/pictures.js";

const LIST = {
    "1": { A: "a.webp", B: "b.webp" },
    "2": { "A@2X": "a@2x.webp", "B@2X": "b@2x.webp" },
    "3": { "A@3X": "a@3x.webp", "B@3X": "b@3x.webp" },
};
const SIZES = { A: [4, 2], B: [3, 1] };
const painted = (name, n) => `${name}@${n}X`;

// Lets every promise settled so far run on.
const settle = () => new Promise((resolve) => setImmediate(resolve));

// The page's side as the test drives it: each fetch waits for the test to answer it with a file (its
// pixels' size, or "bytes" for one the browser cannot decode, or "nothing" for one that gives nothing) or
// with null (it did not come); the game's wait ends when the test says so.
class Page {
    constructor() {
        this.asked = [];            // the names fetched, in order
        this.answers = new Map();   // name: the fetch under way's answer
        this.waits = [];
        this.redraws = 0;
        this.pictures = createPictures({
            list: LIST, sizes: SIZES, paintedName: painted,
            load: (name) => new Promise((resolve) => {
                this.asked.push(name);
                this.answers.set(name, resolve);
            }),
            decode: (file) => Promise.resolve(file === "bytes" ? new Uint8Array([1, 2, 3])
                : file === "nothing" ? null : { width: file[0], height: file[1], data: null }),
            wait: () => new Promise((resolve) => this.waits.push(resolve)),
            redraw: () => ++this.redraws,
        });
    }
    // Answers the fetches of these names with their files at `n` (null: they did not come).
    async answer(names, n, file) {
        await settle();
        for (const name of names) {
            const size = SIZES[name.replace(/@.*/, "")];
            this.answers.get(name)(file !== undefined ? file : [size[0] * n, size[1] * n]);
            this.answers.delete(name);
        }
        await settle();
    }
    async endWaits() {
        for (const end of this.waits.splice(0))
            end();
        await settle();
    }
    states(names) {
        return names.map((name) => this.pictures.state(name));
    }
}

// A page started at 1 with both pictures in.
async function startedAt1() {
    const page = new Page();
    const starting = page.pictures.start(1);
    await page.answer(["A", "B"], 1);
    await starting;
    return page;
}

test("a painted picture: asked, come, decoded, taken, and decoded again from its file at the next return", async () => {
    const page = new Page();
    const at2 = ["A@2X", "B@2X"];
    assert.deepEqual(page.states(at2), [State.UNASKED, State.UNASKED]);
    const started = page.pictures.start(2);
    assert.deepEqual(page.states(at2), [State.FETCHING, State.FETCHING]);
    assert.ok(at2.every((name) => page.pictures.pending(name)));
    await page.answer(at2, 2);
    assert.deepEqual(page.states(at2), [State.READY, State.READY]);
    assert.equal(page.pictures.pending("A@2X"), false);
    // Both held at their size: none of those drawn at 1 is needed.
    await started;
    assert.deepEqual(page.asked, at2);
    assert.deepEqual(page.pictures.pictureSize("A@2X"), [8, 4]);
    assert.equal(page.pictures.fileSize("A@2X"), -1);
    page.pictures.take("A@2X");
    page.pictures.take("B@2X");
    assert.deepEqual(page.states(at2), [State.TAKEN, State.TAKEN]);
    assert.equal(page.pictures.pictureSize("A@2X"), null, "taken once");
    // To 1 and back to 2: the files kept are decoded again, and nothing of 2 is fetched again.
    const to1 = page.pictures.change(1);
    await page.answer(["A", "B"], 1);
    assert.equal(await to1, true);
    assert.equal(page.pictures.factor, 1);
    assert.deepEqual(page.states(["A", "B"]), [State.READY, State.READY]);
    assert.equal(await page.pictures.change(2), true);
    assert.deepEqual(page.states(at2), [State.READY, State.READY]);
    assert.deepEqual(page.asked, [...at2, "A", "B"]);
    assert.equal(await page.pictures.change(2), false, "the factor it is at already");
});

test("a painted picture whose fetch fails is drawn from the one drawn at 1, then comes back online", async () => {
    const page = new Page();
    const started = page.pictures.start(2);
    await page.answer(["A@2X"], 2, null);
    await page.answer(["B@2X"], 2);
    assert.deepEqual(page.states(["A@2X", "B@2X"]), [State.FAILED, State.READY]);
    assert.equal(page.pictures.pending("A@2X"), false, "a failed one holds nothing up");
    // The one drawn at 1 in its place, and it alone.
    assert.deepEqual(page.asked, ["A@2X", "B@2X", "A"]);
    await page.answer(["A"], 1);
    await started;
    assert.deepEqual(page.pictures.pictureSize("A"), [4, 2]);
    const redraws = page.redraws;
    // Back online: asked again, and drawn from the next frame (the game draws at its factor).
    page.pictures.online();
    assert.equal(page.pictures.state("A@2X"), State.FETCHING);
    assert.equal(page.pictures.pending("A@2X"), true);
    await page.answer(["A@2X"], 2);
    assert.equal(page.pictures.state("A@2X"), State.READY);
    assert.equal(page.redraws, redraws + 1);
    // Nothing failed now: online asks for nothing.
    page.pictures.online();
    assert.deepEqual(page.asked, ["A@2X", "B@2X", "A", "A@2X"]);
});

test("a fetch that fails is asked for again at the next change to its factor", async () => {
    const page = await startedAt1();
    const to2 = page.pictures.change(2);
    await page.answer(["A@2X", "B@2X"], 2, null);
    await page.answer(["A", "B"].filter((name) => page.answers.has(name)), 1);
    assert.equal(await to2, true, "drawn at 2 from those drawn at 1");
    assert.deepEqual(page.states(["A@2X", "B@2X"]), [State.FAILED, State.FAILED]);
    assert.equal(await page.pictures.change(1), true);
    const again = page.pictures.change(2);
    assert.deepEqual(page.states(["A@2X", "B@2X"]), [State.FETCHING, State.FETCHING]);
    await page.answer(["A@2X", "B@2X"], 2);
    assert.equal(await again, true);
    assert.deepEqual(page.states(["A@2X", "B@2X"]), [State.READY, State.READY]);
});

test("a change of density while the last one's pictures are on the way: those come late, the new factor wins", async () => {
    const page = await startedAt1();
    const to2 = page.pictures.change(2);
    assert.equal(page.pictures.wanted, 2);
    const to3 = page.pictures.change(3);
    assert.equal(page.pictures.wanted, 3);
    // 3's pictures come; 2's wait ends with none of them in.
    await page.answer(["A@3X", "B@3X"], 3);
    assert.equal(await to3, true);
    assert.equal(page.pictures.factor, 3);
    await page.endWaits();
    assert.equal(await to2, false, "no longer the screen's factor");
    assert.equal(page.pictures.factor, 3);
    // 2's come after their wait, while the game draws at 3: late, and pending until handed over.
    const redraws = page.redraws;
    await page.answer(["A@2X", "B@2X"], 2);
    assert.deepEqual(page.states(["A@2X", "B@2X"]), [State.LATE, State.LATE]);
    assert.equal(page.pictures.pending("A@2X"), true);
    assert.equal(page.pictures.pictureSize("A@2X"), null, "a late one is not handed over");
    assert.equal(page.redraws, redraws, "not the factor the game draws at");
    // Back to 2: handed over, with nothing fetched again.
    const asked = page.asked.length;
    assert.equal(await page.pictures.change(2), true);
    assert.deepEqual(page.states(["A@2X", "B@2X"]), [State.READY, State.READY]);
    assert.equal(page.pictures.factor, 2);
    assert.equal(page.asked.length, asked);
});

test("those drawn at 1: asked once for the run, again where none came or none decoded, handed as bytes where "
    + "the browser cannot decode them", async () => {
    const page = new Page();
    const starting = page.pictures.start(1);
    await settle();
    assert.deepEqual(page.states(["A", "B"]), [State.FETCHING, State.FETCHING]);
    assert.equal(page.pictures.pending("A"), false, "only a painted picture holds the game's keeping up");
    await page.answer(["A"], 1, null);
    await page.answer(["B"], 1, "nothing");
    await starting;
    assert.deepEqual(page.states(["A", "B"]), [State.FAILED, State.FAILED]);
    // At 2, with its pictures of the wrong size: both drawn at 1 are needed, and asked for again.
    const to2 = page.pictures.change(2);
    await page.answer(["A@2X", "B@2X"], 1);
    assert.deepEqual(page.states(["A", "B"]), [State.FETCHING, State.FETCHING]);
    await page.answer(["A"], 1, "bytes");
    await page.answer(["B"], 1);
    assert.equal(await to2, true);
    assert.equal(page.pictures.fileSize("A"), 3);
    assert.equal(page.pictures.pictureSize("A"), null);
    assert.deepEqual(Array.from(page.pictures.take("A")), [1, 2, 3]);
    page.pictures.take("B");
    assert.deepEqual(page.states(["A", "B"]), [State.TAKEN, State.TAKEN]);
    // Taken once for the run: never asked for again.
    const asked = page.asked.length;
    await page.pictures.change(1);
    assert.equal(page.asked.length, asked);
    assert.deepEqual(page.pictures.names(2), ["A@2X", "B@2X"]);
    assert.deepEqual(page.pictures.originalSize("B"), [3, 1]);
    assert.equal(page.pictures.originalSize("C"), null);
});
