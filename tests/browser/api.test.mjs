// The JSON API against a real server on 127.0.0.1: the command line's
// answers, the faults of bad requests, the headers, and the server's start
// and stop.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { solverPath, startServer } from "./server.mjs";

const example = "1,2,3,9,8,11,10,4,5,6,7,12";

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

  test("the shape given: the served one answers, and apply makes any shape's moves", async () => {
    const reply = await get("/api/solve?pattern=1,2,3,9,8,11,10,4,5,6,7,12&pieces=12&window=6");
    assert.deepEqual(reply.body, { pattern: [1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12], distance: 2, moves: "53" });
    const applied = await get("/api/apply?pieces=12&window=2&moves=a9&steps=1");
    assert.equal(applied.status, 200);
    assert.deepEqual(applied.body.pattern, [1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11]);
    assert.deepEqual(
      applied.body.steps.map((step) => step.move),
      [10, 9],
    );
  });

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

    assert.deepEqual((await get("/api/shape")).body, { pieces: 12, window: 6, answers: "table" });
    const bare = await get("/api/random?count=3&seed=1&answers=0");
    assert.deepEqual(
      bare.body.patterns,
      cli("random", "--count", "3", "--seed", "1").map(([pattern]) => ({ pattern: pattern.split(" ").map(Number) })),
    );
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
    assert.match(await page.text(), /<script type="module" src="page.js">/);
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
    [
      "/api/solve?pattern=1,2,3,4,5,6,7,8&pieces=8&window=4",
      400,
      "this server answers 12 pieces, moves of 6, not 8 pieces, moves of 4 (solver serve --pieces 8 --window 4 answers those)",
    ],
    ["/api/levels?pieces=33", 400, 'pieces must be a number from 4 to 32, not "33"'],
    ["/api/levels?pieces=8&window=8", 400, 'window must be a number from 2 to 7, not "8"'],
    ["/api/levels?pieces=5", 400, "pieces=5 needs window, a number from 2 to 4 (6 is too wide)"],
    ["/api/apply?pieces=12&window=2&moves=b", 400, 'moves: moves are 1 to 9 and a, got "b"'],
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


// Bytes sent as they are on a connection of their own, and every byte that
// comes back until the server closes it (or 5 s pass).
function rawRequest(bytes) {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(server.url);
    const socket = net.connect({ host: hostname, port: Number(port) }, () => socket.end(bytes));
    const chunks = [];
    socket.setTimeout(5000, () => socket.destroy());
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("close", () => resolve(Buffer.concat(chunks).toString("latin1")));
    socket.on("error", reject);
  });
}

// The status lines in a stream of replies.
const statusLines = (text) => text.match(/^HTTP\/1\.1 \d{3} [^\r]*\r$/gm) ?? [];

describe("raw requests: one reply each", () => {
  const line = (target) => `GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`;
  // [name, bytes, status, the JSON error or null for the library's own reply]
  const cases = [
    ["%00 in a value", line(`/api/solve?pattern=${example}%00junk`), 400, "the address holds a NUL byte (%00)"],
    ["%00 in a key", line(`/api/solve?pattern%00x=${example}`), 400, "the address holds a NUL byte (%00)"],
    ["%00 in the path", line(`/api/solve%00x?pattern=${example}`), 400, "the address holds a NUL byte (%00)"],
    ["%00 among the moves", line("/api/apply?moves=1%002"), 400, "the address holds a NUL byte (%00)"],
    ["a parameter twice", line(`/api/solve?pattern=${example}&pattern=${example}`), 400, "pattern given twice"],
    ["a flag twice", line(`/api/solve?pattern=${example}&all=1&all=0`), 400, "all given twice"],
    ["an unknown parameter", line("/api/levels?frob=1"), 400, 'unknown parameter "frob"'],
    ["an unknown parameter of solve", line(`/api/solve?pattern=${example}&frob=1`), 400, 'unknown parameter "frob"'],
    ["a plus, which the query makes a blank", line("/api/random?count=+5"), 400, 'count must be a number from 1 to 1000, not "+5"'],
    ["an empty item", line("/api/solve?pattern=1,,2,3,9,8,11,10,4,5,6,7,12"), 400, 'pattern: expected a number, got ""'],
    [
      "a small chunked body",
      "GET /api/levels HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
      200,
      undefined,
    ],
    ["no version", "GET /api/levels\r\n\r\n", 400, null],
    ["HTTP/2.0", "GET /api/levels HTTP/2.0\r\nHost: x\r\n\r\n", 505, null],
    [
      "a request line of 16 KB",
      `GET /api/solve?pattern=${"1".repeat(16384)} HTTP/1.1\r\nHost: x\r\n\r\n`,
      414,
      "the address is longer than 4096 bytes",
    ],
    [
      "a request line larger than a connection's memory",
      `GET /api/solve?pattern=${"1".repeat(300000)} HTTP/1.1\r\nHost: x\r\n\r\n`,
      414,
      null,
    ],
    [
      "500 headers",
      `GET /api/levels HTTP/1.1\r\nHost: x\r\n${Array.from({ length: 500 }, (_, i) => `X-H${i}: v\r\n`).join("")}\r\n`,
      431,
      "more than 100 headers",
    ],
    [
      "a header of 20 KB",
      `GET /api/levels HTTP/1.1\r\nHost: x\r\nX-Big: ${"a".repeat(20000)}\r\n\r\n`,
      431,
      "headers of more than 16384 bytes",
    ],
    // The library keeps a record of every parameter: an address of 4 KB
    // holds up to 4096 of them, and each such request gets its reply.
    ...[250, 300, 4000].map((count) => [
      `${count} empty parameters`,
      line(`/api/solve?${"&".repeat(count)}`),
      400,
      'unknown parameter ""',
    ]),
    // Past 4 KB, however many parameters it holds, an address gets its 414.
    ...[12000, 60000, 200000].map((count) => [
      `${count} empty parameters`,
      line(`/api/solve?${"&".repeat(count)}`),
      414,
      "the address is longer than 4096 bytes",
    ]),
    [
      "400 parameters with values",
      line(`/api/levels?${Array.from({ length: 400 }, (_, i) => `p${i}=1`).join("&")}`),
      400,
      'unknown parameter "p0"',
    ],
  ];
  for (const [name, bytes, status, error] of cases) {
    test(name, async () => {
      const text = await rawRequest(bytes);
      const statuses = statusLines(text);
      assert.equal(statuses.length, 1, `replies: ${statuses.join(", ")}`);
      assert.match(statuses[0], new RegExp(`^HTTP/1\\.1 ${status} `));
      const [head, body] = text.split("\r\n\r\n");
      if (error === null) {
        // The library's own reply, as the README tells it.
        assert.match(body, /^<html>/);
        assert.doesNotMatch(head, /Content-Type/i);
      } else {
        assert.match(head, /\r\nContent-Type: application\/json\r\n/);
        assert.match(head, /\r\nX-Content-Type-Options: nosniff\r\n/);
        if (error !== undefined) assert.deepEqual(JSON.parse(body), { error });
      }
    });
  }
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

  test("a FIFO for the table file: it is left alone, and the server starts", async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "solver-"));
    try {
      const fifo = path.join(dir, "fifo");
      execFileSync("mkfifo", [fifo]);
      const other = await startServer(["--listen", "127.0.0.1:0", "--tables", fifo]);
      assert.match(await other.stderrMatching(/fifo/), /the table file .*fifo is left as it is \(a FIFO\)/);
      assert.equal(await other.stop(), 0);
      assert.ok(fs.statSync(fifo).isFIFO());
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test("every thread of a server that built its tables leaves SIGTERM to the stop", async () => {
    // A thread that took the signal would end the process by its default
    // action, as a kill by SIGTERM; a run of the stop below shows it only
    // now and then.
    const other = await startServer(["--listen", "127.0.0.1:0", "--no-cache"]);
    try {
      // The main thread takes it by sigwait, which unblocks it meanwhile.
      const tasks = fs.readdirSync(`/proc/${other.child.pid}/task`).filter((task) => task !== String(other.child.pid));
      assert.ok(tasks.length > 1, "the build's threads are kept");
      for (const task of tasks) {
        const status = fs.readFileSync(`/proc/${other.child.pid}/task/${task}/status`, "utf8");
        const blocked = BigInt(`0x${status.match(/^SigBlk:\s*([0-9a-f]+)$/m)[1]}`);
        const name = status.match(/^Name:\s*(.*)$/m)[1];
        assert.ok(blocked & (1n << 14n), `thread ${task} (${name}) takes SIGTERM`);
      }
    } finally {
      assert.equal(await other.stop(), 0);
    }
  });

  test("SIGTERM during the start-up ends it at once", async () => {
    const child = spawn(solverPath, ["serve", "--listen", "127.0.0.1:0", "--no-cache"], { stdio: "ignore" });
    await new Promise((resolve) => setTimeout(resolve, 50));
    const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
    child.kill("SIGTERM");
    // Before the tables are ready the signal's own action ends the process.
    assert.deepEqual(await exited, { code: null, signal: "SIGTERM" });
  });

  test("SIGHUP ends it with status 0", async () => {
    const other = await startServer();
    const exited = new Promise((resolve) => other.child.on("exit", (code) => resolve(code)));
    other.child.kill("SIGHUP");
    assert.equal(await exited, 0);
  });

  test("a table file overwritten under the server changes none of its answers", async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "solver-"));
    try {
      const table = path.join(dir, "table");
      execFileSync(solverPath, ["levels", "--tables", table]);
      const other = await startServer(["--listen", "127.0.0.1:0", "--tables", table]);
      try {
        // A megabyte of the distances zeroed, then the file cut short.
        const fd = fs.openSync(table, "r+");
        fs.writeSync(fd, Buffer.alloc(1 << 20), 0, 1 << 20, 4096);
        fs.closeSync(fd);
        const reply = await fetch(new URL("/api/random?count=1000&seed=7", other.url));
        const drawn = (await reply.json()).patterns;
        fs.truncateSync(table, 1000);
        const lines = cli("random", "--no-cache", "--count", "1000", "--seed", "7");
        assert.deepEqual(
          drawn.map(({ pattern, distance, moves }) => [pattern.join(" "), String(distance), moves]),
          lines,
        );
        for (const [pattern, distance, moves] of lines.slice(0, 100)) {
          const answer = await fetch(new URL(`/api/solve?pattern=${pattern.split(" ").join(",")}`, other.url));
          assert.deepEqual(await answer.json(), { pattern: pattern.split(" ").map(Number), distance: Number(distance), moves });
        }
      } finally {
        assert.equal(await other.stop(), 0);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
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
