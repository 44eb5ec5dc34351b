// The page in a real browser (headless Chromium driven by puppeteer-core)
// against a real server: moves by click and by key, the pieces' order in the
// drawing, scramble, solve and play to the solved pattern, links, back, undo,
// and not one error in the browser's console.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import puppeteer from "puppeteer-core";
import { startServer } from "./server.mjs";

const chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const screenshots = process.env.SCREENSHOTS ?? new URL("../../build/browser", import.meta.url).pathname;

let server;
let browser;
let profile;
const problems = []; // console errors and page errors, from every page

before(async () => {
  server = await startServer();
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

async function open(hash = "", width = 1100) {
  const page = await browser.newPage();
  await page.setViewport({ width, height: 900 });
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warn") problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  await page.goto(new URL(`/${hash}`, server.url).href, { waitUntil: "networkidle0" });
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
  page.waitForFunction((t) => document.querySelector("#distance").textContent === t, { timeout: 5000 }, text);
const hash = (page) => page.evaluate(() => location.hash);

const solved = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];

test("a move by click and one by key, then the solution played back", async () => {
  const page = await open();
  await waitDistance(page, "0 moves from solved");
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

  // Back goes back through the address.
  await page.goBack();
  await page.waitForFunction(() => location.hash === "#1,2,3,9,8,7,6,5,4,10,11,12");
  assert.deepEqual(await pieces(page), [1, 2, 3, 9, 8, 7, 6, 5, 4, 10, 11, 12]);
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
  assert.deepEqual(await page.$$eval("#all-list li", (items) => items.map((i) => i.textContent)), ["363", "636"]);

  // A pattern that is none is refused with the command line's words.
  await page.click("#pattern-input", { clickCount: 3 });
  await page.type("#pattern-input", "2 1 3 4 5 6 7 8 9 10 11 12");
  await page.keyboard.press("Enter");
  assert.equal(
    await page.$eval("#set-error", (e) => e.textContent),
    "not a pattern that moves can reach: A[0] must be 1, not 2",
  );
  assert.deepEqual(await pieces(page), [1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6]);

  await page.click("#undo");
  assert.deepEqual(await pieces(page), [1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
  await page.click("#redo");
  assert.deepEqual(await pieces(page), [1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6]);
  await page.close();
});

test("the keyboard alone: a move window by Tab and Enter", async () => {
  const page = await open();
  await waitDistance(page, "0 moves from solved");
  // The move windows come first in the order of Tab.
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

test("screenshots at desktop and phone width; no error in the console", async () => {
  mkdirSync(screenshots, { recursive: true });
  for (const [name, width] of [
    ["page", 1100],
    ["page-phone", 390],
  ]) {
    const page = await open("#1,2,3,9,8,11,10,4,5,6,7,12", width);
    await waitDistance(page, "2 moves from solved");
    await page.click("#solve");
    await page.waitForFunction(() => document.querySelector("#solution").textContent === "53");
    // Nothing wider than the screen.
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), name);
    await page.screenshot({ path: join(screenshots, `${name}.png`), fullPage: true });
    await page.close();
  }
  assert.deepEqual(problems, []);
});
