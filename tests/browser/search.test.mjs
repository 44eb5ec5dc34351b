// A server of a shape that has no table (thirty pieces by sixes): its
// answers are searched off the HTTP threads, one at a time, each stopped at
// the time limit, so that no search holds up another request or runs on.
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { solverPath, startServer } from "./server.mjs";

const shape = ["--pieces", "30", "--window", "6"];
const shapeParams = "&pieces=30&window=6";
// Five moves out, and one a search cannot finish within a second.
const near = "1 2 3 9 8 16 10 18 15 7 6 5 4 17 11 12 13 14 19 20 21 22 23 24 25 26 27 28 29 30";
const far = "1 25 9 26 12 2 30 15 3 5 17 14 16 13 23 27 20 4 22 8 19 24 6 11 21 18 10 29 7 28";
const param = (pattern) => pattern.split(" ").join(",");

let server;
before(async () => {
  server = await startServer(["--listen", "127.0.0.1:0", "--time-limit", "1", "--no-cache", ...shape]);
});
after(async () => {
  if (server) await server.stop();
});

const get = async (path) => {
  const response = await fetch(new URL(path, server.url));
  return { status: response.status, body: await response.json() };
};

test("a searched answer is the command line's", async () => {
  const [, distance, moves] = execFileSync(solverPath, ["solve", "--no-cache", ...shape, ...near.split(" ")], {
    encoding: "utf8",
  })
    .trim()
    .split("\t");
  const reply = await get(`/api/solve?pattern=${param(near)}${shapeParams}`);
  assert.equal(reply.status, 200);
  assert.deepEqual(reply.body, { pattern: near.split(" ").map(Number), distance: Number(distance), moves });
  assert.match(await server.stderrMatching(/ready in/), /the search's databases ready in/);
});

test("a long search is stopped at the time limit, and holds up nothing meanwhile", async () => {
  const started = Date.now();
  const searching = get(`/api/solve?pattern=${param(far)}${shapeParams}`);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const moved = Date.now();
  const apply = await get(`/api/apply?moves=12${shapeParams}`);
  assert.equal(apply.status, 200);
  assert.ok(Date.now() - moved < 500, `an apply waited ${Date.now() - moved} ms on a search`);
  const reply = await searching;
  assert.equal(reply.status, 503);
  assert.match(reply.body.error, /time limit of 1 s/);
  assert.ok(Date.now() - started < 5000, `the search went on for ${Date.now() - started} ms`);
  const drawn = await get(`/api/random?seed=5${shapeParams}`);
  assert.equal(drawn.status, 503);
});

test("what needs the table is refused in the command line's words", async () => {
  for (const path of [
    `/api/solve?pattern=${param(near)}&all=1${shapeParams}`,
    `/api/levels?pieces=30&window=6`,
    `/api/random?level=3${shapeParams}`,
  ]) {
    const reply = await get(path);
    assert.equal(reply.status, 400, path);
    assert.match(reply.body.error, /needs? the shape's table, which does not fit this machine/, path);
  }
  const shapeReply = await get("/api/shape");
  assert.deepEqual(shapeReply.body, { pieces: 30, window: 6, answers: "search" });
});

test("an address that names no shape means the served one; draws without answers come at once", async () => {
  const reply = await get(`/api/solve?pattern=${param(near)}`);
  assert.equal(reply.status, 200);
  assert.equal(reply.body.distance, 5);
  const applied = await get("/api/apply?moves=12");
  assert.equal(applied.body.pattern.length, 30);
  const other = await get(`/api/solve?pattern=1,2,3,4,5,6,7,8,9,10,11,12&pieces=12`);
  assert.equal(other.status, 400);
  assert.match(other.body.error, /this server answers 30 pieces/);
  const drawn = await get("/api/random?count=1000&seed=7&answers=0");
  assert.equal(drawn.status, 200);
  assert.equal(drawn.body.patterns.length, 1000);
  assert.deepEqual(Object.keys(drawn.body.patterns[0]), ["pattern"]);
  assert.equal(new Set(drawn.body.patterns.map(({ pattern }) => pattern.join(","))).size, 1000);
});

test("past a full queue a search is told the server is busy, and every request is answered", async () => {
  const replies = await Promise.all(
    Array.from({ length: 14 }, () => get(`/api/solve?pattern=${param(far)}${shapeParams}`)),
  );
  assert.ok(replies.every((reply) => reply.status === 503));
  const busy = replies.filter((reply) => /busy/.test(reply.body.error)).length;
  assert.ok(busy >= 5, `${busy} of 14 were told the server is busy`);
  const near_again = await get(`/api/solve?pattern=${param(near)}${shapeParams}`);
  assert.equal(near_again.status, 200);
});

test("behind a search, a malformed request gets its 400 and a near pattern its answer at once", async () => {
  const searching = get(`/api/solve?pattern=${param(far)}`);
  await new Promise((resolve) => setTimeout(resolve, 100));
  for (const [path, fault] of [
    ["/api/solve?pattern=1,2", /pattern: /],
    [`/api/solve?pattern=${param(near)}&frob=1`, /unknown parameter "frob"/],
    [`/api/random?count=0`, /count must be a number from 1 to 1000/],
    [`/api/solve?pattern=${param(near)}&pieces=12`, /this server answers 30 pieces/],
  ]) {
    const reply = await get(path);
    assert.equal(reply.status, 400, path);
    assert.match(reply.body.error, fault, path);
  }
  const solved = await get(`/api/solve?pattern=${Array.from({ length: 30 }, (_, i) => i + 1).join(",")}`);
  assert.deepEqual([solved.status, solved.body.distance, solved.body.moves], [200, 0, ""]);
  const two = await get(`/api/solve?pattern=${(await get("/api/apply?moves=35")).body.pattern.join(",")}`);
  assert.deepEqual([two.status, two.body.distance], [200, 2]);
  assert.equal((await searching).status, 503);
});

test("a stop with searches waiting answers each of them and ends cleanly", async () => {
  const waiting = Array.from({ length: 6 }, () =>
    fetch(new URL(`/api/solve?pattern=${param(far)}${shapeParams}`, server.url)).then(
      async (response) => ({ status: response.status, body: await response.json() }),
      () => ({ status: "closed" }),
    ),
  );
  await new Promise((resolve) => setTimeout(resolve, 300));
  const started = Date.now();
  assert.equal(await server.stop(), 0);
  assert.ok(Date.now() - started < 2000, `the stop took ${Date.now() - started} ms`);
  // Each gets its 503, with its words, before the server ends.
  for (const reply of await Promise.all(waiting)) {
    assert.equal(reply.status, 503);
    assert.match(reply.body.error, /time limit of 1 s, or the server is stopping/);
  }
  server = null;
});
