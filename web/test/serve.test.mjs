// The page's file server against what any page in a browser could send it:
// it answers every request, stays up and serves nothing outside its folder.
//   node web/test/serve.test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { serve } from "../serve.mjs";

const script = fileURLToPath(new URL("../serve.mjs", import.meta.url));

// A folder to serve, beside a secret the server must never hand out, with
// a link inside that leads to it.
const scratch = mkdtempSync(join(tmpdir(), "phosphor-serve-"));
const served = join(scratch, "dist");
mkdirSync(served);
writeFileSync(join(served, "index.html"), "<p>page</p>");
writeFileSync(join(served, "page.js"), "// script");
writeFileSync(join(scratch, "secret.txt"), "secret");
symlinkSync(join(scratch, "secret.txt"), join(served, "link.txt"));

let server;
let port;

before(async () => {
  ({ server } = await serve(served));
  port = server.address().port;
});

after(() => {
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// One request with its path sent exactly as given.
function fetchRaw(method, path) {
  return new Promise((done, fail) => {
    const outgoing = request({ host: "127.0.0.1", port, method, path }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => done({ status: response.statusCode, headers: response.headers,
                                      body: Buffer.concat(chunks).toString() }));
    });
    outgoing.on("error", fail);
    outgoing.end();
  });
}

test("files of the folder are served with their type, and a folder's path serves its index.html", async () => {
  for (const [path, type, body] of [["/", "text/html", "<p>page</p>"], ["/page.js", "text/javascript", "// script"]]) {
    const response = await fetchRaw("GET", path);
    assert.equal(response.status, 200, path);
    assert.match(response.headers["content-type"], new RegExp(`^${type}`), path);
    assert.equal(response.body, body, path);
  }
});

test("HEAD answers with the headers of GET and no body", async () => {
  for (const path of ["/", "/missing", "/%"]) {
    const head = await fetchRaw("HEAD", path);
    const get = await fetchRaw("GET", path);
    assert.equal(head.status, get.status, path);
    assert.equal(head.body, "", path);
  }
  assert.equal((await fetchRaw("HEAD", "/")).headers["content-length"], String("<p>page</p>".length));
});

test("methods other than GET and HEAD get 405 naming the two", async () => {
  for (const method of ["POST", "PUT", "DELETE", "OPTIONS"]) {
    const response = await fetchRaw(method, "/");
    assert.equal(response.status, 405, method);
    assert.equal(response.headers.allow, "GET, HEAD", method);
  }
});

test("a path it cannot read gets 400 and the server goes on serving", async () => {
  for (const path of ["/%", "/%E0%A4%A", "/index.html%00.js", "/%00"]) {
    assert.equal((await fetchRaw("GET", path)).status, 400, path);
  }
  assert.equal((await fetchRaw("GET", "/")).status, 200);
});

test("no path reaches a file outside the folder", async () => {
  const paths = ["/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt", "/..%2fsecret.txt",
                 "/.%2e/secret.txt", "/..\\secret.txt", "/%5c..%5csecret.txt", "//../secret.txt",
                 `/${"..%2f".repeat(8)}etc/passwd`, "/link.txt"];
  for (const path of paths) {
    const response = await fetchRaw("GET", path);
    assert.ok([403, 404].includes(response.status), `${path}: ${response.status}`);
    assert.ok(!response.body.includes("secret"), `${path} gave the secret`);
  }
  assert.equal((await fetchRaw("GET", "/missing.js")).status, 404);
});

test("on the command line a port in use or a bad port gives one line on stderr and an exit code", () => {
  const cases = [
    [[served, String(port)], 1, /port \d+ is in use/],
    [[served, "http"], 2, /bad port/],
    [[served, "65536"], 2, /bad port/],
    [[served, "-1"], 2, /bad port/],
    [[join(scratch, "none")], 2, /no folder/],
  ];
  for (const [args, code, line] of cases) {
    const run = spawnSync(process.execPath, [script, ...args], { encoding: "utf8", timeout: 10000 });
    assert.equal(run.status, code, `${args}: ${run.stderr}`);
    const lines = run.stderr.split("\n").filter((text) => text !== "");
    assert.equal(lines.length, 1, `${args}: ${run.stderr}`);
    assert.match(lines[0], line);
  }
});
