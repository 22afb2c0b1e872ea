// The game kept for the tab (platform/web/page/kept.js) under Node, without a
// browser: a Storage of its own that can be made to refuse writes (full),
// the record changed as the game changes it, and read back as the page reads
// it at the next start.
//
// Usage: node --test tests/web/unit/
import test from "node:test";
import assert from "node:assert/strict";
import { ZarnoKept, PAGE_MOVES } from "../../../platform/web/page/kept.js";

const KEYS = { game: "zarno-game", picture: "zarno-picture" };

// A Storage as the browser's: strings by key, a quota in characters beyond which a write throws.
class Storage {
    constructor(quota = Infinity) {
        this.items = new Map();
        this.quota = quota;
        this.written = 0;
    }
    size(without) {
        let n = 0;
        for (const [k, v] of this.items)
            if (k !== without)
                n += k.length + v.length;
        return n;
    }
    getItem(key) {
        return this.items.has(key) ? this.items.get(key) : null;
    }
    setItem(key, value) {
        value = String(value);
        if (this.size(key) + key.length + value.length > this.quota)
            throw new Error("QuotaExceededError");
        this.written += key.length + value.length;
        this.items.set(key, value);
    }
    removeItem(key) {
        this.items.delete(key);
    }
}

// The game's record as a list of moves, and the changes it hands the host (TRecordChange) as it plays.
class Game {
    constructor(kept) {
        this.kept = kept;
        this.moves = [];
        this.done = 0;
        this.hostHas = 0;
    }
    head() {
        return "zarno-game/1 PPPP " + this.done;
    }
    hand() {
        const keep = Math.min(this.hostHas, this.moves.length);
        this.kept.keep(this.head(), keep, this.moves.slice(keep).join(" "));
        this.hostHas = this.moves.length;
    }
    move(name) {
        this.moves.length = this.done;
        this.hostHas = Math.min(this.hostHas, this.done);
        this.moves.push(name);
        ++this.done;
        this.hand();
    }
    undo() {
        --this.done;
        this.hand();
    }
    record() {
        return [this.head(), ...this.moves].join(" ");
    }
}

function reload(storage) {
    return ZarnoKept(storage, KEYS, () => {}).kept();
}

test("a record of each length reads back as it was, whatever the pages", () => {
    for (const count of [0, 1, PAGE_MOVES - 1, PAGE_MOVES, PAGE_MOVES + 1, 3 * PAGE_MOVES + 7]) {
        const storage = new Storage();
        const game = new Game(ZarnoKept(storage, KEYS, () => {}));
        for (let i = 0; i < count; ++i)
            game.move(i % 2 ? "unload" : "goat");
        assert.equal(reload(storage), count ? game.record() : "", `${count} moves`);
    }
});

test("moves taken back and others made: the pages after them are dropped and written again", () => {
    const storage = new Storage();
    const game = new Game(ZarnoKept(storage, KEYS, () => {}));
    for (let i = 0; i < 3 * PAGE_MOVES; ++i)
        game.move(i % 2 ? "unload" : "goat");
    for (let i = 0; i < 2 * PAGE_MOVES + 5; ++i)
        game.undo();
    assert.equal(reload(storage), game.record(), "taken back: the moves are kept to make again");
    game.move("wolf");
    assert.equal(reload(storage), game.record(), "a move in their place");
    assert.equal(storage.getItem("zarno-game:2"), null, "a page no longer named is gone");
});

test("a key writes the same few characters however long the record", () => {
    const writes = [];
    for (const count of [10, 100000]) {
        const storage = new Storage();
        const game = new Game(ZarnoKept(storage, KEYS, () => {}));
        for (let i = 0; i < count; ++i)
            game.move(i % 2 ? "unload" : "goat");
        const most = [];
        for (let i = 0; i < 2 * PAGE_MOVES; ++i) {
            storage.written = 0;
            game.move(i % 2 ? "goat" : "unload");
            most.push(storage.written);
        }
        writes.push(Math.max(...most));
    }
    assert.ok(writes[1] <= 2 * (PAGE_MOVES * 8 + 64), `at most ${writes[1]} characters a key on a long record`);
});

test("a full storage keeps a record as it stood after some command", () => {
    for (const quota of [200, 3000, 5000, 9000, 20000]) {
        const storage = new Storage(quota);
        const game = new Game(ZarnoKept(storage, KEYS, () => {}));
        const stood = new Set(["", "zarno-game/1 PPPP 0"]);
        for (let i = 0; i < 3 * PAGE_MOVES; ++i) {
            if (i % 97 === 50)
                game.undo();
            else
                game.move(i % 2 ? "unload" : "goat");
            stood.add(game.record());
            const read = reload(storage);
            assert.ok(stood.has(read), `quota ${quota}, command ${i}: ${read.slice(0, 60)}... never stood`);
        }
    }
});

test("the picture is kept with the head only while the storage has the game's record", () => {
    const storage = new Storage(800);
    const kept = ZarnoKept(storage, KEYS, () => {});
    const game = new Game(kept);
    game.move("goat");
    kept.keepPicture([["POZADIE", 0, 0, false]]);
    assert.deepEqual(JSON.parse(storage.getItem("zarno-picture")),
                     { record: storage.getItem("zarno-game"), drawings: [["POZADIE", 0, 0, false]] });
    // A command the storage cannot keep: the picture of the record before it goes, none comes.
    for (let i = 0; i < 200 && storage.getItem("zarno-game") === game.record(); ++i)
        game.move(i % 2 ? "goat" : "unload");
    kept.keepPicture([["POZADIE", 0, 0, false]]);
    assert.equal(storage.getItem("zarno-picture"), null);
});

test("a new game keeps nothing and is told", () => {
    const storage = new Storage();
    let told = 0;
    const game = new Game(ZarnoKept(storage, KEYS, () => ++told));
    for (let i = 0; i < PAGE_MOVES + 3; ++i)
        game.move("goat");
    game.kept.keep("", 0, "");
    assert.deepEqual([...storage.items.keys()], []);
    assert.equal(told, 1);
});

test("a page missing or a head of another kind reads as no record", () => {
    const storage = new Storage();
    const game = new Game(ZarnoKept(storage, KEYS, () => {}));
    for (let i = 0; i < PAGE_MOVES + 3; ++i)
        game.move("goat");
    storage.removeItem("zarno-game:0");
    assert.equal(reload(storage), "");
    assert.equal(reload(new Storage()), "");
    assert.equal(ZarnoKept(null, KEYS, () => {}).kept(), "", "no storage at all");
});
