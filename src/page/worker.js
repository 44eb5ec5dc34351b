// The page's answers without a server: the study core in WebAssembly
// (core.cpp) builds the table of distances here, off the page's thread,
// telling its progress, then answers every request of the page as the
// server's JSON API would: { id, status, body } for { id, path }. The
// worker's address names the shape, "worker.js?8/3", the classic one
// without.
/* global Core */
importScripts("core.js");

const named = /^\?(\d+)\/(\d+)$/.exec(self.location.search);
const PIECES = named ? Number(named[1]) : 12;
const WINDOW = named ? Number(named[2]) : 6;
let core = null;

const ready = Core().then((module) => {
  core = module;
  const failed = core._core_build(PIECES, WINDOW);
  postMessage({ ready: failed === 0 });
});

const text = () => core.UTF8ToString(core._core_text());
const held = () => Array.from({ length: PIECES }, (_, i) => core._core_piece(i));
const refuse = (error) => ({ status: 400, body: { error } });

// A pattern parameter, placed in the core; a fault in the server's words.
function place(value, name) {
  if (value === null) return `${name} is missing`;
  const items = value.split(/[\s,]+/).filter((s) => s !== "");
  if (items.length !== PIECES) return `${name}: expected ${PIECES} numbers, got ${items.length}`;
  if (!items.every((item) => /^[+-]?\d+$/.test(item))) return `${name}: expected a number`;
  items.forEach((item, i) => core._core_place(i, Number(item)));
  return core._core_check() === 0 ? null : `${name}: ${text()}`;
}

function answer(path) {
  const url = new URL(path, "http://page/");
  const query = url.searchParams;
  const deepest = core._core_levels();
  if (url.pathname === "/api/shape") return { status: 200, body: { pieces: PIECES, window: WINDOW } };
  if (url.pathname === "/api/levels")
    return { status: 200, body: { levels: Array.from({ length: deepest + 1 }, (_, d) => core._core_level_size(d)) } };
  if (url.pathname === "/api/solve") {
    const fault = place(query.get("pattern"), "pattern");
    if (fault) return refuse(fault);
    const pattern = held();
    if (query.get("all") !== "1") {
      const distance = core._core_solve();
      return { status: 200, body: { pattern, distance, moves: text() } };
    }
    const count = core._core_shortest();
    const solutions = text().split("\n").slice(0, count);
    return { status: 200, body: { pattern, distance: solutions[0].length, count, solutions } };
  }
  if (url.pathname === "/api/random") {
    const level = query.has("level") ? Number(query.get("level")) : -1;
    if (!Number.isInteger(level) || level < -1 || level > deepest)
      return refuse(`level must be a number from 0 to ${deepest}`);
    const [high, low] = crypto.getRandomValues(new Uint32Array(2));
    const distance = core._core_random(level, high, low);
    return { status: 200, body: { patterns: [{ pattern: held(), distance, moves: text() }] } };
  }
  return { status: 404, body: { error: `no such path: "${url.pathname}"` } };
}

onmessage = async ({ data: { id, path } }) => {
  await ready;
  postMessage({ id, ...answer(path) });
};
