// Starts `solver serve` on a port the system chooses and tells its address.
import { spawn } from "node:child_process";
import { once } from "node:events";

export const solverPath = process.env.SOLVER ?? new URL("../../build/solver", import.meta.url).pathname;

export async function startServer(args = ["--listen", "127.0.0.1:0"]) {
  const child = spawn(solverPath, ["serve", ...args], { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  const closed = once(child, "close");
  closed.catch(() => {});
  child.stderr.on("data", (chunk) => {
    stderr += chunk;
  });
  const url = await new Promise((resolve, reject) => {
    let stdout = "";
    child.stdout.on("data", (chunk) => {
      stdout += chunk;
      const found = stdout.match(/^listening on (http:\/\/\S+\/)\n/);
      if (found) resolve(found[1]);
    });
    child.on("exit", (code) => reject(new Error(`solver serve exited with ${code}: ${stderr}`)));
  });
  return {
    url,
    child,
    stderr: () => stderr,
    // What it wrote to standard error once that matches pattern. Its two
    // pipes are read apart, so a line written before "listening on" may
    // still be on its way when the address is known.
    async stderrMatching(pattern) {
      while (!pattern.test(stderr)) {
        const more = once(child.stderr, "data");
        const ended = closed.then(() => null);
        if ((await Promise.race([more, ended])) === null) break;
      }
      return stderr;
    },
    // SIGTERM, and the exit status it ends with.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      const [code] = await closed;
      return code;
    },
  };
}
