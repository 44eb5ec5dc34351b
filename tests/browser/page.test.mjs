// The page in a real browser (headless Chromium driven by puppeteer-core)
// against a real server: moves by click and by key, the pieces' order in the
// drawing and in the document, scramble, solve and play to the solved
// pattern, links, back, undo, all shortest, the pieces' paths mid-move,
// accessibility (axe-core), the dark scheme, a phone's targets, bad
// addresses, the server stopped and started again, and not one error in the
// browser's console.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import puppeteer from "puppeteer-core";
import { startServer } from "./server.mjs";
import { startStatic } from "./static.mjs";

// With PAGE_DIR the same tests drive the static page (make page), served
// from that folder by a plain file server, its answers from the worker.
const staticPage = process.env.PAGE_DIR;

const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

const chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const screenshots = process.env.SCREENSHOTS ?? new URL("../../build/browser", import.meta.url).pathname;

let server;
let browser;
let profile;
const problems = []; // console errors and page errors, from every page

before(async () => {
  server = staticPage ? await startStatic(staticPage) : await startServer();
  profile = mkdtempSync(join(tmpdir(), "solver-chromium-"));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
  if (server) await server.stop();
});

async function open(hash = "", width = 1100, { scheme = "light", at = server } = {}) {
  const page = await browser.newPage();
  // axe-core goes in as a script of the test's own, which the page's policy
  // would refuse.
  await page.setBypassCSP(true);
  await page.setViewport({ width, height: 900 });
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warn") problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  await page.goto(new URL(`/${hash}`, at.url).href, { waitUntil: "networkidle0" });
  return page;
}

// The pieces' values in the order of their positions in the drawing.
const pieces = (page) =>
  page.$$eval(".piece", (groups) =>
    groups
      .map((g) => [Number(g.dataset.position), Number(g.dataset.value)])
      .sort((a, b) => a[0] - b[0])
      .map(([, value]) => value),
  );

const distance = (page) => page.$eval("#distance", (e) => e.textContent);
const waitDistance = (page, text) =>
  page.waitForFunction((t) => document.querySelector("#distance").textContent === t, { timeout: 15000 }, text);
const hash = (page) => page.evaluate(() => location.hash);

const solved = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];

test("a move by click and one by key, then the solution played back", async () => {
  const opened = Date.now();
  const page = await open();
  await waitDistance(page, "0 moves from solved");
  console.log(`the first distance shown ${Date.now() - opened} ms after opening`);
  assert.deepEqual(await pieces(page), solved);
  await page.click('.window[data-move="3"] .hit');
  await page.keyboard.press("5");
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12]);
  // The move buttons make the same moves: 6 there and back.
  await page.click('.move-button[data-move="6"]');
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 11, 12, 7, 6, 5, 4, 10]);
  await page.click('.move-button[data-move="6"]');
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12]);
  assert.equal(await hash(page), "#1,2,3,9,8,11,10,4,5,6,7,12");
  await waitDistance(page, "2 moves from solved");
  assert.equal(await page.$eval(".chart rect.current", (r) => r.dataset.level), "2");

  await page.click("#solve");
  await page.waitForFunction(() => document.querySelector("#solution").textContent === "53");
  assert.equal(await page.$eval(".window.hint", (w) => w.dataset.move), "5");
  await page.keyboard.press("ArrowRight");
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 7, 6, 5, 4, 10, 11, 12]);
  await page.keyboard.press("ArrowLeft");
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12]);
  await page.click("#forward");
  await page.click("#forward");
  assert.deepEqual(await pieces(page), solved);
  await waitDistance(page, "0 moves from solved");

  // The address holds the pattern, but a move adds no entry to the history.
  assert.equal(await hash(page), "#1,2,3,4,5,6,7,8,9,10,11,12");
  assert.equal(await page.evaluate(() => history.length), 2);
  await page.close();
});

test("scramble, solve and play to the solved pattern", async () => {
  const page = await open();
  await waitDistance(page, "0 moves from solved");
  await page.select("#scramble-level", "9");
  await page.click("#scramble");
  await waitDistance(page, "9 moves from solved");
  const scrambled = await pieces(page);
  assert.notDeepEqual(scrambled, solved);
  assert.equal(await hash(page), `#${scrambled.join(",")}`);
  await page.click("#solve");
  await page.waitForFunction(() => document.querySelector("#solution").textContent.length === 9);
  await page.click("#play");
  await page.waitForFunction(() => document.querySelector("#pattern-text").textContent === "1 2 3 4 5 6 7 8 9 10 11 12", {
    timeout: 15000,
  });
  await waitDistance(page, "0 moves from solved");
  assert.equal(await page.$eval("#solved", (e) => e.hidden), false);
  await page.close();
});

test("a link opens its pattern; typed patterns, undo and redo, all shortest", async () => {
  const page = await open("#1,12,11,10,9,8,7,6,5,4,3,2");
  await waitDistance(page, "13 moves from solved");
  assert.deepEqual(await pieces(page), [1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);

  await page.type("#pattern-input", "1 2 3 10 11 12 7 8 9 4 5 6");
  await page.keyboard.press("Enter");
  await waitDistance(page, "3 moves from solved");
  await page.click("#all");
  await page.waitForFunction(() => document.querySelector("#all-count").textContent !== "");
  assert.equal(await page.$eval("#all-count", (e) => e.textContent), "2 shortest strings of 3 moves");
  assert.deepEqual(await page.$$eval("#all-list .string", (items) => items.map((i) => i.dataset.moves)), ["363", "636"]);

  // A pattern that is none is refused in plain words.
  await page.click("#pattern-input", { clickCount: 3 });
  await page.type("#pattern-input", "2 1 3 4 5 6 7 8 9 10 11 12");
  await page.keyboard.press("Enter");
  assert.equal(
    await page.$eval("#set-error", (e) => e.textContent),
    "The first piece must be 1, which no move reaches; it is 2.",
  );
  assert.deepEqual(await pieces(page), [1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6]);

  await page.click("#undo");
  assert.deepEqual(await pieces(page), [1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
  await page.click("#redo");
  assert.deepEqual(await pieces(page), [1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6]);
  // Back goes to the pattern set before: the link's.
  await page.goBack();
  await page.waitForFunction(() => location.hash === "#1,12,11,10,9,8,7,6,5,4,3,2");
  assert.deepEqual(await pieces(page), [1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
  await page.close();
});

test("the keyboard alone: a move by Tab and Enter, one control a move", async () => {
  const page = await open();
  await waitDistance(page, "0 moves from solved");
  // The move buttons come first in the order of Tab, and the brackets,
  // pictures of the same moves, are not in it.
  assert.deepEqual(
    await page.$$eval(".window", (ws) => ws.map((w) => [w.getAttribute("aria-hidden"), w.tabIndex])),
    Array(6).fill(["true", -1]),
  );
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.move), "1");
  await page.keyboard.press("Enter");
  assert.deepEqual(await pieces(page), [1, 7, 6, 5, 4, 3, 2, 8, 9, 10, 11, 12]);
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.move), "2");
  await page.keyboard.press(" ");
  assert.deepEqual(await pieces(page), [1, 7, 8, 2, 3, 4, 5, 6, 9, 10, 11, 12]);
  await page.close();
});

test("the solutions are the command line's", async () => {
  const solver = process.env.SOLVER ?? new URL("../../build/solver", import.meta.url).pathname;
  for (const pattern of ["1 2 3 10 11 12 7 8 9 4 5 6", "1 12 11 10 9 8 7 6 5 4 3 2", "1 12 2 4 3 5 7 6 8 10 9 11"]) {
    const [, distance, moves] = execFileSync(solver, ["solve", ...pattern.split(" ")], { encoding: "utf8" })
      .trim()
      .split("\t");
    const page = await open(`#${pattern.split(" ").join(",")}`);
    await waitDistance(page, `${distance} moves from solved`);
    await page.click("#solve");
    await page.waitForFunction((m) => document.querySelector("#solution").textContent === m, {}, moves);
    await page.close();
  }
});

// The pieces' values in the order of the document.
const documentOrder = (page) => page.$$eval("[data-piece]", (groups) => groups.map((g) => Number(g.dataset.piece)));

test("the pieces stand in board order in the document", async () => {
  const page = await open("#1,2,3,9,8,11,10,4,5,6,7,12");
  await waitDistance(page, "2 moves from solved");
  assert.deepEqual(await documentOrder(page), [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12]);
  await page.keyboard.press("1");
  assert.deepEqual(await documentOrder(page), await pieces(page));
  await page.close();
});

// The boxes of the pieces on the screen, each [left, top, right, bottom].
const boxes = (page) =>
  page.$$eval(".piece rect", (rects) =>
    rects.map((r) => {
      const b = r.getBoundingClientRect();
      return [b.left, b.top, b.right, b.bottom];
    }),
  );
const overlapping = (list) => {
  for (let i = 0; i < list.length; i++)
    for (let j = i + 1; j < list.length; j++) {
      const [a, b] = [list[i], list[j]];
      if (a[0] < b[2] - 0.5 && b[0] < a[2] - 0.5 && a[1] < b[3] - 0.5 && b[1] < a[3] - 0.5) return [i, j];
    }
  return null;
};

test("mid-move the six pieces light up and no two cover each other", async () => {
  const page = await open();
  await waitDistance(page, "0 moves from solved");
  const session = await page.createCDPSession();
  await session.send("Animation.enable");
  await session.send("Animation.setPlaybackRate", { playbackRate: 0.05 });
  await page.click('.move-button[data-move="3"]');
  assert.deepEqual(
    await page.$$eval(".piece.turning", (gs) => gs.map((g) => Number(g.dataset.piece)).sort((a, b) => a - b)),
    [4, 5, 6, 7, 8, 9],
  );
  assert.equal(await page.$eval(".window.turning", (w) => w.dataset.move), "3");
  let moved = 0;
  for (let sample = 0; sample < 12; sample++) {
    const now = await boxes(page);
    assert.equal(overlapping(now), null, `sample ${sample}: ${JSON.stringify(now)}`);
    if (now.some(([, top], i) => Math.abs(top - now[0][1]) > 5 && i > 0)) moved++;
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  assert.ok(moved > 0, "no piece was seen off the row");
  await session.send("Animation.setPlaybackRate", { playbackRate: 1 });
  await page.waitForFunction(() => document.querySelectorAll(".piece.turning").length === 0, { timeout: 5000 });
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 7, 6, 5, 4, 10, 11, 12]);
  await page.close();
});

test("with reduced motion a move is immediate", async () => {
  const page = await open();
  await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
  await waitDistance(page, "0 moves from solved");
  await page.click('.move-button[data-move="1"]');
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0);
  await page.close();
});

test("all shortest: a row a string, none over another, each one plays", async () => {
  const page = await open("#1,12,11,10,9,8,7,6,5,4,3,2");
  await waitDistance(page, "13 moves from solved");
  await page.click("#all");
  await page.waitForFunction(() => document.querySelectorAll("#all-list .string").length > 1);
  const count = await page.$eval("#all-count", (e) => e.textContent);
  const strings = await page.$$eval("#all-list .string", (items) => items.map((i) => i.dataset.moves));
  assert.equal(count, `${strings.length} shortest strings of 13 moves`);
  assert.ok(strings.every((moves) => moves.length === 13));
  const rows = await page.$$eval("#all-list li", (items) =>
    items.map((i) => {
      const b = i.getBoundingClientRect();
      return [b.left, b.top, b.right, b.bottom];
    }),
  );
  assert.equal(overlapping(rows), null);
  assert.ok(rows.every(([, top], i) => i === 0 || top >= rows[i - 1][3] - 0.5), "one string a row");
  // The box scrolls by keyboard.
  await page.focus("#all-box");
  await page.keyboard.press("End");
  await page.waitForFunction(() => document.querySelector("#all-box").scrollTop > 0);
  // The last string plays to the solved pattern.
  const last = strings[strings.length - 1];
  await page.click(`#all-list .string[data-moves="${last}"]`);
  await page.waitForFunction((m) => document.querySelector("#solution").textContent === m, {}, last);
  await page.click("#end");
  assert.deepEqual(await pieces(page), solved);
  // The list belongs to its pattern: once the pattern changes, it is gone.
  assert.equal(await page.$eval("#all-box", (e) => e.hidden), true);
  assert.equal(await page.$$eval("#all-list .string", (items) => items.length), 0);
  await page.close();
});

test("playback: its speed, the start and the end", async () => {
  const page = await open("#1,2,3,9,8,11,10,4,5,6,7,12");
  await waitDistance(page, "2 moves from solved");
  await page.click("#solve");
  await page.waitForFunction(() => document.querySelector("#solution").textContent === "53");
  await page.select("#speed", "300");
  await page.click("#play");
  await page.waitForFunction(() => document.querySelector("#pattern-text").textContent === "1 2 3 4 5 6 7 8 9 10 11 12", {
    timeout: 3000,
  });
  await page.click("#start");
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12]);
  await page.keyboard.press("End");
  assert.deepEqual(await pieces(page), solved);
  await page.close();
});

test("a malformed address, and a bad one typed into an open page", async () => {
  const page = await open("#%E0%A4%A");
  await waitDistance(page, "0 moves from solved");
  assert.match(await page.$eval("#message", (e) => e.textContent), /broken escape/);
  assert.deepEqual(await pieces(page), solved);
  const positions = await page.$$eval(".piece", (gs) => new Set(gs.map((g) => g.style.transform)).size);
  assert.equal(positions, 12);
  await page.evaluate(() => {
    location.hash = "#1,2,3";
  });
  await page.waitForFunction(() => document.querySelector("#message").textContent.includes("no pattern"));
  assert.match(await page.$eval("#message", (e) => e.textContent), /Type 12 numbers.*The board stays as it was/);
  assert.deepEqual(await pieces(page), solved);
  await page.close();
});

test("the server stopped and started again", { skip: staticPage && "the static page has no server" }, async () => {
  const first = await startServer();
  const address = new URL(first.url).host;
  const page = await open("#1,2,3,9,8,11,10,4,5,6,7,12", 1100, { at: first });
  await waitDistance(page, "2 moves from solved");
  assert.equal(await first.stop(), 0);
  await page.keyboard.press("5");
  await page.waitForFunction(() => document.querySelector("#message").textContent.includes("cannot be reached"));
  assert.equal(await distance(page), "distance unknown");
  assert.equal(await page.$$eval(".chart rect.current", (rects) => rects.length), 0);
  const again = await startServer(["--listen", address]);
  try {
    await waitDistance(page, "1 move from solved");
    assert.equal(await page.$eval("#message", (e) => e.textContent), "");
    assert.equal(await page.$eval(".chart rect.current", (r) => r.dataset.level), "1");
  } finally {
    await again.stop();
    await page.close();
  }
  // The failed requests were the test's doing.
  problems.splice(0, problems.length, ...problems.filter((p) => !/Failed to load|ERR_CONNECTION_REFUSED|request failed/.test(p)));
});

// axe-core's findings that matter: serious or critical.
async function axeFindings(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

test("screenshots at desktop and phone width, light and dark; axe-core finds nothing serious", async () => {
  mkdirSync(screenshots, { recursive: true });
  for (const scheme of ["light", "dark"])
    for (const [name, width] of [
      ["page", 1100],
      ["page-phone", 390],
    ]) {
      const page = await open("#1,2,3,9,8,11,10,4,5,6,7,12", width, { scheme });
      await waitDistance(page, "2 moves from solved");
      await page.click("#solve");
      await page.waitForFunction(() => document.querySelector("#solution").textContent === "53");
      await page.click("#all");
      await page.waitForFunction(() => document.querySelectorAll("#all-list .string").length === 1);
      // Nothing wider than the screen.
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), name);
      assert.deepEqual(await axeFindings(page), [], `${name}, ${scheme}`);
      if (width < 600) {
        // Every control a finger can hit: 44 by 44 CSS pixels at least, and
        // the pieces large enough to read.
        const small = await page.$$eval("button, select, input", (controls) =>
          controls
            .filter((c) => c.offsetParent !== null)
            .map((c) => [c.id || c.textContent, c.getBoundingClientRect()])
            .filter(([, b]) => b.width < 44 || b.height < 44)
            .map(([what, b]) => `${what} ${Math.round(b.width)}x${Math.round(b.height)}`),
        );
        assert.deepEqual(small, [], name);
        const piece = await page.$eval(".piece rect", (r) => r.getBoundingClientRect().width);
        assert.ok(piece >= 30, `pieces of ${piece} px`);
      }
      const background = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
      if (scheme === "dark") assert.equal(background, "rgb(21, 25, 30)");
      await page.screenshot({ path: join(screenshots, `${name}${scheme === "dark" ? "-dark" : ""}.png`), fullPage: true });
      await page.close();
    }
  assert.deepEqual(problems, []);
});

// Another shape, named by the address: a server started for it, or the
// static page's worker, which builds its table.
test("another shape: twelve pieces by twos, whose tenth move is a", async () => {
  const shaped = staticPage
    ? server
    : await startServer(["--listen", "127.0.0.1:0", "--pieces", "12", "--window", "2", "--no-cache"]);
  try {
    const page = await open("#12/2:", 1100, { at: shaped });
    await waitDistance(page, "0 moves from solved");
    assert.equal(await page.$eval("h1", (e) => e.textContent), "12 pieces, reversed 2 at a time");
    assert.deepEqual(
      await page.$$eval(".move-button", (bs) => bs.map((b) => b.textContent)),
      ["1", "2", "3", "4", "5", "6", "7", "8", "9", "a"],
    );
    // God's number of swaps of two: (12 - 1)(12 - 2) / 2.
    assert.equal(await page.$$eval("#scramble-level option", (os) => os.length), 1 + 55);
    await page.keyboard.press("a");
    assert.deepEqual(await pieces(page), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11]);
    // A server's own shape needs no name in the address; the static page's
    // is the classic one.
    assert.equal(await hash(page), `#${staticPage ? "12/2:" : ""}1,2,3,4,5,6,7,8,9,10,12,11`);
    await waitDistance(page, "1 move from solved");
    await page.click("#solve");
    await page.waitForFunction(() => document.querySelector("#solution").textContent === "a");
    await page.click("#forward");
    await waitDistance(page, "0 moves from solved");
    await page.close();
    // Ten move buttons at a phone's width: two rows of them, nothing wider
    // than the screen, and nothing axe-core finds serious.
    const phone = await open("#12/2:", 390, { at: shaped });
    await waitDistance(phone, "0 moves from solved");
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    const narrow = await phone.$$eval(".move-button", (bs) =>
      bs.map((b) => b.getBoundingClientRect()).filter((r) => r.width < 44 || r.height < 44),
    );
    assert.deepEqual(narrow, []);
    assert.deepEqual(await axeFindings(phone), []);
    await phone.close();
    if (!staticPage) {
      // An address that names no shape plays the server's.
      const bare = await open("", 1100, { at: shaped });
      await bare.waitForFunction(() => location.hash === "#1,2,3,4,5,6,7,8,9,10,11,12");
      assert.equal(await bare.$$eval(".move-button", (bs) => bs.length), 10);
      await waitDistance(bare, "0 moves from solved");
      await bare.close();
    }
  } finally {
    if (shaped !== server) await shaped.stop();
  }
});

test("the shape form opens another shape; a server of one shape says which it answers", async () => {
  const before = problems.length;
  const page = await open();
  await waitDistance(page, "0 moves from solved");
  await page.click("#shape-pieces", { clickCount: 3 });
  await page.type("#shape-pieces", "8");
  await page.click("#shape-window", { clickCount: 3 });
  await page.type("#shape-window", "3");
  await Promise.all([page.waitForNavigation(), page.click("#shape-form button")]);
  await page.waitForFunction(() => location.hash === "#8/3:1,2,3,4,5,6,7,8");
  assert.equal(await page.$$eval(".move-button", (bs) => bs.length), 5);
  if (staticPage) {
    await waitDistance(page, "0 moves from solved");
  } else {
    await page.waitForFunction(() => document.querySelector("#distance").textContent.startsWith("The server refused"));
    assert.equal(
      await distance(page),
      "The server refused: this server answers 12 pieces, moves of 6, not 8 pieces, moves of 3 " +
        "(solver serve --pieces 8 --window 3 answers those).",
    );
  }
  // The moves are the page's own, whatever the server holds.
  await page.keyboard.press("5");
  assert.deepEqual(await pieces(page), [1, 2, 3, 4, 5, 8, 7, 6]);
  await page.close();
  // The browser tells of the refused requests; those are this test's own.
  if (!staticPage)
    problems.splice(before, problems.length - before, ...problems.slice(before).filter((p) => !p.includes("400")));
  assert.deepEqual(problems, []);
});
