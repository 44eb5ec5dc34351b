// The JSON API against a real server on 127.0.0.1: the command line's
// answers, the faults of bad requests, the headers, and the server's start
// and stop.
import { execFileSync, spawnSync } from "node:child_process";
import http from "node:http";
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { solverPath, startServer } from "./server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  if (server) await server.stop();
});

const get = async (path) => {
  const response = await fetch(new URL(path, server.url));
  return { status: response.status, headers: response.headers, body: await response.json() };
};

// What `solver ARGS...` writes, as lines of tab-split fields.
const cli = (...args) =>
  execFileSync(solverPath, args, { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.split("\t"));

const examples = {
  "level 2": "1 2 3 9 8 11 10 4 5 6 7 12",
  "tie-break": "1 2 3 10 11 12 7 8 9 4 5 6",
  "level 13": "1 12 11 10 9 8 7 6 5 4 3 2",
  "level 15": "1 12 2 4 3 5 7 6 8 10 9 11",
};

describe("answers as the command line gives them", () => {
  for (const [name, pattern] of Object.entries(examples)) {
    test(name, async () => {
      const numbers = pattern.split(" ").map(Number);
      const [[, distance, moves]] = cli("solve", ...pattern.split(" "));
      const reply = await get(`/api/solve?pattern=${numbers.join(",")}`);
      assert.equal(reply.status, 200);
      assert.deepEqual(reply.body, { pattern: numbers, distance: Number(distance), moves });
      const all = await get(`/api/solve?pattern=${numbers.join(",")}&all=1`);
      const lines = cli("solve", "--all", ...pattern.split(" "));
      assert.deepEqual(all.body, {
        pattern: numbers,
        distance: Number(distance),
        count: lines.length,
        solutions: lines.map((fields) => fields[2]),
      });
    });
  }

  test("towards a target, apply with its steps, random with a seed, the levels", async () => {
    const to = await get("/api/solve?pattern=1,2,3,10,11,12,7,8,9,4,5,6&to=1,2,3,9,8,11,10,4,5,6,7,12");
    const [[, distance, moves]] = cli("solve", "--to", "1,2,3,9,8,11,10,4,5,6,7,12", ...examples["tie-break"].split(" "));
    assert.deepEqual([to.body.distance, to.body.moves], [Number(distance), moves]);

    const applied = await get("/api/apply?pattern=1,2,3,9,8,11,10,4,5,6,7,12&moves=53&steps=1");
    assert.deepEqual(applied.body, {
      pattern: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
      steps: [
        { move: 5, pattern: [1, 2, 3, 9, 8, 7, 6, 5, 4, 10, 11, 12] },
        { move: 3, pattern: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] },
      ],
    });
    assert.deepEqual((await get("/api/apply?moves=35")).body, { pattern: [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12] });

    for (const level of [15, 4]) {
      const drawn = await get(`/api/random?level=${level}&count=5&seed=1`);
      const lines = cli("random", "--level", String(level), "--count", "5", "--seed", "1");
      assert.deepEqual(
        drawn.body.patterns,
        lines.map(([pattern, d, m]) => ({ pattern: pattern.split(" ").map(Number), distance: Number(d), moves: m })),
      );
    }
    const any = await get("/api/random?count=1000");
    assert.equal(any.body.patterns.length, 1000);

    const levels = await get("/api/levels");
    assert.deepEqual(
      levels.body.levels,
      cli("levels").slice(1, 17).map((fields) => Number(fields[0].trim().split(/\s+/)[1])),
    );
  });

  test("headers of a careful service", async () => {
    const reply = await get("/api/levels");
    assert.equal(reply.headers.get("content-type"), "application/json");
    assert.equal(reply.headers.get("cache-control"), "no-store");
    assert.equal(reply.headers.get("x-content-type-options"), "nosniff");
    assert.match(reply.headers.get("content-security-policy"), /default-src 'none'; script-src 'self'; style-src 'self'/);
    const page = await fetch(server.url);
    assert.equal(page.headers.get("content-type"), "text/html; charset=utf-8");
    assert.match(await page.text(), /<script type="module" src="\/page.js">/);
  });
});

// A raw request, for what fetch will not send.
function request(method, path, { body, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const sent = http.request(new URL(path, server.url), { method, headers }, (response) => {
      let text = "";
      response.on("data", (chunk) => {
        text += chunk;
      });
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, text }));
    });
    sent.on("error", reject);
    sent.end(body);
  });
}

describe("bad requests", () => {
  const cases = [
    ["/api/solve", 400, "pattern is missing"],
    ["/api/solve?pattern=1,2,3", 400, "pattern: expected 12 numbers, got 3"],
    ["/api/solve?pattern=1,2,3,4,5,6,7,8,9,10,11,13", 400, "pattern: not a pattern: A[11]=13 is outside 1 to 12"],
    ["/api/solve?pattern=1,2,2,4,5,6,7,8,9,10,11,12", 400, "pattern: not a pattern: 2 is at both A[1] and A[2]"],
    ["/api/solve?pattern=1,2,3,4,5,6,7,8,9,10,11,x", 400, 'pattern: expected a number, got "x"'],
    [
      "/api/solve?pattern=1,2,3,4,5,6,7,8,9,10,11,12&to=2,1,3,4,5,6,7,8,9,10,11,12",
      400,
      "to: not a pattern that moves can reach: A[0] must be 1, not 2",
    ],
    ["/api/solve?pattern=1,2,3,4,5,6,7,8,9,10,11,12&all=maybe", 400, 'all must be 0 or 1, not "maybe"'],
    ["/api/apply?moves=57", 400, 'moves: moves are digits 1 to 6, got "57"'],
    ["/api/apply?moves=1&pattern=1,2", 400, "pattern: expected 12 numbers, got 2"],
    ["/api/random?level=16", 400, 'level must be a number from 0 to 15, not "16"'],
    ["/api/random?count=0", 400, 'count must be a number from 1 to 1000, not "0"'],
    ["/api/random?count=1001", 400, 'count must be a number from 1 to 1000, not "1001"'],
    ["/api/random?seed=-1", 400, 'seed must be a number from 0 to 18446744073709551615, not "-1"'],
    ["/api/nothing", 404, 'no such path: "/api/nothing"'],
    ["/nothing", 404, "no such page"],
  ];
  for (const [path, status, error] of cases) {
    test(path, async () => {
      const reply = await get(path);
      assert.equal(reply.status, status);
      assert.deepEqual(reply.body, { error });
      assert.equal(reply.headers.get("content-type"), "application/json");
    });
  }

  test("a method other than GET or HEAD, a body, an address too long", async () => {
    const posted = await request("POST", "/api/levels", { body: "x" });
    assert.equal(posted.status, 405);
    assert.equal(posted.headers.allow, "GET, HEAD");
    const head = await request("HEAD", "/api/levels");
    assert.equal(head.status, 200);
    assert.equal(head.text, "");
    const long_body = "x".repeat(10000);
    const body = await request("GET", "/api/levels", { body: long_body, headers: { "content-length": 10000 } });
    assert.equal(body.status, 413);
    const chunked = await request("GET", "/api/levels", { body: long_body, headers: { "transfer-encoding": "chunked" } });
    assert.equal(chunked.status, 413);
    const small = await request("GET", "/api/levels", { body: "x".repeat(100), headers: { "content-length": 100 } });
    assert.equal(small.status, 200);
    const long = await get(`/api/solve?pattern=${"1,".repeat(3000)}`);
    assert.equal(long.status, 414);
    // Still serving.
    assert.equal((await get("/api/levels")).status, 200);
  });
});

describe("start and stop", () => {
  test("a second server on the port fails, a malformed address is a usage error", () => {
    const address = new URL(server.url).host;
    const second = spawnSync(solverPath, ["serve", "--listen", address], { encoding: "utf8" });
    assert.equal(second.status, 1);
    assert.equal(second.stderr, `solver: cannot listen on ${address}: Address already in use\n`);
    for (const bad of ["127.0.0.1", "127.0.0.1:70000", ":80", "::1:80", "127.0.0.1:x"]) {
      const run = spawnSync(solverPath, ["serve", "--listen", bad], { encoding: "utf8" });
      assert.equal(run.status, 2, bad);
      assert.match(run.stderr, /^solver: serve: --listen must be HOST:PORT with a port from 0 to 65535, not /);
    }
    const unknown = spawnSync(solverPath, ["serve", "--listen", "no.such.host.invalid:0"], { encoding: "utf8" });
    assert.equal(unknown.status, 1);
    assert.match(unknown.stderr, /^solver: cannot listen on no.such.host.invalid:0: /);
  });

  test("SIGTERM ends it with status 0 within a second, with connections open", async () => {
    const other = await startServer();
    const idle = http.get(new URL("/api/levels", other.url), { agent: new http.Agent({ keepAlive: true }) });
    await new Promise((resolve) => idle.on("response", resolve));
    const started = Date.now();
    assert.equal(await other.stop(), 0);
    assert.ok(Date.now() - started < 1000, `stopped after ${Date.now() - started} ms`);
  });
});
