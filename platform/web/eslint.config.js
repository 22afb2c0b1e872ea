// The lint of the page's scripts: ESLint's recommended rules, each script
// with the globals of where it runs (the page's modules, page/*.js, as ES
// modules). ESLint and these modules come pinned from tools/lint/package.json
// and its lock file (the web tests' npm folder).
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
    // The service worker is a template the build fills (Site.cmake): its site's copy is what runs.
    { ignores: ["zarno-sw.js"] },
    js.configs.recommended,
    // A storage or a call the browser refuses is caught to go on without it, its error unread.
    { rules: { "no-unused-vars": ["error", { caughtErrors: "none" }] } },
    {
        files: ["page/*.js"],
        languageOptions: { sourceType: "module", globals: { ...globals.browser } },
    },
    {
        files: ["library.js"],
        languageOptions: {
            sourceType: "script",
            globals: { mergeInto: "readonly", LibraryManager: "readonly", Module: "readonly", UTF8ToString: "readonly",
                       HEAP32: "readonly", HEAPU8: "readonly" },
        },
    },
    {
        files: ["eslint.config.js"],
        languageOptions: { sourceType: "commonjs", globals: { ...globals.node } },
    },
];
