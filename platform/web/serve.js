// A static file server on 127.0.0.1 for the web build: `node serve.js DIR`
// serves DIR on a free port, prints its URL and serves until stopped. The tests
// use serve() itself, with more folders and files it should pretend are missing
// or broken.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".zip": "application/zip",
};

// Serves `roots` ({ "/": folder, "/tools/": folder, ... }) on 127.0.0.1 and
// resolves to the server once it listens. Paths in `missing` answer 404, paths
// in `replaced` answer with the given bytes. Text is sent gzipped to clients
// that ask for it, as a game host does.
function serve(roots, options) {
  const { port = 0, missing = [], replaced = {} } = options || {};
  const prefixes = Object.keys(roots).sort((a, b) => b.length - a.length);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let pathname = decodeURIComponent(url.pathname);
    if (pathname.endsWith("/")) pathname += "index.html";
    const answer = (status, body, type) => {
      const headers = { "Content-Type": type || "text/plain; charset=utf-8", "Cache-Control": "no-store" };
      const gzip = /\bgzip\b/.test(request.headers["accept-encoding"] || "") && status === 200;
      if (gzip) {
        body = require("zlib").gzipSync(body, { level: 9 });
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      response.writeHead(status, headers);
      response.end(request.method === "HEAD" ? undefined : body);
    };
    if (missing.includes(pathname)) return answer(404, Buffer.from("not found\n"));
    if (replaced[pathname]) return answer(200, Buffer.from(replaced[pathname]), TYPES[path.extname(pathname)]);
    const prefix = prefixes.find((p) => pathname.startsWith(p));
    if (!prefix) return answer(404, Buffer.from("not found\n"));
    const root = path.resolve(roots[prefix]);
    const file = path.resolve(root, "." + pathname.slice(prefix.length - 1));
    if (file !== root && !file.startsWith(root + path.sep)) return answer(404, Buffer.from("not found\n"));
    fs.readFile(file, (error, data) => {
      if (error) return answer(404, Buffer.from("not found\n"));
      answer(200, data, TYPES[path.extname(file)] || "application/octet-stream");
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

function urlOf(server) {
  return `http://127.0.0.1:${server.address().port}/`;
}

if (require.main === module) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] || 0);
  if (!dir || !fs.existsSync(path.join(dir, "index.html"))) {
    console.error(`usage: node serve.js FOLDER [PORT]: FOLDER must hold index.html`);
    process.exit(2);
  }
  serve({ "/": dir }, { port }).then(
    (server) => {
      console.log(`The game is at ${urlOf(server)} (Ctrl+C stops the server)`);
    },
    (error) => {
      console.error(
        error.code === "EADDRINUSE" ? `port ${port} is in use; name another or none` : `could not serve: ${error.message}`,
      );
      process.exit(1);
    },
  );
}

module.exports = { serve, urlOf };
