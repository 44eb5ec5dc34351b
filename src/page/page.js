// The page of the puzzle: twelve pieces in a row, move m reverses the six
// from position m on; or another shape of it, N pieces reversed W at a time.
// Served by `solver serve`, it plays the server's shape and asks the
// server's JSON API, which answers by its table or, for a shape too large
// for one, by search; as the static page (`make page`, its
// <html data-answers="worker">) it asks the same questions of the study core
// in a web worker, which builds the table first. The pattern lives in the
// address, "#1,2,3,..."; an address that names another shape than the
// page's own (the server's, or the classic one) says so first,
// "#8/3:1,2,...". So a link opens its pattern.
//
// History: a pattern set on purpose (a link, Set, Scramble, the solved
// pattern) is an entry of its own, so Back goes back to it; a move, by hand
// or by playback, replaces the current entry, so the address always holds
// the pattern on the board but a swipe or Back never undoes a single move.
// Undo and Redo do that.

const SVG = "http://www.w3.org/2000/svg";
const CLASSIC = { pieces: 12, window: 6 };
const inWorker = document.documentElement.dataset.answers === "worker";
// The shapes the page plays: a server answers 4 to 32 pieces; a tab holds
// the tables of twelve pieces at most.
const FEWEST_PIECES = 4;
const MOST_PIECES = inWorker ? 12 : 32;

// The server's shape and what answers it ("table" or "search"), or null
// where there is no server or it cannot be reached.
async function servedShape() {
  try {
    const response = await fetch("/api/shape", { headers: { Accept: "application/json" } });
    return response.ok ? await response.json() : null;
  } catch {
    return null;
  }
}
const SERVED = inWorker ? null : await servedShape();
// The shape an address that names none means.
const HOME = SERVED ? { pieces: SERVED.pieces, window: SERVED.window } : CLASSIC;

// The address's shape and the rest of it, or what is wrong with the shape.
function splitAddress(text) {
  const named = /^(\d+)\/(\d+):(.*)$/s.exec(text);
  if (!named) return { shape: HOME, rest: text };
  const shape = { pieces: Number(named[1]), window: Number(named[2]) };
  if (shape.pieces < FEWEST_PIECES || shape.pieces > MOST_PIECES)
    return { fault: `The page plays ${FEWEST_PIECES} to ${MOST_PIECES} pieces, not ${named[1]}.` };
  if (shape.window < 2 || shape.window >= shape.pieces)
    return { fault: `A move of ${shape.pieces} pieces reverses 2 to ${shape.pieces - 1} of them, not ${named[2]}.` };
  return { shape, rest: named[3] };
}

// The hash as text, or null for a broken escape.
function hashText() {
  try {
    return decodeURIComponent(location.hash.slice(1));
  } catch {
    return null;
  }
}

// The shape is the address's when the page opens; an address naming another
// one opens the page again.
const OPENED = splitAddress(hashText() ?? "");
const SHAPE = OPENED.shape ?? HOME;
const sameShape = (a, b) => a.pieces === b.pieces && a.window === b.window;
const CLASSIC_SHAPE = sameShape(SHAPE, CLASSIC);
const AT_HOME = sameShape(SHAPE, HOME);
// A shape without a table is answered by search: no levels, no list of
// every shortest string, and a solution can take a while.
const SEARCHED = AT_HOME && SERVED?.answers === "search";
const PIECES = SHAPE.pieces;
const WIDTH = SHAPE.window; // the pieces a move reverses
const MOVES = PIECES - WIDTH;
const SOLVED = Array.from({ length: PIECES }, (_, i) => i + 1);
const STEP = 100; // the width of a piece and its gap, in the drawing's units
const ROW_Y = 28; // the row's top
const LANE = 100; // how far a turning piece leaves the row, up or down
const HAND_MS = 420; // a move made by hand
// A row wraps once its pieces would be narrower than a finger (CSS px),
// though never below the twelve pieces a phone has always shown in one.
const NARROWEST_PIECE = 44;
const ROW_PIECES = 12;
// Wrapped rows: the distance from one's top to the next, which holds a lane
// for the bracket of a move and the turning pieces' paths.
const ROW_PITCH = 200;

const $ = (id) => document.getElementById(id);

const state = {
  pattern: SOLVED.slice(),
  undo: [],
  redo: [],
  solution: null, // { moves: "53", path: [pattern before each move, ..., solved] }
  all: null, // the pattern whose shortest strings are listed
  playing: null,
  asked: 0, // the newest distance request, so that a late answer is dropped
  offline: null, // the timer that asks again while the server cannot be reached
  reloading: false, // the address names another shape: the page opens again
  solving: null, // { pattern, started, timer } while a solution is asked for
  perRow: PIECES, // the pieces a row of the board holds
};

const reducedMotion = window.matchMedia("(prefers-reduced-motion: reduce)");

// --- patterns ---

// A move's character: 1 to 9, then a, b for moves 10 and 11, as the command
// line writes them; and the move of a character (upper case too), or 0.
const moveChar = (m) => (m <= 9 ? String(m) : String.fromCharCode(97 + m - 10));
function moveOf(c) {
  const lower = c.toLowerCase();
  const m = lower >= "1" && lower <= "9" ? Number(lower) : lower.charCodeAt(0) - 97 + 10;
  return c.length === 1 && m >= 1 && m <= MOVES ? m : 0;
}

// Play, undo and redo: p, u and r, or P, U and R where the letter is a
// move's; the capitals always.
const commandKey = (letter) => (moveOf(letter) ? letter.toUpperCase() : letter);
const PLAY_KEY = commandKey("p");
const UNDO_KEY = commandKey("u");
const REDO_KEY = commandKey("r");
const COMMAND_LETTERS = ["P", "U", "R"];

function applyMove(pattern, m) {
  const next = pattern.slice();
  for (let i = 0; i < WIDTH / 2; i++) {
    const t = next[m + i];
    next[m + i] = next[m + WIDTH - 1 - i];
    next[m + WIDTH - 1 - i] = t;
  }
  return next;
}

// Twelve numbers (the shape's pieces), each of 1 to 12 once and 1 first, or
// what is wrong, in plain words.
function readPattern(text) {
  const items = text.split(/[\s,]+/).filter((s) => s !== "");
  if (items.length !== PIECES)
    return { fault: `Type ${PIECES} numbers, one for each piece; that was ${items.length}.` };
  const pattern = [];
  const seen = new Set();
  for (const item of items) {
    if (!/^[+-]?\d+$/.test(item)) return { fault: `“${item}” is not a number.` };
    const v = Number(item);
    if (v < 1 || v > PIECES) return { fault: `There is no piece ${v}: the pieces are 1 to ${PIECES}.` };
    if (seen.has(v)) return { fault: `Piece ${v} is there twice; each piece goes in once.` };
    seen.add(v);
    pattern.push(v);
  }
  if (pattern[0] !== 1) return { fault: `The first piece must be 1, which no move reaches; it is ${pattern[0]}.` };
  return { pattern };
}

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
// Every request names the page's shape, which the server refuses unless it
// is the one it answers.
const shapeQuery = `pieces=${PIECES}&window=${WIDTH}`;
const patternParam = (p) => `${p.join(",")}&${shapeQuery}`;
const address = (p) => `#${AT_HOME ? "" : `${PIECES}/${WIDTH}:`}${p.join(",")}`;
const levelsPath = `/api/levels?${shapeQuery}`;

// The server is gone when a request cannot be sent at all; a reply with an
// error is the request's fault, or for a search (503) the time's.
class ServerGone extends Error {}
class Refused extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

const worker = { thread: null, ready: null, waiting: new Map(), next: 0 };

// The worker builds the table, its progress on the bar, then answers
// { id, path } with { id, status, body }, as the API would.
function startWorker() {
  $("building").hidden = false;
  worker.thread = new Worker(CLASSIC_SHAPE ? "worker.js" : `worker.js?${PIECES}/${WIDTH}`);
  // Another shape's levels are not known ahead: the bar only says it works.
  if (!CLASSIC_SHAPE) $("progress").removeAttribute("value");
  worker.ready = new Promise((resolve, reject) => {
    worker.thread.onmessage = ({ data }) => {
      if ("progress" in data) {
        if (CLASSIC_SHAPE) $("progress").value = data.progress;
      } else if ("ready" in data) {
        $("building").hidden = true;
        if (data.ready) resolve();
        else reject(new Error("there is not memory enough for the table"));
      } else {
        worker.waiting.get(data.id)(data);
        worker.waiting.delete(data.id);
      }
    };
    worker.thread.onerror = (event) => reject(new Error(event.message || "the page's worker failed"));
  });
}

async function askWorker(path) {
  await worker.ready;
  const reply = await new Promise((resolve) => {
    const id = worker.next++;
    worker.waiting.set(id, resolve);
    worker.thread.postMessage({ id, path });
  });
  if (reply.status !== 200) throw new Refused(reply.body.error, reply.status);
  return reply.body;
}

async function api(path) {
  if (inWorker) return askWorker(path);
  let response;
  try {
    response = await fetch(path, { headers: { Accept: "application/json" } });
  } catch {
    throw new ServerGone("The server cannot be reached.");
  }
  const body = await response.json().catch(() => ({}));
  if (!response.ok) throw new Refused(body.error || response.statusText, response.status);
  serverBack();
  return body;
}

// --- messages ---

function say(text) {
  $("message").textContent = text;
}

// While the server cannot be reached the page says so, shows no distance,
// and asks again every two seconds; the first answer puts everything back.
function serverGone() {
  say("The server cannot be reached. The moves still work; distances and solutions come back with it.");
  $("distance").textContent = "distance unknown";
  delete $("distance").dataset.distance;
  $("solved").hidden = true;
  drawChart(null);
  if (state.offline) return;
  state.offline = setInterval(() => {
    api("/api/shape")
      .then(() => {
        showDistance();
        if (!SEARCHED) loadLevels();
      })
      .catch(() => {});
  }, 2000);
}

function serverBack() {
  if (!state.offline) return;
  clearInterval(state.offline);
  state.offline = null;
  say("");
}

function fail(error, where) {
  if (error instanceof ServerGone) serverGone();
  else if (error.status === 503) where.textContent = `No answer: ${error.message}.`;
  else where.textContent = `The server refused: ${error.message}.`;
}

// --- drawing ---

const pieceOf = []; // by value: its <g>
const windowOf = []; // by move: its bracket
const buttonOf = []; // by move: its button

// The rows the board wraps into at its width: one, unless its pieces would
// be narrower than a finger; then as many as that takes, of equal length.
function rowLength() {
  const width = $("pieces").getBoundingClientRect().width;
  const fits = Math.max(ROW_PIECES, Math.floor(width / NARROWEST_PIECE));
  return Math.ceil(PIECES / Math.ceil(PIECES / fits));
}

const wrapped = () => state.perRow < PIECES;
const pieceX = (position) => 10 + (position % state.perRow) * STEP;
const rowTop = (position) => ROW_Y + Math.floor(position / state.perRow) * ROW_PITCH;
// Wrapped, a turning piece keeps to the gap between its row and the next.
const lane = () => (wrapped() ? ROW_PITCH / 2 - 2 : LANE);

const place = (position, dy = 0) => `translate(${pieceX(position)}px, ${rowTop(position) + dy}px)`;

function element(name, attributes, text) {
  const e = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, String(value));
  if (text !== undefined) e.textContent = text;
  return e;
}

// The bracket of move m: one row a move under a row of pieces; on wrapped
// rows, in the lane under each row it touches, shown only while it is the
// next move of a solution, turning, or pointed at.
function bracket(m) {
  const g = element("g", { class: "window", "aria-hidden": "true" });
  g.dataset.move = String(m);
  const last = m + WIDTH - 1;
  for (let from = m; from <= last; ) {
    const to = wrapped() ? Math.min(last, from - (from % state.perRow) + state.perRow - 1) : last;
    const y = wrapped() ? rowTop(from) + 94 + 30 : 144 + (m - 1) * 28;
    const left = pieceX(from) + 6;
    const right = pieceX(to) + 84;
    const d = `M ${left} ${y - (from === m ? 10 : 0)} V ${y} H ${right} V ${y - (to === last ? 10 : 0)}`;
    g.append(element("rect", { class: "hit", x: left - 40, y: y - 14, width: right - left + 40, height: 26 }));
    g.append(element("path", { d }));
    if (from === m) g.append(element("text", { x: left - 20, y: y + 8 }, moveChar(m)));
    from = to + 1;
  }
  g.addEventListener("click", () => userMove(m));
  return g;
}

// The buttons, the moves' one control each, once.
function buildMoveButtons() {
  for (let m = 1; m <= MOVES; m++) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "move-button";
    button.dataset.move = String(m);
    button.textContent = moveChar(m);
    button.setAttribute("aria-label", `move ${moveChar(m)}`);
    button.title = `Move ${moveChar(m)}: reverse positions ${m} to ${m + WIDTH - 1}`;
    button.addEventListener("click", () => userMove(m));
    // Pointed at, its bracket shows where a wrapped board hides it.
    for (const [event, on] of [
      ["pointerenter", true],
      ["pointerleave", false],
      ["focus", true],
      ["blur", false],
    ])
      button.addEventListener(event, () => windowOf[m]?.classList.toggle("pointed", on));
    $("move-buttons").append(button);
    buttonOf[m] = button;
  }
}

// The drawing for the board's width: its rows, the brackets first, under
// the pieces that pass over them, then the pieces.
function buildBoard() {
  const svg = $("pieces");
  for (const a of document.getAnimations()) a.finish();
  state.perRow = rowLength();
  const rows = Math.ceil(PIECES / state.perRow);
  const height = wrapped() ? (rows - 1) * ROW_PITCH + 94 + 2 * LANE + 8 : 218 + MOVES * 28;
  svg.setAttribute("viewBox", `6 -76 ${state.perRow * STEP + 2} ${height}`);
  svg.classList.toggle("wrapped", wrapped());
  // Wrapped, the brackets are only pictures.
  $("bracket-words").hidden = wrapped();
  svg.replaceChildren();
  for (let m = 1; m <= MOVES; m++) {
    windowOf[m] = bracket(m);
    svg.append(windowOf[m]);
  }
  svg.append(element("text", { class: "fixed-label", x: pieceX(0) + 47, y: 18 }, "fixed"));
  for (let v = 1; v <= PIECES; v++) {
    if (!pieceOf[v]) {
      const g = element("g", { class: v === 1 ? "piece fixed" : "piece", role: "img" });
      g.dataset.piece = String(v);
      g.dataset.value = String(v);
      g.append(element("rect", { width: 94, height: 94, rx: 12 }), element("text", { x: 47, y: 49 }, String(v)));
      pieceOf[v] = g;
    }
    svg.append(pieceOf[v]);
  }
}

// A new width may wrap the row otherwise.
function fitBoard() {
  if (rowLength() === state.perRow) return;
  buildBoard();
  drawPieces();
  drawSolution();
}

// The pieces in board order in the document too, so that what reads the
// document reads the row as it stands.
function drawPieces() {
  const svg = $("pieces");
  state.pattern.forEach((v, position) => {
    const g = pieceOf[v];
    g.dataset.position = String(position);
    g.setAttribute("aria-label", `piece ${v}${position === 0 ? ", fixed" : ""}`);
    g.style.transform = place(position);
    svg.append(g);
  });
  $("pattern-text").textContent = state.pattern.join(" ");
}

// How long a move takes: by hand, or one step of the playback at its speed.
function moveMs() {
  return state.playing ? Math.round(Number($("speed").value) * 0.7) : HAND_MS;
}

// Move m from the pattern before: its pieces light up with their bracket
// and button, and turn one pair at a time, outermost first, each piece of a
// pair leaving the row on its own side (rightward above, leftward below) and
// coming back at its new place, so that no piece ever covers another.
function animateMove(before, m) {
  for (const a of document.getAnimations()) a.finish();
  const turning = before.slice(m, m + WIDTH).map((v) => pieceOf[v]);
  const lit = [...turning, windowOf[m], buttonOf[m]];
  lit.forEach((e) => e.classList.add("turning"));
  const done = () => lit.forEach((e) => e.classList.remove("turning"));
  if (reducedMotion.matches) {
    setTimeout(done, 300);
    return;
  }
  const pair = moveMs() / (WIDTH / 2);
  const moving = [];
  for (let i = 0; i < WIDTH / 2; i++) {
    const left = m + i;
    const right = m + WIDTH - 1 - i;
    for (const [from, to, dy] of [
      [left, right, -lane()],
      [right, left, lane()],
    ]) {
      const g = pieceOf[before[from]];
      // A pair on two rows of a wrapped board would cross in the one gap
      // between them, over the pieces there: it fades out and in instead.
      const frames =
        rowTop(left) === rowTop(right)
          ? [
              { transform: place(from), offset: 0 },
              { transform: place(from, dy), offset: 0.25 },
              { transform: place(to, dy), offset: 0.75 },
              { transform: place(to), offset: 1 },
            ]
          : [
              { transform: place(from), opacity: 1, offset: 0 },
              { transform: place(from), opacity: 0, offset: 0.4 },
              { transform: place(to), opacity: 0, offset: 0.6 },
              { transform: place(to), opacity: 1, offset: 1 },
            ];
      moving.push(g.animate(frames, { duration: pair, delay: i * pair, fill: "backwards", easing: "ease-in-out" }));
    }
  }
  Promise.all(moving.map((a) => a.finished)).then(done, done);
}

function drawSolution() {
  const box = $("solution");
  if (state.solving && !same(state.solving.pattern, state.pattern)) stopSolving();
  box.replaceChildren();
  const s = state.solution;
  const at = s ? s.path.findIndex((p) => same(p, state.pattern)) : -1;
  const next = at >= 0 && at < s.moves.length ? moveOf(s.moves[at]) : 0;
  for (let m = 1; m <= MOVES; m++) {
    windowOf[m].classList.toggle("hint", m === next);
    buttonOf[m].classList.toggle("hint", m === next);
  }
  if (!s || at < 0) {
    state.solution = null;
    stopPlaying();
  } else {
    [...s.moves].forEach((digit, i) => {
      const span = document.createElement("span");
      span.textContent = digit;
      if (i < at) span.className = "done";
      if (i === at) span.className = "next";
      box.append(span);
    });
    if (s.moves.length === 0) box.textContent = "already solved";
  }
  const none = !state.solution;
  $("start").disabled = none || at <= 0;
  $("back").disabled = none || at <= 0;
  $("forward").disabled = none || at >= s.moves.length;
  $("end").disabled = none || at >= s.moves.length;
  $("play").disabled = none || at >= s.moves.length;
  $("play").textContent = state.playing ? "Pause" : "Play";
  $("undo").disabled = state.undo.length === 0;
  $("redo").disabled = state.redo.length === 0;
}

let levelSizes = null;

function drawChart(current) {
  const svg = $("levels");
  if (!levelSizes) return;
  svg.replaceChildren();
  // Wider for a deeper shape, so that its bars keep their size where the
  // page has the room.
  const width = Math.max(640, 24 + levelSizes.length * 39);
  svg.setAttribute("viewBox", `0 0 ${width} 220`);
  if (width > 640) svg.style.maxWidth = `${(40 * width) / 640}rem`;
  const most = Math.log10(Math.max(...levelSizes)) + 1;
  levelSizes.forEach((size, d) => {
    const h = Math.max(2, ((Math.log10(size) + 1) / most) * 160);
    const x = 12 + d * 39;
    const rect = element("rect", { x, y: 185 - h, width: 30, height: h });
    rect.dataset.level = String(d);
    if (d === current) rect.setAttribute("class", "current");
    rect.append(element("title", {}, `${size} patterns ${d} moves from solved`));
    svg.append(rect, element("text", { x: x + 15, y: 204 }, String(d)));
  });
  const caption = current === null ? "patterns at each distance (log scale)" : "patterns at each distance (log scale); this pattern's marked";
  svg.append(element("text", { x: 320, y: 14 }, caption));
}

// --- state changes ---

function drawDistance(d) {
  $("distance").textContent = `${d} ${d === 1 ? "move" : "moves"} from solved`;
  $("distance").dataset.distance = String(d);
  $("solved").hidden = d !== 0;
  drawChart(d);
}

// The distance a solution on the board tells: the rest of a shortest
// string is a shortest one too. Or -1.
function knownDistance() {
  if (same(state.pattern, SOLVED)) return 0;
  const s = state.solution;
  const at = s ? s.path.findIndex((p) => same(p, state.pattern)) : -1;
  return at < 0 ? -1 : s.moves.length - at;
}

async function showDistance() {
  const asked = ++state.asked;
  // A search is asked for only by Solve, since one can take the server's
  // time limit; meanwhile the distance is what a solution tells.
  if (SEARCHED) {
    const d = knownDistance();
    if (d >= 0) drawDistance(d);
    else {
      $("distance").textContent = "Distance not known: Solve searches for it.";
      delete $("distance").dataset.distance;
      $("solved").hidden = true;
    }
    return;
  }
  try {
    const answer = await api(`/api/solve?pattern=${patternParam(state.pattern)}`);
    if (asked === state.asked) drawDistance(answer.distance);
  } catch (error) {
    if (asked === state.asked) fail(error, $("distance"));
  }
}

// Every change of the pattern goes through here. A move replaces the
// address; a pattern set on purpose adds an entry to the history.
function setPattern(pattern, { record = true, url = "push", move = 0 } = {}) {
  const before = state.pattern;
  if (record && !same(pattern, before)) {
    state.undo.push(before);
    state.redo = [];
  }
  state.pattern = pattern;
  drawPieces();
  if (move) animateMove(before, move);
  drawSolution();
  if (state.all && !same(state.all, pattern)) clearAll();
  if (url === "push") history.pushState(null, "", address(pattern));
  if (url === "replace") history.replaceState(null, "", address(pattern));
  showDistance();
}

// The one move between two patterns, or 0.
function moveBetween(a, b) {
  for (let m = 1; m <= MOVES; m++) if (same(applyMove(a, m), b)) return m;
  return 0;
}

function userMove(m) {
  setPattern(applyMove(state.pattern, m), { url: "replace", move: m });
}

function goTo(pattern) {
  setPattern(pattern, { url: "replace", move: moveBetween(state.pattern, pattern) });
}

function step(forward) {
  const s = state.solution;
  if (!s) return;
  const at = s.path.findIndex((p) => same(p, state.pattern));
  if (forward && at < s.moves.length) goTo(s.path[at + 1]);
  if (!forward && at > 0) goTo(s.path[at - 1]);
}

function jump(toEnd) {
  const s = state.solution;
  if (!s) return;
  stopPlaying();
  setPattern(s.path[toEnd ? s.path.length - 1 : 0], { url: "replace" });
}

function stopPlaying() {
  if (state.playing) clearInterval(state.playing);
  state.playing = null;
}

function togglePlay() {
  if (state.playing) {
    stopPlaying();
  } else if (state.solution) {
    state.playing = setInterval(() => {
      const s = state.solution;
      if (!s || same(state.pattern, s.path[s.path.length - 1])) stopPlaying();
      else step(true);
      drawSolution();
    }, Number($("speed").value));
  }
  drawSolution();
}

function loadSolution(moves) {
  const path = [state.pattern];
  for (const c of moves) path.push(applyMove(path[path.length - 1], moveOf(c)));
  stopPlaying();
  state.solution = { moves, path };
  drawSolution();
}

// While a solution is asked for, and it takes a moment (a search), the
// page says it is searching, and for how long so far.
function stopSolving() {
  if (!state.solving) return;
  clearInterval(state.solving.timer);
  state.solving = null;
  $("solve").removeAttribute("aria-busy");
  $("search-time").hidden = true;
}

function showSearching() {
  const seconds = (performance.now() - state.solving.started) / 1000;
  if (seconds < 0.2) return;
  $("search-time").hidden = false;
  $("search-time").textContent = `searching… ${seconds.toFixed(1)} s`;
}

async function solve() {
  const asked = state.pattern;
  if (state.solving && same(state.solving.pattern, asked)) return;
  stopSolving();
  const solving = { pattern: asked, started: performance.now(), timer: setInterval(() => showSearching(), 100) };
  state.solving = solving;
  $("solve").setAttribute("aria-busy", "true");
  try {
    const answer = await api(`/api/solve?pattern=${patternParam(asked)}`);
    if (state.solving !== solving) return;
    stopSolving();
    if (!same(asked, state.pattern)) return;
    loadSolution(answer.moves);
    if (SEARCHED) showDistance();
  } catch (error) {
    if (state.solving !== solving) return;
    stopSolving();
    if (same(asked, state.pattern)) fail(error, $("solution"));
  }
}

// Digits in groups of three, for reading.
const grouped = (moves) => moves.match(/.{1,3}/g)?.join(" ") ?? "";

function clearAll() {
  state.all = null;
  $("all-count").textContent = "";
  $("all-list").replaceChildren();
  $("all-box").hidden = true;
}

async function allShortest() {
  const asked = state.pattern;
  try {
    const answer = await api(`/api/solve?pattern=${patternParam(asked)}&all=1`);
    if (!same(asked, state.pattern)) return;
    const plural = answer.count === 1 ? "string" : "strings";
    $("all-count").textContent = `${answer.count} shortest ${plural} of ${answer.distance} moves`;
    state.all = asked;
    $("all-list").replaceChildren(
      ...answer.solutions.map((moves) => {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.className = "string";
        button.dataset.moves = moves;
        button.textContent = moves ? grouped(moves) : "(none: solved)";
        button.title = "Play this string";
        button.addEventListener("click", () => loadSolution(moves));
        item.append(button);
        return item;
      }),
    );
    $("all-box").hidden = false;
  } catch (error) {
    fail(error, $("all-count"));
  }
}

// At a distance where the table knows them; without one, uniform from
// every pattern the moves reach, drawn without its answer, which would be a
// search.
async function scramble() {
  const level = $("scramble-level").value;
  try {
    const how = SEARCHED ? "answers=0" : level === "" ? "" : `level=${level}`;
    const answer = await api(`/api/random?${[how, shapeQuery].filter((q) => q !== "").join("&")}`);
    state.solution = null;
    setPattern(answer.patterns[0].pattern);
  } catch (error) {
    fail(error, $("distance"));
  }
}

// The pattern the address holds: { pattern } or { fault }, in plain words.
function fromAddress() {
  const text = hashText();
  if (text === null) return { fault: "The address holds a broken escape (a % not followed by a character's code)." };
  const split = splitAddress(text);
  if (split.fault) return { fault: `The address names no shape the page plays. ${split.fault}` };
  if (split.shape.pieces !== PIECES || split.shape.window !== WIDTH) return { shape: split.shape };
  if (split.rest === "") return { pattern: SOLVED.slice() };
  const read = readPattern(split.rest);
  return read.pattern ? read : { fault: `The address holds no pattern. ${read.fault}` };
}

// A hash changed by hand or by Back: its pattern, or a message and the board
// as it was.
function followAddress() {
  if (location.hash === address(state.pattern)) return;
  const read = fromAddress();
  if (read.shape) {
    // Once, though a changed hash is both a popstate and a hashchange.
    if (!state.reloading) location.reload();
    state.reloading = true;
  } else if (read.pattern) {
    say("");
    setPattern(read.pattern, { url: false });
  } else {
    say(`${read.fault} The board stays as it was.`);
  }
}

// --- wiring ---

// The distances a scramble can ask for, 1 to the deepest level.
function fillScramble(deepest) {
  const select = $("scramble-level");
  select.replaceChildren(select.options[0]);
  for (let d = 1; d <= deepest; d++) {
    const option = document.createElement("option");
    option.value = String(d);
    option.textContent = `${d} ${d === 1 ? "move" : "moves"} from solved`;
    select.append(option);
  }
  select.value = String(Math.min(7, deepest));
}

// The words that name the shape, for another shape than the classic one,
// and the keys of play, undo and redo.
function nameShape() {
  for (const [name, key] of [
    ["play", PLAY_KEY],
    ["undo", UNDO_KEY],
    ["redo", REDO_KEY],
  ]) {
    for (const kbd of document.querySelectorAll(`.${name}-key`)) kbd.textContent = key;
    $(name).title = `${$(name).title.replace(/ \(.*\)$/, "")} (${key})`;
  }
  if (CLASSIC_SHAPE) return;
  const name = `${PIECES} pieces, reversed ${WIDTH} at a time`;
  document.title = name;
  $("shape-name").textContent = name;
  $("window-words").textContent = String(WIDTH);
  for (const key of document.querySelectorAll(".last-move-key")) key.textContent = moveChar(MOVES);
  $("pattern-input").placeholder = SOLVED.join(" ");
}

// What a shape answered by search has not (nor its level chart, which is
// shown only once levels come): a scramble at a distance, every shortest
// string.
function leaveOutTables() {
  if (!SEARCHED) return;
  $("all-row").hidden = true;
  $("scramble-level").hidden = true;
  $("scramble-level-label").hidden = true;
  $("scramble").textContent = "Scramble: any pattern";
}

function start() {
  if (inWorker) startWorker();
  nameShape();
  leaveOutTables();
  buildMoveButtons();
  buildBoard();
  fillScramble(CLASSIC_SHAPE ? 15 : 1);
  $("shape-pieces").value = String(PIECES);
  $("shape-pieces").max = String(MOST_PIECES);
  $("shape-window").value = String(WIDTH);
  $("shape-window").max = String(MOST_PIECES - 1);
  window.addEventListener("resize", fitBoard);
  $("shape-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const pieces = Number($("shape-pieces").value);
    const width = Number($("shape-window").value);
    const named = splitAddress(`${pieces}/${width}:`);
    $("shape-error").textContent = named.fault || "";
    if (named.fault) return;
    location.hash = sameShape({ pieces, window: width }, HOME) ? "" : `${pieces}/${width}:`;
  });

  $("undo").addEventListener("click", () => {
    if (state.undo.length === 0) return;
    state.redo.push(state.pattern);
    const back = state.undo.pop();
    setPattern(back, { record: false, url: "replace", move: moveBetween(state.pattern, back) });
  });
  $("redo").addEventListener("click", () => {
    if (state.redo.length === 0) return;
    state.undo.push(state.pattern);
    const again = state.redo.pop();
    setPattern(again, { record: false, url: "replace", move: moveBetween(state.pattern, again) });
  });
  $("reset").addEventListener("click", () => setPattern(SOLVED.slice()));
  $("scramble").addEventListener("click", scramble);
  $("solve").addEventListener("click", solve);
  $("all").addEventListener("click", allShortest);
  $("forward").addEventListener("click", () => step(true));
  $("back").addEventListener("click", () => step(false));
  $("start").addEventListener("click", () => jump(false));
  $("end").addEventListener("click", () => jump(true));
  $("play").addEventListener("click", togglePlay);
  $("speed").addEventListener("change", () => {
    // A playback going on takes the new speed at once.
    if (state.playing) {
      togglePlay();
      togglePlay();
    }
  });
  $("set-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const read = readPattern($("pattern-input").value);
    $("set-error").textContent = read.fault || "";
    if (read.pattern) setPattern(read.pattern);
  });

  document.addEventListener("keydown", (event) => {
    if (event.target.closest("input, select, textarea") || event.ctrlKey || event.metaKey || event.altKey) return;
    const key = event.key;
    if (moveOf(key) && !COMMAND_LETTERS.includes(key)) userMove(moveOf(key));
    else if (key === "ArrowRight") step(true);
    else if (key === "ArrowLeft") step(false);
    else if (key === "Home" && state.solution) jump(false);
    else if (key === "End" && state.solution) jump(true);
    else if (key === PLAY_KEY || key === "P") togglePlay();
    else if (key === UNDO_KEY || key === "U") $("undo").click();
    else if (key === REDO_KEY || key === "R") $("redo").click();
    else return;
    event.preventDefault();
  });

  window.addEventListener("popstate", followAddress);
  window.addEventListener("hashchange", followAddress);

  const first = fromAddress();
  if (first.fault) say(`${first.fault} Showing the solved pattern.`);
  state.pattern = first.pattern || SOLVED.slice();
  history.replaceState(null, "", address(state.pattern));
  drawPieces();
  drawSolution();
  if (SEARCHED) showDistance();
  else loadLevels();
}

// The level chart and the distances a scramble can ask for, then the
// pattern's distance, which the chart marks.
function loadLevels() {
  api(levelsPath)
    .then((answer) => {
      levelSizes = answer.levels;
      // Shown once there are levels to show.
      $("levels-box").hidden = false;
      if (!CLASSIC_SHAPE) fillScramble(levelSizes.length - 1);
      showDistance();
    })
    .catch((error) => fail(error, $("distance")));
}

start();
