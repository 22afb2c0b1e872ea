// The game kept for the tab, in a Storage (the tab's session storage): the
// record the game reads once as it starts, changed after every command by a
// few words at its end (TRecordChange), and the pictures of its last frame at
// rest. Made by main.js with the storage keys of the contract (ZARNO.storage)
// and what to do at a new game; tested on its own under Node
// (tests/web/unit/kept.test.mjs).
export const PAGE_MOVES = 512;   // the moves of a page of the record kept

export function ZarnoKept(storage, keys, newGame) {
    // The game kept for the tab, in the tab's session storage, which outlives
    // a reload and a discarded tab and which a new tab or window starts
    // without: the record the game reads once as it starts, changed after
    // every command by a few words at its end (TRecordChange). It is kept in
    // pages, so that a command costs the same however long the record: the
    // head, KEPT_GAME, holds the record's first words, then "+P" where P
    // pages of PAGE_MOVES moves each come first (KEPT_GAME + ":0" ...), then
    // the moves after those. A page is written only while the head kept
    // names fewer, and the head, written in one piece, names it only once it
    // is written: whatever write the storage refuses (full), what is kept is
    // a record as it stood after some command. Storage the browser refuses
    // altogether keeps nothing.
    // Beside it, the pictures of the last frame at rest (no timer running:
    // a crossing has arrived) with the head they show, which the page's
    // first script lays out before the module runs again where the head is
    // still the kept one (first.js).
    const KEPT_GAME = keys.game;
    const KEPT_PICTURE = keys.picture;
    const keeping = {
        head: "",          // the record's first words ("": nothing kept)
        moves: [],         // its moves' words
        pages: 0,          // the pages the head kept names
        valid: 0,          // the first pages written that hold the moves as they are now
        stored: null,      // the head as kept, null when the storage is behind the game
    };
    function store(key, value) {
        try {
            storage.setItem(key, value);
            return true;
        } catch (e) {
            return false;
        }
    }
    function unstore(key) {
        try {
            storage.removeItem(key);
        } catch (e) {
            // Storage refused: nothing is kept there anyway.
        }
    }
    function headWith(pages) {
        return [keeping.head, ...(pages > 0 ? ["+" + pages] : []), ...keeping.moves.slice(pages * PAGE_MOVES)].join(" ");
    }
    // The head naming `pages` pages written; the pages it no longer names dropped.
    function commit(pages) {
        const head = headWith(pages);
        if (!store(KEPT_GAME, head))
            return false;
        for (let p = pages; p < keeping.pages; ++p)
            unstore(KEPT_GAME + ":" + p);
        keeping.pages = pages;
        keeping.stored = head;
        return true;
    }
    function keepGame(head, keep, added) {
        // The picture kept shows the record before the change: it goes first.
        unstore(KEPT_PICTURE);
        if (head === "") {
            newGame();
            keeping.moves = [];
            keeping.head = "";
            keeping.valid = 0;
            unstore(KEPT_GAME);
            for (let p = 0; p < keeping.pages; ++p)
                unstore(KEPT_GAME + ":" + p);
            keeping.pages = 0;
            keeping.stored = null;
            return;
        }
        keeping.head = head;
        keeping.moves.length = Math.min(keep, keeping.moves.length);
        if (added !== "")
            for (const word of added.split(" "))
                keeping.moves.push(word);
        keeping.stored = null;
        keeping.valid = Math.min(keeping.valid, Math.floor(keeping.moves.length / PAGE_MOVES),
                              Math.floor(keep / PAGE_MOVES));
        // Pages that no longer hold the moves are named no more before they are written again.
        if (keeping.pages > keeping.valid && !commit(keeping.valid))
            return;
        // The pages the head does not name are written, then the head names them.
        const full = Math.floor(keeping.moves.length / PAGE_MOVES);
        let written = keeping.pages;
        while (written < full &&
               store(KEPT_GAME + ":" + written,
                     keeping.moves.slice(written * PAGE_MOVES, (written + 1) * PAGE_MOVES).join(" ")))
            ++written;
        keeping.valid = written;
        commit(written);
    }
    // The whole record kept, read once as the game starts: "" where none was
    // kept or a page it names is missing.
    function keptGame() {
        let head;
        try {
            head = storage.getItem(KEPT_GAME);
        } catch (e) {
            return "";
        }
        if (head === null)
            return "";
        const words = head.split(" ");
        const pages = words.length > 3 && /^\+[1-9][0-9]*$/.test(words[3]) ? Number(words[3].slice(1)) : 0;
        let moves = [];
        for (let p = 0; p < pages; ++p) {
            let page = null;
            try {
                page = storage.getItem(KEPT_GAME + ":" + p);
            } catch (e) {
                // As missing.
            }
            if (page === null)
                return "";
            moves = moves.concat(page.split(" "));
        }
        moves = moves.concat(words.slice(pages > 0 ? 4 : 3));
        keeping.head = words.slice(0, 3).join(" ");
        keeping.moves = moves;
        keeping.pages = keeping.valid = pages;
        keeping.stored = head;
        return [keeping.head, ...moves].join(" ");
    }

    // The pictures of a frame at rest, [NAME, x, y, keyed] or a line of text
    // ["", x, y, w, h, factor, data URL] each, kept with the head kept now,
    // where that is the game's; else none.
    function keepPicture(drawings) {
        if (keeping.stored === null || drawings.length === 0)
            unstore(KEPT_PICTURE);
        else if (!store(KEPT_PICTURE, JSON.stringify({ record: keeping.stored, drawings: drawings })))
            unstore(KEPT_PICTURE);
    }

    return { keep: keepGame, kept: keptGame, keepPicture: keepPicture };
}
