// The page on servers of shapes that have no table, twenty and thirty
// pieces by sixes, in a real browser: the server's shape from an address
// that names none, the moves by button and by key as the command line makes
// them, Solve's search and its time so far, Play, a uniform scramble, the
// keys of a shape whose moves take the letters p, u and r, and a phone's
// width, wrapped, with a finger's target for every move.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import puppeteer from "puppeteer-core";
import { solverPath, startServer } from "./server.mjs";

const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const screenshots = process.env.SCREENSHOTS ?? new URL("../../build/browser", import.meta.url).pathname;

// Patterns of thirty pieces: the one a search cannot finish within the
// time limit of a second.
const far = "1,25,9,26,12,2,30,15,3,5,17,14,16,13,23,27,20,4,22,8,19,24,6,11,21,18,10,29,7,28";

const servers = {};
let browser;
let profile;
const problems = [];

before(async () => {
  const serve = (pieces) =>
    startServer(["--listen", "127.0.0.1:0", "--time-limit", "1", "--no-cache", "--pieces", pieces, "--window", "6"]);
  // Each server kept as it starts, so that one that fails to start leaves
  // none running past the test.
  const started = await Promise.allSettled([serve("20"), serve("30")]);
  [servers[20], servers[30]] = started.map((result) => result.value);
  for (const result of started) if (result.status === "rejected") throw result.reason;
  profile = mkdtempSync(join(tmpdir(), "solver-chromium-"));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    // The sandbox needs a user other than root.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--no-first-run"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
  await Promise.all(Object.values(servers).map((server) => server?.stop()));
});

// refused: the status the browser may tell of, as the test's own doing.
async function open(pieces, hash = "", width = 1100, refused = 503) {
  const page = await browser.newPage();
  await page.setBypassCSP(true);
  await page.setViewport({ width, height: 900 });
  page.on("console", (message) => {
    // A search past the time limit is a 503, which the browser tells.
    if (message.type() === "error" && !message.text().includes(`status of ${refused}`)) problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(new URL(`/${hash}`, servers[pieces].url).href, { waitUntil: "networkidle0" });
  return page;
}

// The pieces in the order of the document, which is the board's.
const pieces = (page) => page.$$eval("[data-piece]", (gs) => gs.map((g) => Number(g.dataset.piece)));
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const waitText = (page, selector, wanted) =>
  page.waitForFunction((s, t) => document.querySelector(s).textContent === t, { timeout: 15000 }, selector, wanted);
const cli = (...args) => execFileSync(solverPath, args, { encoding: "utf8" }).trim();
// The pattern moves lead to from the solved one, or from the pattern from.
const applied = (pieces, window, moves, from = []) =>
  cli("apply", "--pieces", pieces, "--window", window, moves, ...from.map(String))
    .split(" ")
    .map(Number);

test("thirty pieces: the server's shape, its moves by button and key, a uniform scramble", async () => {
  const page = await open(30);
  assert.equal(await text(page, "h1"), "30 pieces, reversed 6 at a time");
  assert.deepEqual(await pieces(page), applied("30", "6", ""));
  assert.equal(await page.evaluate(() => location.hash), `#${applied("30", "6", "").join(",")}`);
  const labels = await page.$$eval(".move-button", (bs) => bs.map((b) => [b.textContent, b.getAttribute("aria-label")]));
  assert.deepEqual(
    labels.map(([label]) => label),
    [..."123456789abcdefghijklmno"],
  );
  assert.ok(labels.every(([label, name]) => name === `move ${label}`));
  await page.keyboard.press("o");
  await page.click('.move-button[data-move="3"]');
  assert.deepEqual(await pieces(page), applied("30", "6", "o3"));
  assert.equal(await page.evaluate(() => location.hash), `#${applied("30", "6", "o3").join(",")}`);
  // Two moves out, known only once a search has said so.
  assert.equal(await text(page, "#distance"), "Distance not known: Solve searches for it.");
  await page.click("#solve");
  await waitText(page, "#solution", "3o");
  await waitText(page, "#distance", "2 moves from solved");

  // No table: no chart, no distance to scramble at, no list of strings.
  for (const hidden of ["#levels-box", "#all-row", "#scramble-level"])
    assert.equal(await page.$eval(hidden, (e) => e.checkVisibility()), false, hidden);
  const before = await page.evaluate(() => location.hash);
  await page.click("#scramble");
  await page.waitForFunction((b) => location.hash !== b, {}, before);
  const drawn = await pieces(page);
  assert.equal(await page.evaluate(() => location.hash), `#${drawn.join(",")}`);
  assert.deepEqual([...drawn].sort((a, b) => a - b), applied("30", "6", ""));
  await page.close();
});

test("twenty pieces: Solve and Play give the command line's string and end solved", async () => {
  const page = await open(20);
  for (const key of "35a7c") await page.keyboard.press(key);
  const pattern = applied("20", "6", "35a7c");
  assert.deepEqual(await pieces(page), pattern);
  const [, distance, moves] = cli("solve", "--pieces", "20", "--window", "6", ...pattern.map(String)).split("\t");
  await page.click("#solve");
  await waitText(page, "#solution", moves);
  await waitText(page, "#distance", `${distance} moves from solved`);
  await page.select("#speed", "300");
  await page.click("button ::-p-text(Play)");
  await waitText(page, "#distance", "0 moves from solved");
  assert.deepEqual(await pieces(page), applied("20", "6", ""));
  assert.equal(await page.$eval("#solved", (e) => e.hidden), false);
  await page.close();
});

test("a search past the time limit: searching, its time so far, then the server's word", async () => {
  const page = await open(30, `#${far}`);
  await page.click("#solve");
  await page.waitForFunction(() => /^searching… \d+\.\d s$/.test(document.querySelector("#search-time").textContent));
  assert.equal(await page.$eval("#solve", (b) => b.getAttribute("aria-busy")), "true");
  await page.waitForFunction(() => document.querySelector("#solution").textContent.startsWith("No answer"));
  assert.match(await text(page, "#solution"), /time limit of 1 s/);
  assert.equal(await page.$eval("#search-time", (e) => e.hidden), true);
  assert.equal(await page.$eval("#play", (b) => b.disabled), true);
  // The moves go on: the page's own.
  await page.keyboard.press("1");
  assert.deepEqual(await pieces(page), applied("30", "6", "1", far.split(",")));
  await page.close();
});

test("moves that take p, u and r: the letters move, the capitals play, undo and redo", async () => {
  // Another shape than the server's: its moves are the page's own.
  const page = await open(30, "#32/2:", 1100, 400);
  assert.equal(await page.$$eval(".move-button", (bs) => bs.length), 30);
  await page.keyboard.press("p");
  await page.keyboard.press("u");
  assert.deepEqual(await pieces(page), applied("32", "2", "pu"));
  await page.keyboard.down("Shift");
  await page.keyboard.press("U");
  await page.keyboard.up("Shift");
  assert.deepEqual(await pieces(page), applied("32", "2", "p"));
  await page.keyboard.down("Shift");
  await page.keyboard.press("R");
  await page.keyboard.up("Shift");
  assert.deepEqual(await pieces(page), applied("32", "2", "pu"));
  assert.equal(await page.$eval("#play", (b) => b.title), "Play or pause (P)");
  await page.close();
});

// Two of the boxes [left, top, right, bottom] that overlap, or null.
const overlapping = (list) => {
  for (let i = 0; i < list.length; i++)
    for (let j = i + 1; j < list.length; j++) {
      const [a, b] = [list[i], list[j]];
      if (a[0] < b[2] - 0.5 && b[0] < a[2] - 0.5 && a[1] < b[3] - 0.5 && b[1] < a[3] - 0.5) return [i, j];
    }
  return null;
};

test("mid-move on wrapped rows no piece covers another, a pair on two rows too", async () => {
  const page = await open(30, "", 390);
  const session = await page.createCDPSession();
  await session.send("Animation.enable");
  await session.send("Animation.setPlaybackRate", { playbackRate: 0.05 });
  // Move 5 reverses positions 5 to 10, the last of which opens the second row.
  await page.click('.move-button[data-move="5"]');
  for (let sample = 0; sample < 12; sample++) {
    const shown = await page.$$eval(".piece", (gs) =>
      gs
        .filter((g) => Number(getComputedStyle(g).opacity) > 0.05)
        .map((g) => {
          const b = g.querySelector("rect").getBoundingClientRect();
          return [b.left, b.top, b.right, b.bottom];
        }),
    );
    assert.equal(overlapping(shown), null, `sample ${sample}`);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  await session.send("Animation.setPlaybackRate", { playbackRate: 1 });
  await page.waitForFunction(() => document.getAnimations().length === 0, { timeout: 10000 });
  assert.deepEqual(await pieces(page), applied("30", "6", "5"));
  await page.close();
});

async function axeFindings(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

test("at a phone's width and a desktop's: rows that wrap, a finger's target for every move", async () => {
  mkdirSync(screenshots, { recursive: true });
  for (const [pieceCount, width, rows] of [
    [20, 1100, 1],
    [30, 1100, 2],
    [20, 390, 2],
    [30, 390, 3],
  ]) {
    const name = `searched-${pieceCount}-${width}`;
    const page = await open(pieceCount, "", width);
    await page.keyboard.press("3");
    await page.keyboard.press("5");
    await page.click("#solve");
    await waitText(page, "#solution", "53");
    await page.waitForFunction(() => document.getAnimations().length === 0);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), name);
    const tops = await page.$$eval(".piece rect", (rs) => rs.map((r) => Math.round(r.getBoundingClientRect().top)));
    assert.equal(new Set(tops).size, rows, `${name}: rows at ${[...new Set(tops)]}`);
    const small = await page.$$eval(".move-button", (bs) =>
      bs
        .map((b) => [b.textContent, b.getBoundingClientRect()])
        .filter(([, r]) => r.width < 44 || r.height < 44)
        .map(([label, r]) => `${label} ${Math.round(r.width)}x${Math.round(r.height)}`),
    );
    assert.deepEqual(small, [], name);
    const piece = await page.$eval(".piece rect", (r) => r.getBoundingClientRect().width);
    assert.ok(piece >= 30, `${name}: pieces of ${piece} px`);
    // The next move's bracket shows, on every row it spans.
    assert.equal(await page.$eval(".window.hint", (w) => w.dataset.move), "5");
    assert.deepEqual(await axeFindings(page), [], name);
    await page.screenshot({ path: join(screenshots, `${name}.png`), fullPage: true });
    await page.close();
  }
  assert.deepEqual(problems, []);
});
