// The calls the game makes into the page (WebBackend.cpp, WebResources.cpp),
// linked into the module with --js-library, each beside its C++ prototype.
// Each turns the module's values into the page's own (strings, numbers,
// views of the module's memory where the page reads or writes pixels and
// bytes) and calls the page's object, which the page hands the module's
// factory as its zarnoPage (page/bridge.js) and which never reaches into the
// module itself; the page calls the game through its exported functions
// alone (zarno_input, zarno_key, zarno_timeout; page/game.js).
mergeInto(LibraryManager.library, {
    // void ZarnoPageOpen(const char* caption);
    ZarnoPageOpen: function (caption) {
        Module.zarnoPage.open(UTF8ToString(caption));
    },
    // void ZarnoPageSize(int width, int height, int scale);
    ZarnoPageSize: function (width, height, scale) {
        Module.zarnoPage.size(width, height, scale);
    },
    // The page's density as dots per inch (96 times the factor it chose) and
    // the room for the picture in device pixels (0: no limit), into out[0..2].
    // void ZarnoPageDensity(int* out);
    ZarnoPageDensity: function (out) {
        const d = Module.zarnoPage.density();
        HEAP32.set(d.slice(0, 3), out >> 2);
    },
    // void ZarnoPagePut(const void* rgba, int left, int top, int width, int height);
    ZarnoPagePut: function (rgba, left, top, width, height) {
        Module.zarnoPage.put(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), left, top, width, height);
    },
    // void ZarnoPageReveal();
    ZarnoPageReveal: function () {
        Module.zarnoPage.reveal();
    },
    // void ZarnoPageSchedule(double delayMs);
    ZarnoPageSchedule: function (delayMs) {
        Module.zarnoPage.schedule(delayMs);
    },
    // void ZarnoPageAnnounce(const char* said, const char* state);
    ZarnoPageAnnounce: function (said, state) {
        Module.zarnoPage.announce(UTF8ToString(said), UTF8ToString(state));
    },
    // void ZarnoPageCommand(const char* name, int live);
    ZarnoPageCommand: function (name, live) {
        Module.zarnoPage.command(UTF8ToString(name), live !== 0);
    },
    // void ZarnoPageTrack(int on);
    ZarnoPageTrack: function (on) {
        Module.zarnoPage.track(on !== 0);
    },
    // void ZarnoPageShape(int hand);
    ZarnoPageShape: function (hand) {
        Module.zarnoPage.shape(hand !== 0);
    },
    // void ZarnoPageMessage(int information, const char* title, const char* text);
    ZarnoPageMessage: function (information, title, text) {
        Module.zarnoPage.message(information !== 0, UTF8ToString(title), UTF8ToString(text));
    },
    // A change to the game's record in the tab's keeping (TRecordChange).
    // void ZarnoPageKeep(const char* head, double kept, const char* added);
    ZarnoPageKeep: function (head, kept, added) {
        Module.zarnoPage.keep(UTF8ToString(head), kept, UTF8ToString(added));
    },
    // The pictures of the frame just presented at rest, "NAME X Y T;..." (T: 1
    // keyed), a line of text over them "* X Y W H;", empty for none.
    // void ZarnoPagePicture(const char* pictures);
    ZarnoPagePicture: function (pictures) {
        Module.zarnoPage.picture(UTF8ToString(pictures));
    },
    // The record kept: its length, then its bytes (ASCII: anything else is not
    // one, and reads as none).
    // int ZarnoPageKeptLength();
    ZarnoPageKeptLength: function () {
        const record = Module.zarnoPage.kept();
        return /^[\x20-\x7e]*$/.test(record) ? record.length : 0;
    },
    // void ZarnoPageKeptCopy(char* out, int length);
    ZarnoPageKeptCopy: function (out, length) {
        const record = Module.zarnoPage.kept();
        for (let i = 0; i < length; ++i)
            HEAPU8[out + i] = record.charCodeAt(i);
    },
    // int ZarnoPageTouchOnly();
    ZarnoPageTouchOnly: function () {
        return Module.zarnoPage.touchOnly() ? 1 : 0;
    },
    // void ZarnoPageClose();
    ZarnoPageClose: function () {
        Module.zarnoPage.close();
    },

    // The pictures (WebResources.cpp).
    //
    // The size of the page's file for the resource, or -1 when it has none.
    // int ZarnoPageFileSize(const char* name);
    ZarnoPageFileSize: function (name) {
        return Module.zarnoPage.fileSize(UTF8ToString(name));
    },
    // Copies the page's file for the resource to `to`; the page lets go of its copy.
    // void ZarnoPageFileTake(const char* name, void* to);
    ZarnoPageFileTake: function (name, to) {
        const n = UTF8ToString(name);
        Module.zarnoPage.fileTake(n, HEAPU8.subarray(to, to + Module.zarnoPage.fileSize(n)));
    },
    // The size of the page's decoded picture for the resource into out[0..1], or -1 there when it has none.
    // void ZarnoPagePictureSize(const char* name, int* out);
    ZarnoPagePictureSize: function (name, out) {
        const size = Module.zarnoPage.pictureSize(UTF8ToString(name));
        HEAP32.set(size || [-1, -1], out >> 2);
    },
    // Writes the page's decoded picture for the resource into rows of `stride`
    // pixels from `to`, in the game's pixel format; the page lets go of it.
    // void ZarnoPagePictureTake(const char* name, void* to, int stride);
    ZarnoPagePictureTake: function (name, to, stride) {
        const n = UTF8ToString(name);
        const size = Module.zarnoPage.pictureSize(n);
        Module.zarnoPage.pictureTake(n, to && size ? new Uint32Array(HEAPU8.buffer, to, (size[1] - 1) * stride + size[0])
                                                   : null, stride);
    },
    // The size the page's list gives the picture drawn at 1 into out[0..1], or -1 there when it has none.
    // void ZarnoPageOriginalSize(const char* name, int* out);
    ZarnoPageOriginalSize: function (name, out) {
        HEAP32.set(Module.zarnoPage.originalSize(UTF8ToString(name)) || [-1, -1], out >> 2);
    },
    // The names of the page's pictures painted for `factor` (1: those drawn at
    // 1), each followed by a space, written into `to` (`room` bytes) when they
    // fit; their length in bytes.
    // int ZarnoPagePictureNames(int factor, char* to, int room);
    ZarnoPagePictureNames: function (factor, to, room) {
        // The build names its resources in ASCII: a byte a character.
        const names = Module.zarnoPage.pictureNames(factor).map((name) => name + " ").join("");
        if (names.length < room)
            for (let i = 0; i < names.length; ++i)
                HEAPU8[to + i] = names.charCodeAt(i);
        return names.length;
    },
    // Whether the page is still fetching or decoding the resource's file.
    // int ZarnoPageFilePending(const char* name);
    ZarnoPageFilePending: function (name) {
        return Module.zarnoPage.pending(UTF8ToString(name)) ? 1 : 0;
    },
});
