// Slow clients against a real server on 127.0.0.1: 300 connections, each
// sending one header line every 3 s and never finishing its request, lock
// no one out. Every fresh request is answered within a second, and every
// trickling connection is cut once its request is 10 s old. Bounded: about
// 16 s and 300 sockets.
import net from "node:net";
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startServer } from "./server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  if (server) await server.stop();
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test("300 trickling connections lock no one out, and each is cut in time", async () => {
  const { hostname, port } = new URL(server.url);
  const slow = [];
  const open = () => {
    const socket = net.connect({ host: hostname, port: Number(port) });
    const entry = { socket, opened: Date.now(), closed: null };
    socket.on("connect", () => socket.write("GET /api/levels HTTP/1.1\r\n"));
    socket.on("error", () => {});
    socket.on("close", () => {
      entry.closed = Date.now();
    });
    slow.push(entry);
  };
  for (let i = 0; i < 300; i++) open();
  const trickle = setInterval(() => {
    for (const { socket, closed } of slow) if (closed === null && socket.writable) socket.write("X-Slow: 1\r\n");
  }, 3000);
  const worst = [];
  try {
    const started = Date.now();
    while (Date.now() - started < 14000) {
      const asked = Date.now();
      const reply = await fetch(new URL("/api/levels", server.url), { signal: AbortSignal.timeout(5000) });
      assert.equal(reply.status, 200);
      await reply.json();
      worst.push(Date.now() - asked);
      // The connections that were cut come back, so 300 keep trickling.
      const live = slow.filter(({ closed }) => closed === null).length;
      for (let i = live; i < 300; i++) open();
      await sleep(500);
    }
  } finally {
    clearInterval(trickle);
    for (const { socket } of slow) socket.destroy();
  }
  // Within a second; under the sanitizers within FRESH_REPLY_MS.
  const bound = Number(process.env.FRESH_REPLY_MS ?? 1000);
  assert.ok(Math.max(...worst) < bound, `fresh requests answered in ${Math.max(...worst)} ms at worst`);
  // None of the first 300 outlived its 10 s by more than the watch's rounds.
  for (const { opened, closed } of slow.slice(0, 300))
    assert.ok(closed !== null && closed - opened < 11500, `a trickling connection lived ${closed - opened} ms`);
});
