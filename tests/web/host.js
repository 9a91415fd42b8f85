// The browser tests' static hosts: the page served from a sub-path on
// 127.0.0.1 as common hosts serve it, each host a profile of a few lines:
// its redirects, the Cache-Control of each file, whether it answers
// revalidations with ETag and 304, how it compresses, whether a release
// reaches it file by file, and whether the page is shown in another site's
// frame, as game portals show games.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const { TYPES } = require("./fixture_server");
// A name that carries its content's hash, as the shipped page's do.
const HASHED = /\.[0-9a-f]{10}\.[a-z]+$/;
const REVALIDATED = "no-cache";
const HOURS = "public, max-age=14400";
const IMMUTABLE = "public, max-age=31536000, immutable";
const TEN_MINUTES = "public, max-age=600";
const COMPRESS = {
  gzip: (bytes) => zlib.gzipSync(bytes, { level: 9 }),
  br: (bytes) => zlib.brotliCompressSync(bytes),
};

// The hosts. `cache(name)` is a file's Cache-Control; `indexToFolder`
// redirects …/index.html to …/, `slash` redirects the folder without its
// slash to the folder with it; `encoding` compresses text and the module for
// a browser that accepts it; `halfUploaded` has the next release arrive
// file by file, so that for a while the host serves its worker beside the
// older release's index.html; `framed` shows the page in a frame of a page
// of another site.
const PROFILES = [
  { name: "a plain host (no redirects, every file revalidated)", cache: () => REVALIDATED, etag: true },
  {
    name: "a host with pretty URLs (index.html and the folder without its slash redirected)",
    cache: () => REVALIDATED,
    etag: true,
    indexToFolder: true,
    slash: true,
  },
  {
    name: "a host that keeps scripts for hours (the page and the module revalidated)",
    cache: (name) => (name.endsWith(".js") ? HOURS : REVALIDATED),
    etag: true,
  },
  {
    name: "a host of immutable hashed files beside a revalidated page",
    cache: (name) => (HASHED.test(name) ? IMMUTABLE : REVALIDATED),
    etag: true,
  },
  { name: "a host that compresses with gzip", cache: () => REVALIDATED, etag: true, encoding: "gzip" },
  { name: "a host that compresses with br", cache: () => REVALIDATED, etag: true, encoding: "br" },
  { name: "a host that lets caches keep every file for ten minutes (max-age=600), the page and its worker too", cache: () => TEN_MINUTES, etag: true },
  {
    name: "a host caught half-way through an upload (the next release's worker beside the older index.html)",
    cache: () => REVALIDATED,
    etag: true,
    halfUploaded: true,
  },
  { name: "a game portal that shows the page in a frame of its own site", cache: () => REVALIDATED, etag: true, framed: true },
];

// Serves `folder` at `subPath` ("/games/vask/") as `profile` serves, on
// 127.0.0.1 at `port` (0: a free one); resolves to the server. `hold(name)`,
// where given, may give a promise for a file: its answer waits for it, as a
// slow network holds a large file back.
function serveHost(folder, subPath, profile, { port = 0, hold = () => null } = {}) {
  const server = http.createServer((request, response) => {
    const answer = (status, headers, body) => {
      response.writeHead(status, { "Content-Length": body ? body.length : 0, ...headers });
      response.end(request.method === "HEAD" ? undefined : body);
    };
    const notFound = () => answer(404, { "Content-Type": "text/plain", "Cache-Control": "no-store" }, Buffer.from("not found\n"));
    const redirect = (to) => answer(301, { Location: to, "Cache-Control": REVALIDATED });
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      return notFound();
    }
    if (pathname === subPath.slice(0, -1)) return profile.slash ? redirect(subPath) : notFound();
    if (!pathname.startsWith(subPath)) return notFound();
    let name = pathname.slice(subPath.length);
    if (name === "index.html" && profile.indexToFolder) return redirect(subPath);
    if (name === "") name = "index.html";
    if (name.includes("/") || name.startsWith(".")) return notFound();
    const send = () => fs.readFile(path.join(folder, name), (error, bytes) => {
      if (error) return notFound();
      const type = TYPES[path.extname(name)] || "application/octet-stream";
      const headers = { "Content-Type": type, "Cache-Control": profile.cache(name) };
      const accepted = request.headers["accept-encoding"] || "";
      const encoding = profile.encoding && type !== "image/png" && new RegExp(`\\b${profile.encoding}\\b`).test(accepted) ? profile.encoding : null;
      if (profile.encoding) headers.Vary = "Accept-Encoding";
      if (profile.etag) {
        headers.ETag = `"${crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 16)}${encoding ? `-${encoding}` : ""}"`;
        if (request.headers["if-none-match"] === headers.ETag) return answer(304, headers);
      }
      if (encoding) {
        bytes = COMPRESS[encoding](bytes);
        headers["Content-Encoding"] = encoding;
      }
      answer(200, headers, bytes);
    });
    const held = hold(name);
    if (held) held.then(send);
    else send();
  });
  return listen(server, port);
}

// Serves a portal's page at / on 127.0.0.1, with the game at `gameUrl` in a
// frame that fills the window, as a portal shows a game, full screen allowed.
// The portal's own search field and button (under the frame) can hold the
// keyboard's focus, as a portal's page does; the field has it from the start,
// before the frame loads. Its address, portalUrl(server), names it by
// `localhost`: another site than the game's 127.0.0.1, so that the browser
// keeps the frame's worker and caches apart from the game's own, as a
// portal's frame has them.
function servePortal(gameUrl) {
  const page = Buffer.from(`<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A game portal</title>
<style>html, body { margin: 0; height: 100%; } iframe { position: fixed; inset: 0; width: 100%; height: 100%; border: 0; }</style>
</head><body><input id="search" type="search" aria-label="Search the portal"><button id="portal" type="button">The portal's own</button>
<script>document.getElementById("search").focus();</script>
<iframe src="${gameUrl}" allow="fullscreen" title="Vask game"></iframe></body></html>`);
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Content-Length": page.length, "Cache-Control": "no-store" });
    response.end(request.method === "HEAD" ? undefined : page);
  });
  return listen(server, 0);
}

const portalUrl = (server) => `http://localhost:${server.address().port}/`;

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { PROFILES, serveHost, servePortal, portalUrl };
