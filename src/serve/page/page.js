// The page of the puzzle: twelve pieces in a row, move m reverses the six
// from position m on. Every answer comes from the server's JSON API; the
// pattern lives in the address, so a link opens it and back goes back.

const SVG = "http://www.w3.org/2000/svg";
const PIECES = 12;
const MOVES = 6;
const SOLVED = Array.from({ length: PIECES }, (_, i) => i + 1);
const STEP = 100; // the width of a piece and its gap, in the drawing's units
const PLAY_MS = 650;

const $ = (id) => document.getElementById(id);

const state = {
  pattern: SOLVED.slice(),
  undo: [],
  redo: [],
  solution: null, // { moves: "53", path: [pattern before each move, ..., solved] }
  playing: null,
  asked: 0, // the newest distance request, so that a late answer is dropped
};

// --- patterns ---

function applyMove(pattern, m) {
  const next = pattern.slice();
  for (let i = 0; i < 3; i++) {
    const t = next[m + i];
    next[m + i] = next[m + 5 - i];
    next[m + 5 - i] = t;
  }
  return next;
}

// Twelve numbers, each of 1 to 12 once and 1 first, or the reason why not,
// in the words of the command line.
function readPattern(text) {
  const items = text.split(/[\s,]+/).filter((s) => s !== "");
  if (items.length !== PIECES) return { fault: `expected 12 numbers, got ${items.length}` };
  const pattern = [];
  const seen = new Map();
  for (let i = 0; i < items.length; i++) {
    if (!/^[+-]?\d+$/.test(items[i])) return { fault: `expected a number, got "${items[i]}"` };
    const v = Number(items[i]);
    if (v < 1 || v > PIECES) return { fault: `not a pattern: A[${i}]=${v} is outside 1 to 12` };
    if (seen.has(v)) return { fault: `not a pattern: ${v} is at both A[${seen.get(v)}] and A[${i}]` };
    seen.set(v, i);
    pattern.push(v);
  }
  if (pattern[0] !== 1) return { fault: `not a pattern that moves can reach: A[0] must be 1, not ${pattern[0]}` };
  return { pattern };
}

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
const patternParam = (p) => p.join(",");

async function api(path) {
  const response = await fetch(path, { headers: { Accept: "application/json" } });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || response.statusText);
  return body;
}

// --- drawing ---

const pieceAt = []; // by value: its <g>

function pieceX(position) {
  return 10 + position * STEP;
}

function buildBoard() {
  const svg = $("pieces");
  for (let v = 1; v <= PIECES; v++) {
    const g = document.createElementNS(SVG, "g");
    g.setAttribute("class", v === 1 ? "piece fixed" : "piece");
    g.dataset.value = String(v);
    const rect = document.createElementNS(SVG, "rect");
    rect.setAttribute("width", "90");
    rect.setAttribute("height", "90");
    rect.setAttribute("rx", "12");
    const text = document.createElementNS(SVG, "text");
    text.setAttribute("x", "45");
    text.setAttribute("y", "47");
    text.textContent = String(v);
    g.append(rect, text);
    svg.append(g);
    pieceAt[v] = g;
  }
  const fixed = document.createElementNS(SVG, "text");
  fixed.setAttribute("class", "fixed-label");
  fixed.setAttribute("x", String(pieceX(0) + 45));
  fixed.setAttribute("y", "18");
  fixed.textContent = "fixed";
  svg.append(fixed);
  for (let m = 1; m <= MOVES; m++) {
    const y = 144 + (m - 1) * 28;
    const left = pieceX(m) + 6;
    const right = pieceX(m + 5) + 84;
    const g = document.createElementNS(SVG, "g");
    g.setAttribute("class", "window");
    g.setAttribute("tabindex", "0");
    g.setAttribute("role", "button");
    g.setAttribute("aria-label", `Move ${m}: reverse positions ${m} to ${m + 5}`);
    g.dataset.move = String(m);
    const hit = document.createElementNS(SVG, "rect");
    hit.setAttribute("class", "hit");
    hit.setAttribute("x", String(left - 40));
    hit.setAttribute("y", String(y - 14));
    hit.setAttribute("width", String(right - left + 40));
    hit.setAttribute("height", "26");
    const path = document.createElementNS(SVG, "path");
    path.setAttribute("d", `M ${left} ${y - 10} V ${y} H ${right} V ${y - 10}`);
    const label = document.createElementNS(SVG, "text");
    label.setAttribute("x", String(left - 20));
    label.setAttribute("y", String(y + 8));
    label.textContent = String(m);
    g.append(hit, path, label);
    g.addEventListener("click", () => userMove(m));
    g.addEventListener("keydown", (event) => {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        event.stopPropagation();
        userMove(m);
      }
    });
    svg.append(g);
    // The same move as a button, large enough for a finger at a phone's width.
    const button = document.createElement("button");
    button.type = "button";
    button.className = "move-button";
    button.dataset.move = String(m);
    button.textContent = String(m);
    button.title = `Move ${m}: reverse positions ${m} to ${m + 5}`;
    button.setAttribute("aria-label", button.title);
    button.addEventListener("click", () => userMove(m));
    $("move-buttons").append(button);
  }
}

function drawPieces() {
  state.pattern.forEach((v, position) => {
    const g = pieceAt[v];
    g.dataset.position = String(position);
    g.style.transform = `translate(${pieceX(position)}px, 28px)`;
  });
  $("pattern-text").textContent = state.pattern.join(" ");
}

function drawSolution() {
  const box = $("solution");
  box.replaceChildren();
  const s = state.solution;
  const at = s ? s.path.findIndex((p) => same(p, state.pattern)) : -1;
  const next = at >= 0 && at < s.moves.length ? Number(s.moves[at]) : 0;
  document
    .querySelectorAll(".window, .move-button")
    .forEach((w) => w.classList.toggle("hint", Number(w.dataset.move) === next));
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
  $("back").disabled = !state.solution || at <= 0;
  $("forward").disabled = !state.solution || at >= s.moves.length;
  $("play").disabled = !state.solution || at >= s.moves.length;
  $("play").textContent = state.playing ? "Pause" : "Play";
  $("undo").disabled = state.undo.length === 0;
  $("redo").disabled = state.redo.length === 0;
}

let levelSizes = null;

function drawChart(current) {
  const svg = $("levels");
  if (!levelSizes) return;
  svg.replaceChildren();
  const most = Math.log10(Math.max(...levelSizes)) + 1;
  levelSizes.forEach((size, d) => {
    const h = Math.max(2, ((Math.log10(size) + 1) / most) * 160);
    const x = 12 + d * 39;
    const rect = document.createElementNS(SVG, "rect");
    rect.setAttribute("x", String(x));
    rect.setAttribute("y", String(185 - h));
    rect.setAttribute("width", "30");
    rect.setAttribute("height", String(h));
    rect.dataset.level = String(d);
    if (d === current) rect.setAttribute("class", "current");
    const title = document.createElementNS(SVG, "title");
    title.textContent = `${size} patterns ${d} moves from solved`;
    rect.append(title);
    const label = document.createElementNS(SVG, "text");
    label.setAttribute("x", String(x + 15));
    label.setAttribute("y", "204");
    label.textContent = String(d);
    svg.append(rect, label);
  });
  const caption = document.createElementNS(SVG, "text");
  caption.setAttribute("x", "320");
  caption.setAttribute("y", "14");
  caption.textContent = "patterns at each distance (log scale); this pattern's marked";
  svg.append(caption);
}

// --- state changes ---

async function showDistance() {
  const asked = ++state.asked;
  try {
    const answer = await api(`/api/solve?pattern=${patternParam(state.pattern)}`);
    if (asked !== state.asked) return;
    const d = answer.distance;
    $("distance").textContent = `${d} ${d === 1 ? "move" : "moves"} from solved`;
    $("distance").dataset.distance = String(d);
    $("solved").hidden = d !== 0;
    drawChart(d);
  } catch (error) {
    if (asked === state.asked) $("distance").textContent = `no answer: ${error.message}`;
  }
}

// Every change of the pattern goes through here.
function setPattern(pattern, { record = true, url = true } = {}) {
  if (record && !same(pattern, state.pattern)) {
    state.undo.push(state.pattern);
    state.redo = [];
  }
  state.pattern = pattern;
  drawPieces();
  drawSolution();
  if (url) history.pushState(null, "", `#${patternParam(pattern)}`);
  showDistance();
}

function userMove(m) {
  setPattern(applyMove(state.pattern, m));
}

function step(forward) {
  const s = state.solution;
  if (!s) return;
  const at = s.path.findIndex((p) => same(p, state.pattern));
  if (forward && at < s.moves.length) setPattern(s.path[at + 1]);
  if (!forward && at > 0) setPattern(s.path[at - 1]);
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
    }, PLAY_MS);
  }
  drawSolution();
}

async function solve() {
  try {
    const answer = await api(`/api/solve?pattern=${patternParam(state.pattern)}`);
    const path = [state.pattern];
    for (const digit of answer.moves) path.push(applyMove(path[path.length - 1], Number(digit)));
    state.solution = { moves: answer.moves, path };
    drawSolution();
  } catch (error) {
    $("solution").textContent = `no answer: ${error.message}`;
  }
}

async function allShortest() {
  try {
    const answer = await api(`/api/solve?pattern=${patternParam(state.pattern)}&all=1`);
    const plural = answer.count === 1 ? "string" : "strings";
    $("all-count").textContent = `${answer.count} shortest ${plural} of ${answer.distance} moves`;
    const list = $("all-list");
    list.replaceChildren(
      ...answer.solutions.map((moves) => {
        const item = document.createElement("li");
        item.textContent = moves || "(none: solved)";
        return item;
      }),
    );
  } catch (error) {
    $("all-count").textContent = `no answer: ${error.message}`;
  }
}

async function scramble() {
  const level = $("scramble-level").value;
  try {
    const answer = await api(level === "" ? "/api/random" : `/api/random?level=${level}`);
    state.solution = null;
    setPattern(answer.patterns[0].pattern);
  } catch (error) {
    $("distance").textContent = `no pattern: ${error.message}`;
  }
}

function fromAddress() {
  const text = decodeURIComponent(location.hash.slice(1));
  if (text === "") return SOLVED.slice();
  const read = readPattern(text);
  return read.pattern || null;
}

// --- wiring ---

function start() {
  buildBoard();
  for (let d = 1; d <= 15; d++) {
    const option = document.createElement("option");
    option.value = String(d);
    option.textContent = `${d} ${d === 1 ? "move" : "moves"} from solved`;
    $("scramble-level").append(option);
  }
  $("scramble-level").value = "7";

  $("undo").addEventListener("click", () => {
    if (state.undo.length === 0) return;
    state.redo.push(state.pattern);
    setPattern(state.undo.pop(), { record: false });
  });
  $("redo").addEventListener("click", () => {
    if (state.redo.length === 0) return;
    state.undo.push(state.pattern);
    setPattern(state.redo.pop(), { record: false });
  });
  $("reset").addEventListener("click", () => setPattern(SOLVED.slice()));
  $("scramble").addEventListener("click", scramble);
  $("solve").addEventListener("click", solve);
  $("all").addEventListener("click", allShortest);
  $("forward").addEventListener("click", () => step(true));
  $("back").addEventListener("click", () => step(false));
  $("play").addEventListener("click", togglePlay);
  $("set-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const read = readPattern($("pattern-input").value);
    $("set-error").textContent = read.fault || "";
    if (read.pattern) setPattern(read.pattern);
  });

  document.addEventListener("keydown", (event) => {
    if (event.target.closest("input, select, textarea") || event.ctrlKey || event.metaKey || event.altKey) return;
    const key = event.key;
    if (key >= "1" && key <= "6") userMove(Number(key));
    else if (key === "ArrowRight") step(true);
    else if (key === "ArrowLeft") step(false);
    else if (key === "p") togglePlay();
    else if (key === "u") $("undo").click();
    else if (key === "r") $("redo").click();
    else return;
    event.preventDefault();
  });

  window.addEventListener("popstate", () => {
    const pattern = fromAddress();
    if (pattern) setPattern(pattern, { url: false });
  });

  const first = fromAddress();
  if (!first) $("set-error").textContent = "the address holds no pattern; showing the solved one";
  state.pattern = first || SOLVED.slice();
  history.replaceState(null, "", `#${patternParam(state.pattern)}`);
  // The first drawing places the pieces without sliding them there.
  document.querySelectorAll(".piece").forEach((g) => g.classList.add("still"));
  drawPieces();
  requestAnimationFrame(() => document.querySelectorAll(".piece").forEach((g) => g.classList.remove("still")));
  drawSolution();
  api("/api/levels")
    .then((answer) => {
      levelSizes = answer.levels;
      showDistance();
    })
    .catch((error) => {
      $("distance").textContent = `no answer: ${error.message}`;
    });
}

start();
