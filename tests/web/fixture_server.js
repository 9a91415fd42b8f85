// The browser tests' and the benchmark's file server on 127.0.0.1: several
// folders under one port, gzipped text as a game host sends it, and files that
// it pretends are missing or broken, sends with another type, or holds back.
// (`scripts/web --serve` has a server of its own, platform/web/serve.js.)
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
  ".zip": "application/zip",
};

// The longest that a held answer waits for the request it waits for.
const HOLD_LIMIT_MS = 30000;

// Serves `roots` ({ "/": folder, "/tools/": folder, ... }) on 127.0.0.1 and
// resolves to the server once it listens. Paths in `missing` answer 404, paths
// in `replaced` answer with the given bytes, paths in `types` with the given
// Content-Type. A path in `held` is answered only once a request for the path
// it names has come, or HOLD_LIMIT_MS later; `server.released[path]` then
// says which ("by PATH" or "by the limit"). Text is sent gzipped to clients
// that ask for it, as a game host does.
function serve(roots, options) {
  const { port = 0, missing = [], replaced = {}, types = {}, held = {} } = options || {};
  const prefixes = Object.keys(roots).sort((a, b) => b.length - a.length);
  const asked = new Set();
  const waiting = [];
  const server = http.createServer((request, response) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      pathname = null;
    }
    if (pathname && pathname.endsWith("/")) pathname += "index.html";
    const answer = (status, body, type) => {
      const headers = { "Content-Type": type || "text/plain; charset=utf-8", "Cache-Control": "no-store" };
      const gzip = /\bgzip\b/.test(request.headers["accept-encoding"] || "") && status === 200;
      if (gzip) {
        body = zlib.gzipSync(body, { level: 9 });
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      response.writeHead(status, headers);
      response.end(request.method === "HEAD" ? undefined : body);
    };
    if (pathname === null || pathname.includes("\0")) return answer(400, Buffer.from("bad request\n"));
    asked.add(pathname);
    for (const wait of waiting.splice(0)) {
      if (asked.has(wait.until)) wait.release(`by ${wait.until}`);
      else waiting.push(wait);
    }
    if (held[pathname] && !server.released[pathname]) {
      const until = held[pathname];
      const go = (how) => {
        clearTimeout(timer);
        server.released[pathname] = how;
        respond(pathname, answer);
      };
      const timer = setTimeout(() => {
        waiting.splice(waiting.indexOf(wait), 1);
        go("by the limit");
      }, HOLD_LIMIT_MS);
      // A server closed meanwhile ends the wait with its connections.
      timer.unref();
      const wait = { until, release: go };
      if (asked.has(until)) return go(`by ${until}`);
      waiting.push(wait);
      return;
    }
    respond(pathname, answer);
  });
  server.released = {};
  // Answers a request for `pathname` that is neither malformed nor held.
  function respond(pathname, answer) {
    if (missing.includes(pathname)) return answer(404, Buffer.from("not found\n"));
    if (replaced[pathname]) return answer(200, Buffer.from(replaced[pathname]), TYPES[path.extname(pathname)]);
    const prefix = prefixes.find((p) => pathname.startsWith(p));
    if (!prefix) return answer(404, Buffer.from("not found\n"));
    const root = path.resolve(roots[prefix]);
    const file = path.resolve(root, "." + pathname.slice(prefix.length - 1));
    if (file !== root && !file.startsWith(root + path.sep)) return answer(404, Buffer.from("not found\n"));
    fs.readFile(file, (error, data) => {
      if (error) return answer(404, Buffer.from("not found\n"));
      answer(200, data, types[pathname] || TYPES[path.extname(file)] || "application/octet-stream");
    });
  }
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

function urlOf(server) {
  return `http://127.0.0.1:${server.address().port}/`;
}

module.exports = { HOLD_LIMIT_MS, TYPES, serve, urlOf };
