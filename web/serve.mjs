// A tiny static file server for the page, on 127.0.0.1 only.
//   node web/serve.mjs DIR [PORT]     (PORT 0 or none: any free port)
// Any page in the browser can send it requests, so none of them may stop it
// or reach a file outside DIR.
import { createServer } from "node:http";
import { readFile, realpath, stat } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".txt": "text/plain; charset=utf-8",
};

const inside = (folder, file) => file === folder || file.startsWith(folder + sep);

// The file a request's path names under base, or null when the path cannot
// be read (bad percent-encoding, a NUL byte). The URL parser has already
// resolved "." and ".." segments, also percent-encoded ones; what decoding
// brings out afterwards ("..%2F") is resolved by join and caught by the
// caller's check.
function requestedFile(base, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://localhost").pathname);
  } catch {
    return null;
  }
  if (path.includes("\0")) return null;
  return join(base, path.endsWith("/") ? path + "index.html" : path);
}

function reply(response, status, text, headers = {}) {
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", ...headers });
  response.end(response.req.method === "HEAD" ? undefined : text + "\n");
}

async function answer(base, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    reply(response, 405, "only GET and HEAD", { Allow: "GET, HEAD" });
    return;
  }
  const file = requestedFile(base, request.url);
  if (file === null) {
    reply(response, 400, "bad path");
    return;
  }
  if (!inside(base, file)) {
    reply(response, 403, "outside the served folder");
    return;
  }
  // A link inside the folder may point out of it: judge where it leads.
  const real = await realpath(file).catch(() => null);
  if (real !== null && !inside(await realpath(base), real)) {
    reply(response, 403, "outside the served folder");
    return;
  }
  const body = real === null ? null : await readFile(real).catch(() => null);
  if (body === null) {
    reply(response, 404, "not found");
    return;
  }
  response.writeHead(200, {
    "Content-Type": types[extname(file)] ?? "application/octet-stream",
    "Content-Length": body.length,
    "Cache-Control": "no-cache",
  });
  response.end(request.method === "HEAD" ? undefined : body);
}

// Serves the files of root; resolves to the server and its base address.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer((request, response) => {
    answer(base, request, response).catch(() => {
      if (!response.headersSent) reply(response, 500, "server error");
      else response.destroy();
    });
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", fail);
      done({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

// The command line: one line on stderr and exit code 2 for a bad argument,
// 1 when the port cannot be had.
async function main(args) {
  const fail = (code, line) => {
    console.error(`serve.mjs: ${line}`);
    process.exit(code);
  };
  if (args.length > 2) fail(2, "usage: node web/serve.mjs DIR [PORT]");
  const [root = "web/dist", portText = "0"] = args;
  if (!/^[0-9]{1,5}$/.test(portText) || Number(portText) > 65535) {
    fail(2, `bad port "${portText}": give a number from 0 to 65535`);
  }
  const folder = await stat(root).catch(() => null);
  if (!folder?.isDirectory()) fail(2, `no folder ${root} to serve`);
  const port = Number(portText);
  try {
    const { url } = await serve(root, port);
    console.log(`serving ${root} at ${url} (Ctrl+C ends it)`);
  } catch (error) {
    if (error.code === "EADDRINUSE") fail(1, `port ${port} is in use`);
    if (error.code === "EACCES") fail(1, `no permission to listen on port ${port}`);
    fail(1, `cannot listen on port ${port}: ${error.message}`);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main(process.argv.slice(2));
}
